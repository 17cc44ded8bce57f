// kelvora-settings: the program's own reading of its settings, for the package's maintainer scripts
// and for the build's check of the built-in address.
//
//   kelvora-settings check-address ADDRESS   status 0, or 1 with the reason on standard error
//   kelvora-settings address [FILE]          prints the address in use (FILE, by default the
//                                             settings file, or the built-in address), or status 1
//                                             with the file's error on standard error
#include "rules/service_address.h"
#include "rules/settings_file.h"

#include <iostream>
#include <string>
#include <string_view>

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
    std::cerr << "usage: kelvora-settings check-address ADDRESS\n"
                 "       kelvora-settings address [FILE]"
              << std::endl;
    return 2;
}
