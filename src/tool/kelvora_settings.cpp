// kelvora-settings: the program's own reading of its settings, for the package's maintainer scripts
// and for the build's check of the built-in address.
//
//   kelvora-settings check-address ADDRESS   status 0, or 1 with the reason on standard error
//   kelvora-settings address [FILE]          prints the address in use (FILE, by default the
//                                             settings file, or the built-in address), or status 1
//                                             with the file's error on standard error
//   kelvora-settings demo-warning ADDRESS    prints a warning when ADDRESS is the demo's
//   kelvora-settings set-address ADDRESS [FILE]
//                                             sets the address in FILE, keeping its other lines,
//                                             or writes a new FILE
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
bool setAddress(const std::string &file, const std::string &address)
{
    // Read as the program reads it: a file that it would refuse to read is not replaced either.
    const rules::SettingsText current = rules::readSettingsText(file);
    if (current.error) {
        std::cerr << rules::describe(*current.error) << std::endl;
        return false;
    }
    const std::string text =
        current.text ? rules::withServiceAddress(*current.text, address) : rules::newSettingsFile(address);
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

}  // namespace

int main(int argc, char **argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "check-address" && argc == 3) {
        const std::string problem = rules::serviceAddressProblem(argv[2]);
        if (problem.empty())
            return 0;
        std::cerr << '"' << argv[2] << "\" " << problem << std::endl;
        return 1;
    }
    if (command == "address" && argc <= 3) {
        const std::string file = argc == 3 ? argv[2] : std::string(rules::SettingsFile);
        const rules::ServiceAddressSetting setting = rules::readSettings(file, KELVORA_SERVICE_BASE_ADDRESS);
        if (setting.error) {
            std::cerr << rules::describe(*setting.error) << std::endl;
            return 1;
        }
        std::cout << setting.address << std::endl;
        return 0;
    }
    if (command == "demo-warning" && argc == 3) {
        if (argv[2] == rules::DemoServiceAddress)
            std::cout << rules::DemoAddressWarning << " in " << rules::SettingsFile << std::endl;
        return 0;
    }
    if (command == "set-address" && (argc == 3 || argc == 4)) {
        const std::string problem = rules::serviceAddressProblem(argv[2]);
        if (!problem.empty()) {
            std::cerr << '"' << argv[2] << "\" " << problem << std::endl;
            return 1;
        }
        return setAddress(argc == 4 ? argv[3] : std::string(rules::SettingsFile), argv[2]) ? 0 : 1;
    }
    std::cerr << "usage: kelvora-settings check-address ADDRESS\n"
                 "       kelvora-settings address [FILE]\n"
                 "       kelvora-settings demo-warning ADDRESS\n"
                 "       kelvora-settings set-address ADDRESS [FILE]"
              << std::endl;
    return 2;
}
