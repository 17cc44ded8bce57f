#include "rules/settings_file.h"

#include "rules/service_address.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace rules {

namespace {

// UTF-8's byte-order mark, which some editors put at the start of a file.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == text.npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool sets(std::string_view line, std::string_view key)
{
    line = trimmed(line);
    const std::size_t equals = line.find('=');
    return equals != line.npos && trimmed(line.substr(0, equals)) == key;
}

// Every key, with its check and where its value goes; the address's first.
const struct Key {
    std::string_view name;
    std::string (*problem)(std::string_view value);
    std::string &(*value)(Settings &settings);
} Keys[] = {
    {ServiceAddressKey, serviceAddressProblem, [](Settings &s) -> std::string & { return s.address; }},
    {ProxyServerKey, proxyServerProblem, [](Settings &s) -> std::string & { return s.proxy.server; }},
    {ProxyAutoConfigKey, proxyAutoConfigProblem, [](Settings &s) -> std::string & { return s.proxy.autoConfigAddress; }},
};

}  // namespace

std::string describe(const SettingsError &error)
{
    return error.file + (error.line > 0 ? ":" + std::to_string(error.line) : std::string()) + ": " + error.reason;
}

std::string settingProblem(std::string_view key, std::string_view value)
{
    for (const Key &known : Keys)
        if (known.name == key)
            return known.problem(value);
    return "is not a setting";
}

std::string proxyConflict(std::string_view server, std::string_view autoConfigAddress)
{
    if (server.empty() || autoConfigAddress.empty())
        return {};
    return std::string(ProxyServerKey) + " and " + std::string(ProxyAutoConfigKey) +
           " cannot both be set; keep one of the two";
}

Settings parseSettings(std::string_view text, const std::string &file, const std::string &builtIn)
{
    if (text.starts_with(ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());

    Settings setting{builtIn, 0, std::nullopt};
    const auto fail = [&](int line, std::string reason) {
        setting.error = SettingsError{file, line, std::move(reason)};
        return setting;
    };
    int lineOf[std::size(Keys)] = {};
    int number = 0;
    for (std::size_t start = 0; start <= text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view raw = text.substr(start, end - start);
        const std::string_view line = trimmed(raw);
        start = end + 1;
        if (const std::size_t cr = raw.find('\r'); cr != raw.npos && cr + 1 < raw.size())
            return fail(number + 1, "a carriage return without a line feed (old Mac line ends); save the file "
                                    "with Unix (LF) or Windows (CR LF) line ends");
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == '[')
            return fail(number + 1, "sections are not used; write " + std::string(ServiceAddressKey) +
                                        "=<address> without a [section] line");
        const std::size_t equals = line.find('=');
        if (equals == line.npos)
            return fail(number + 1, "expected " + std::string(ServiceAddressKey) +
                                        "=<address>, a comment (# or ;) or an empty line");
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        const auto known = std::find_if(std::begin(Keys), std::end(Keys), [&](const Key &k) { return k.name == key; });
        if (known == std::end(Keys))
            return fail(number + 1, "unknown setting \"" + std::string(key) + "\"; the settings are " +
                                        std::string(ServiceAddressKey) + ", " + std::string(ProxyServerKey) +
                                        " and " + std::string(ProxyAutoConfigKey));
        int &first = lineOf[known - std::begin(Keys)];
        if (first > 0)
            return fail(number + 1, std::string(key) + " is set again (first on line " + std::to_string(first) + ")");
        if (const std::string problem = known->problem(value); !problem.empty())
            return fail(number + 1, std::string(key) + " " + problem);
        known->value(setting) = value;
        first = number + 1;
        if (known == std::begin(Keys))
            setting.source = file;
        if (const std::string conflict = proxyConflict(setting.proxy.server, setting.proxy.autoConfigAddress);
            !conflict.empty())
            return fail(number + 1, conflict);
    }
    setting.line = lineOf[0];  // the address's
    return setting;
}

