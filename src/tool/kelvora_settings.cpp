// kelvora-settings: the program's own reading of its settings, for the package's maintainer scripts
// and for the build's check of the built-in address.
//
//   kelvora-settings check KEY VALUE [KEY VALUE]...
//                                             status 0, or 1 with the reason on standard error: a
//                                             value the key refuses, or values that cannot go together
//   kelvora-settings get KEY [FILE]           prints the value in use (FILE, by default the settings
//                                             file; the built-in address, or an empty line for a
//                                             proxy not set), or status 1 with the file's error on
//                                             standard error
//   kelvora-settings demo-warning ADDRESS    prints a warning when ADDRESS is the demo's
//   kelvora-settings set KEY VALUE [FILE]    sets KEY in FILE, keeping its other lines (an empty
//                                             value removes it), or writes a new FILE
//
// KEY is ServiceBaseAddress, ProxyServer or ProxyAutoConfigAddress.
#include "rules/service_address.h"
#include "rules/settings_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Replaces `file` in one step, so that the program never reads half of it.
bool setValue(const std::string &file, const std::string &key, const std::string &value)
{
    // Read as the program reads it: a file that it would refuse to read is not replaced either.
    const rules::SettingsText current = rules::readSettingsText(file);
    if (current.error) {
        std::cerr << rules::describe(*current.error) << std::endl;
        return false;
    }
    const std::string text =
        current.text ? rules::withSetting(*current.text, key, value) : rules::newSettingsFile(key, value);
    const std::string temporary = file + ".new";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    std::error_code error;
    if (out)
        std::filesystem::permissions(temporary, std::filesystem::perms(0644), error);
    if (!out || error || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::cerr << file << ": cannot be written: " << std::strerror(errno) << std::endl;
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

bool isKey(std::string_view key)
{
    return key == rules::ServiceAddressKey || key == rules::ProxyServerKey || key == rules::ProxyAutoConfigKey;
}

// The value's problem for `key` as the scripts show it, or empty.
std::string refusal(std::string_view key, const std::string &value)
{
    const std::string problem = rules::settingProblem(key, value);
    return problem.empty() ? problem : '"' + value + "\" " + problem;
}

// What the settings hold for `key`.
std::string valueOf(const rules::Settings &settings, std::string_view key)
{
    if (key == rules::ProxyServerKey)
        return settings.proxy.server;
    if (key == rules::ProxyAutoConfigKey)
        return settings.proxy.autoConfigAddress;
    return settings.address;
}

// Status 0 when every KEY VALUE pair of `pairs` may be given, and all of them together.
int check(char **pairs, int count)
{
    rules::Proxy proxy;
    for (int i = 0; i + 1 < count; i += 2) {
        if (const std::string refused = refusal(pairs[i], pairs[i + 1]); !refused.empty()) {
            std::cerr << refused << std::endl;
            return 1;
        }
        if (pairs[i] == rules::ProxyServerKey)
            proxy.server = pairs[i + 1];
        if (pairs[i] == rules::ProxyAutoConfigKey)
            proxy.autoConfigAddress = pairs[i + 1];
    }
    if (const std::string conflict = rules::proxyConflict(proxy.server, proxy.autoConfigAddress); !conflict.empty()) {
        std::cerr << conflict << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    const bool keyGiven = argc > 2 && isKey(argv[2]);
    if (command == "check" && argc >= 4 && argc % 2 == 0) {
        bool keys = true;
        for (int i = 2; i < argc; i += 2)
            keys = keys && isKey(argv[i]);
        if (keys)
            return check(argv + 2, argc - 2);
    }
    if (command == "get" && keyGiven && argc <= 4) {
        const std::string file = argc == 4 ? argv[3] : std::string(rules::SettingsFile);
        const rules::Settings settings = rules::readSettings(file, KELVORA_SERVICE_BASE_ADDRESS);
        if (settings.error) {
            std::cerr << rules::describe(*settings.error) << std::endl;
            return 1;
        }
        std::cout << valueOf(settings, argv[2]) << std::endl;
        return 0;
    }
    if (command == "demo-warning" && argc == 3) {
        if (argv[2] == rules::DemoServiceAddress)
            std::cout << rules::DemoAddressWarning << " in " << rules::SettingsFile << std::endl;
        return 0;
    }
    if (command == "set" && keyGiven && (argc == 4 || argc == 5)) {
        if (const std::string refused = refusal(argv[2], argv[3]); !refused.empty()) {
            std::cerr << refused << std::endl;
            return 1;
        }
        return setValue(argc == 5 ? argv[4] : std::string(rules::SettingsFile), argv[2], argv[3]) ? 0 : 1;
    }
    std::cerr << "usage: kelvora-settings check KEY VALUE [KEY VALUE]...\n"
                 "       kelvora-settings get KEY [FILE]\n"
                 "       kelvora-settings demo-warning ADDRESS\n"
                 "       kelvora-settings set KEY VALUE [FILE]\n"
                 "KEY is ServiceBaseAddress, ProxyServer or ProxyAutoConfigAddress"
              << std::endl;
    return 2;
}
