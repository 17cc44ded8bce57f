// Where the administrator keeps the settings on Linux: one file below /etc.
#include "rules/settings_file.h"

namespace rules {

ServiceAddressSetting readAdministratorSettings(const std::string &builtIn)
{
    return readSettings(std::string(SettingsFile), builtIn);
}

std::string administratorSettingsPlace()
{
    return std::string(SettingsFile);
}

}  // namespace rules