Settings parsePolicyValue(std::string_view value, const std::string &key, const std::string &builtIn)
{
    value = trimmed(value);
    if (const std::string problem = serviceAddressProblem(value); !problem.empty())
        return {builtIn, 0, SettingsError{key, 0, std::string(ServiceAddressKey) + " " + problem}, {}};
    return {std::string(value), 0, std::nullopt, key};
}

std::string originOf(const Settings &setting)
{
    if (setting.source.empty())
        return "built in";
    return setting.line > 0 ? setting.source + ", line " + std::to_string(setting.line) : setting.source;
}

SettingsText readSettingsText(const std::string &file)
{
    const auto fail = [&](std::string reason) { return SettingsText{std::nullopt, SettingsError{file, 0, std::move(reason)}}; };
#ifdef _WIN32
    const int fd = ::_open(file.c_str(), _O_RDONLY | _O_BINARY);
#else
    // Without O_NONBLOCK, opening a named pipe waits for a writer, and the start with it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT)
            return fail(std::strerror(error));
#ifndef _WIN32
        // A link to nothing is an administrator's slip, not a machine without settings.
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(file, linkError);
        if (!linkError)
            return fail("a symbolic link to " + target.string() + ", which does not exist");
#endif
        return {};
    }
    struct stat info {};
    std::string reason;
    if (::fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        reason = "a folder, not a file";
    else if (S_ISFIFO(info.st_mode))
        reason = "a named pipe (FIFO), not a regular file";
    else if (!S_ISREG(info.st_mode))
        reason = "not a regular file";
    std::string text;
    while (reason.empty()) {
        char buffer[4096];
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count > 0)
            text.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0)
            break;
        else if (errno != EINTR)
            reason = std::strerror(errno);
    }
    ::close(fd);
    if (!reason.empty())
        return fail(reason);
    return {std::move(text), std::nullopt};
}

Settings readSettings(const std::string &file, const std::string &builtIn)
{
    const SettingsText read = readSettingsText(file);
    if (read.error)
        return {builtIn, 0, read.error};
    if (!read.text)
        return {builtIn, 0, std::nullopt};
    return parseSettings(*read.text, file, builtIn);
}

std::string withSetting(std::string_view text, std::string_view key, std::string_view value)
{
    const std::string setting = std::string(key) + "=" + std::string(value);
    std::string result;
    // An empty value is set by leaving the key out.
    bool set = value.empty();
    for (std::size_t start = 0; start < text.size();) {
        const bool first = start == 0;
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        const std::string_view lineEnd = text.substr(end, end < text.size() ? 1 : 0);
        start = end + 1;
        // A byte-order mark belongs to the first line, which keeps it.
        const std::string_view mark = first && line.starts_with(ByteOrderMark) ? ByteOrderMark : "";
        if (!sets(line.substr(mark.size()), key)) {
            result.append(line).append(lineEnd);
        } else if (!set) {
            const std::string_view carriageReturn = !line.empty() && line.back() == '\r' ? "\r" : "";
            result.append(mark).append(setting).append(carriageReturn).append(lineEnd);
            set = true;
        } else {
            result.append(mark);
        }
    }
    if (!set) {
        if (!result.empty() && result.back() != '\n')
            result += '\n';
        result += setting + "\n";
    }
    return result;
}

std::string newSettingsFile(std::string_view key, std::string_view value)
{
    return "# Kelvora's settings, read at every start of the program.\n"
           "#\n"
           "# ServiceBaseAddress: scheme and host of the classroom-review service, with a port if it\n"
           "# needs one, but no path and no slash at the end. Kelvora opens its QR-code login page.\n"
           "#\n"
           "# ProxyServer: host:port of the proxy through which it reaches the service, or\n"
           "# ProxyAutoConfigAddress: the address of a proxy auto-config (PAC) file. Without either\n"
           "# it connects directly.\n"
           "#\n"
           "# Change it here or with `dpkg-reconfigure kelvora`; upgrades keep what is set here.\n"
           "# Lines beginning with # or ; are comments; there are no [sections].\n" +
           withSetting("", key, value);
}

std::string settingsFailureMessage(const SettingsError &error)
{
    return "Invalid configuration !\n\n" + describe(error);
}

}  // namespace rules
