#include "rules/settings_file.h"

#include "rules/service_address.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool setsServiceAddress(std::string_view line)
{
    line = trimmed(line);
    const std::size_t equals = line.find('=');
    return equals != line.npos && trimmed(line.substr(0, equals)) == ServiceAddressKey;
}

}  // namespace

std::string describe(const SettingsError &error)
{
    return error.file + (error.line > 0 ? ":" + std::to_string(error.line) : std::string()) + ": " + error.reason;
}

ServiceAddressSetting parseSettings(std::string_view text, const std::string &file, const std::string &builtIn)
{
    if (text.starts_with(ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());

    ServiceAddressSetting setting{builtIn, 0, std::nullopt};
    const auto fail = [&](int line, std::string reason) {
        setting.error = SettingsError{file, line, std::move(reason)};
        return setting;
    };
    int number = 0;
    for (std::size_t start = 0; start <= text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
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
        if (key != ServiceAddressKey)
            return fail(number + 1, "unknown setting \"" + std::string(key) + "\"; the only setting is " +
                                        std::string(ServiceAddressKey));
        if (setting.line > 0)
            return fail(number + 1, std::string(ServiceAddressKey) + " is set again (first on line " +
                                        std::to_string(setting.line) + ")");
        if (const std::string problem = serviceAddressProblem(value); !problem.empty())
            return fail(number + 1, std::string(ServiceAddressKey) + " " + problem);
        setting.address = value;
        setting.line = number + 1;
        setting.source = file;
    }
    return setting;
}

ServiceAddressSetting parsePolicyValue(std::string_view value, const std::string &key, const std::string &builtIn)
{
    value = trimmed(value);
    if (const std::string problem = serviceAddressProblem(value); !problem.empty())
        return {builtIn, 0, SettingsError{key, 0, std::string(ServiceAddressKey) + " " + problem}, {}};
    return {std::string(value), 0, std::nullopt, key};
}

std::string originOf(const ServiceAddressSetting &setting)
{
    if (setting.source.empty())
        return "built in";
    return setting.line > 0 ? setting.source + ", line " + std::to_string(setting.line) : setting.source;
}

ServiceAddressSetting readSettings(const std::string &file, const std::string &builtIn)
{
    const auto fail = [&](int error) {
        return ServiceAddressSetting{builtIn, 0, SettingsError{file, 0, std::strerror(error)}};
    };
    std::FILE *stream = std::fopen(file.c_str(), "rb");
    if (!stream) {
        if (errno == ENOENT)
            return {builtIn, 0, std::nullopt};
        return fail(errno);
    }
    std::string text;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, count);
    const int readError = std::ferror(stream) ? errno : 0;
    std::fclose(stream);
    if (readError)
        return fail(readError);
    return parseSettings(text, file, builtIn);
}

std::string withServiceAddress(std::string_view text, std::string_view address)
{
    const std::string setting = std::string(ServiceAddressKey) + "=" + std::string(address);
    std::string result;
    bool set = false;
    for (std::size_t start = 0; start < text.size();) {
        const bool first = start == 0;
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        const std::string_view lineEnd = text.substr(end, end < text.size() ? 1 : 0);
        start = end + 1;
        // A byte-order mark belongs to the first line, which keeps it.
        const std::string_view mark = first && line.starts_with(ByteOrderMark) ? ByteOrderMark : "";
        if (!setsServiceAddress(line.substr(mark.size()))) {
            result.append(line).append(lineEnd);
        } else if (!set) {
            const std::string_view carriageReturn = !line.empty() && line.back() == '\r' ? "\r" : "";
            result.append(mark).append(setting).append(carriageReturn).append(lineEnd);
            set = true;
        }
    }
    if (!set) {
        if (!result.empty() && result.back() != '\n')
            result += '\n';
        result += setting + "\n";
    }
    return result;
}

std::string newSettingsFile(std::string_view address)
{
    return "# Kelvora's settings, read at every start of the program.\n"
           "#\n"
           "# ServiceBaseAddress: scheme and host of the classroom-review service, with a port if it\n"
           "# needs one, but no path and no slash at the end. Kelvora opens its QR-code login page.\n"
           "# Change it here or with `dpkg-reconfigure kelvora`; upgrades keep what is set here.\n"
           "# Lines beginning with # or ; are comments; there are no [sections].\n" +
           std::string(ServiceAddressKey) + "=" + std::string(address) + "\n";
}

std::string settingsFailureMessage(const SettingsError &error)
{
    return "Invalid configuration !\n\n" + describe(error);
}

}  // namespace rules
