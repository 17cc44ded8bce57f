// Where the administrator keeps the settings on Windows: places only administrators can write. The
// policy key, which Group Policy fills, comes first; without its value, the file the installer made in
// %ProgramData%\Kelvora, which it leaves writable by administrators only.
#include "files/administrator_settings.h"

#include <windows.h>

#include <shlobj.h>

#include <string>

namespace files {

using rules::ServiceAddressKey;
using rules::Settings;
using rules::SettingsError;

namespace {

// Relative to HKEY_LOCAL_MACHINE, as the registry calls need it; the longer form below is for
// messages.
constexpr std::string_view PolicyKey = "Software\\Policies\\Kelvora";
constexpr std::string_view PolicyKeyName = "HKLM\\Software\\Policies\\Kelvora";

// The first call measures and the second converts. With a length of -1 the text runs to its
// terminating zero, and that zero is counted into the result.
std::string utf8(const wchar_t *text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

// Windows allocates the text, so it is freed with LocalFree. Its messages end in a full stop and a
// line break, which are cut so that the text fits inside a longer message.
std::string systemMessage(LSTATUS status)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(status), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                        reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message = length ? utf8(text, int(length)) : "error " + std::to_string(status);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

// Widens each char by itself, which is right only for ASCII.
std::wstring wide(std::string_view text)
{
    return std::wstring(text.begin(), text.end());
}

// %ProgramData%\Kelvora\kelvora.conf, or empty when Windows does not know the folder.
std::string settingsFile()
{
    PWSTR programData = nullptr;
    const bool known = SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData) == S_OK;
    // c_str() drops the terminating zero that utf8 includes for -1; otherwise it would sit in the
    // middle of the path once the file name is appended.
    const std::string folder = known ? utf8(programData, -1).c_str() : std::string();
    CoTaskMemFree(programData);
    return known ? folder + "\\Kelvora\\kelvora.conf" : std::string();
}

}  // namespace

Settings readAdministratorSettings(const std::string &builtIn)
{
    const std::string key(PolicyKeyName);
    // Every failure in the registry part returns the built-in address together with an error that
    // names the policy key.
    const auto fail = [&](std::string reason) {
        return Settings{builtIn, 0, SettingsError{key, 0, std::move(reason)}, {}};
    };
    const std::wstring subKey = wide(PolicyKey), valueName = wide(ServiceAddressKey);
    DWORD type = 0, size = 0;
    // Without a buffer this call only gives type and size. Any type is accepted here so that a
    // wrong one gets its own message, and RRF_NOEXPAND leaves an expandable string unexpanded.
    LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, subKey.c_str(), valueName.c_str(),
                                  RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        if (type != REG_SZ)
            return fail(std::string(ServiceAddressKey) + " must be a string value (REG_SZ)");
        // The size is in bytes: 20 bytes make 10 characters, plus one to spare. If the value
        // outgrows this between the two calls, the second one fails and its status is reported
        // below.
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(value.size() * sizeof(wchar_t));
        status = RegGetValueW(HKEY_LOCAL_MACHINE, subKey.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr,
                              value.data(), &size);
        if (status == ERROR_SUCCESS) {
            // Cuts the string at its first zero, which drops the terminator and the spare
            // character.
            value.resize(wcsnlen(value.c_str(), value.size()));
            return rules::parsePolicyValue(utf8(value.c_str(), int(value.size())), key, builtIn);
        }
    }
    // Without the key, or without the value in it, the file decides.
    if (status != ERROR_FILE_NOT_FOUND)
        return fail(std::string(ServiceAddressKey) + ": " + systemMessage(status));

    const std::string file = settingsFile();
    if (file.empty())
        return Settings{builtIn, 0, SettingsError{"%ProgramData%", 0, "the folder is unknown"}, {}};
    return rules::readSettings(file, builtIn);
}

std::string administratorSettingsPlace()
{
    // Both places are named, whichever is in use; if the folder is unknown, its variable stands in
    // for the path.
    const std::string file = settingsFile();
    return std::string(PolicyKeyName) + " or " + (file.empty() ? "%ProgramData%\\Kelvora\\kelvora.conf" : file);
}

}  // namespace files
