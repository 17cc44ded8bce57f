#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rules {

// The administrator's settings, read at every start of the browser process: on Linux from this file
// (on Windows, see files/administrator_settings.h).
inline constexpr std::string_view SettingsFile = "/etc/kelvora/kelvora.conf";
inline constexpr std::string_view ServiceAddressKey = "ServiceBaseAddress";

// What is wrong with a settings file, and where; line 0 stands for the file as a whole.
struct SettingsError {
    std::string file;
    int line = 0;
    std::string reason;
};

// "file:line: reason", or "file: reason" for the file as a whole.
std::string describe(const SettingsError &error);

struct ServiceAddressSetting {
    std::string address;                 // the address in use
    int line = 0;                        // the line of the file that sets it, or 0
    std::optional<SettingsError> error;  // the program must not start with this file
    std::string source;                  // the file or policy key that sets it; empty for the built-in address
};

// Where the address in use comes from, for --version: "<file>, line <n>", the policy key, or "built in".
std::string originOf(const ServiceAddressSetting &setting);

// The file holds lines of `ServiceBaseAddress=<address>`, whole-line comments beginning with '#' or
// ';', and empty lines; whitespace around the key and the value does not count, nor do '\r\n' line
// ends or a leading byte-order mark. There are no sections. A carriage return alone (old Mac line
// ends) is an error, since it would hide every line after it in the first. A key the program does not know, a key
// given twice, or an address that serviceAddressProblem refuses is an error; without the key the
// built-in address applies.
ServiceAddressSetting parseSettings(std::string_view text, const std::string &file, const std::string &builtIn);

// The text of a settings file: none when nothing is at its place; an error when it cannot be read or
// is not a regular file (a folder, a named pipe, a device, a symbolic link to nothing). Never waits
// for a writer, as reading a named pipe would.
struct SettingsText {
    std::optional<std::string> text;
    std::optional<SettingsError> error;
};
SettingsText readSettingsText(const std::string &file);

// Reads and parses `file`. A file that does not exist gives the built-in address; anything else that
// readSettingsText refuses is an error.
ServiceAddressSetting readSettings(const std::string &file, const std::string &builtIn);

// A policy value of ServiceBaseAddress (Windows' Group Policy), held to the rules of the file's. `key` names the key
// in messages. Surrounding whitespace does not count, as in the file.
ServiceAddressSetting parsePolicyValue(std::string_view value, const std::string &key, const std::string &builtIn);

// `text` with ServiceBaseAddress set to `address`: the first line that sets it gets the new value,
// later ones go, and without one the setting is added at the end. Every other line stays as it is.
std::string withServiceAddress(std::string_view text, std::string_view address);

// A new settings file that sets `address`, with a word on what the file is for.
std::string newSettingsFile(std::string_view address);

// The text of the message box that stops the start, which standard error gets too.
std::string settingsFailureMessage(const SettingsError &error);

}  // namespace rules
