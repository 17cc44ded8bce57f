#pragma once

#include "rules/proxy.h"

#include <optional>
#include <string>
#include <string_view>

namespace rules {

// The administrator's settings, read at every start of the browser process: on Linux from this file
// (on Windows, see files/administrator_settings.h).
inline constexpr std::string_view SettingsFile = "/etc/kelvora/kelvora.conf";
inline constexpr std::string_view ServiceAddressKey = "ServiceBaseAddress";
inline constexpr std::string_view ProxyServerKey = "ProxyServer";
inline constexpr std::string_view ProxyAutoConfigKey = "ProxyAutoConfigAddress";

// What is wrong with a settings file, and where; line 0 stands for the file as a whole.
struct SettingsError {
    std::string file;
    int line = 0;
    std::string reason;
};

// "file:line: reason", or "file: reason" for the file as a whole.
std::string describe(const SettingsError &error);

struct Settings {
    std::string address;                 // the address in use
    int line = 0;                        // the line of the file that sets it, or 0
    std::optional<SettingsError> error;  // the program must not start with this file
    std::string source;                  // the file or policy key that sets it; empty for the built-in address
    Proxy proxy;                         // none unless the file names one
};

// Where the address in use comes from, for --version and the log: "<file>, line <n>", the policy
// key, or "built in".
std::string originOf(const Settings &setting);

// Empty when `value` may be given for `key`; otherwise one clause on what is wrong with it (the
// key's own check: serviceAddressProblem, proxyServerProblem, proxyAutoConfigProblem).
std::string settingProblem(std::string_view key, std::string_view value);

// Empty unless ProxyServer and ProxyAutoConfigAddress are both given (neither empty): the reason then.
std::string proxyConflict(std::string_view server, std::string_view autoConfigAddress);

// The file holds lines of `<key>=<value>` for ServiceBaseAddress, ProxyServer and
// ProxyAutoConfigAddress, whole-line comments beginning with '#' or ';', and empty lines; whitespace
// around the key and the value does not count, nor do '\r\n' line ends or a leading byte-order mark.
// There are no sections. A carriage return alone (old Mac line ends) is an error, since it would hide
// every line after it in the first. A key the program does not know, a key given twice, a value that
// settingProblem refuses or both proxies at once is an error; without the address's key the
// built-in address applies, and an empty or missing proxy means direct connections.
Settings parseSettings(std::string_view text, const std::string &file, const std::string &builtIn);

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
Settings readSettings(const std::string &file, const std::string &builtIn);

// A policy value of ServiceBaseAddress (Windows' Group Policy), held to the rules of the file's. `key` names the key
// in messages. Surrounding whitespace does not count, as in the file.
Settings parsePolicyValue(std::string_view value, const std::string &key, const std::string &builtIn);

// `text` with `key` set to `value`: the first line that sets it gets the new value, later ones go,
// and without one the setting is added at the end. An empty value removes every line that sets the
// key. Every other line stays as it is.
std::string withSetting(std::string_view text, std::string_view key, std::string_view value);

// A new settings file that sets `key` to `value`, with a word on what the file is for.
std::string newSettingsFile(std::string_view key, std::string_view value);

// The text of the message box that stops the start, which standard error gets too.
std::string settingsFailureMessage(const SettingsError &error);

}  // namespace rules
