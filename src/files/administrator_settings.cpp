// Where the administrator keeps the settings on Linux: one file below /etc.
#include "files/administrator_settings.h"

namespace files {

rules::Settings readAdministratorSettings(const std::string &builtIn)
{
    return rules::readSettings(std::string(rules::SettingsFile), builtIn);
}

std::string administratorSettingsPlace()
{
    return std::string(rules::SettingsFile);
}

}  // namespace files
