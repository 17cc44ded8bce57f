// Where the administrator's settings are read from, at every start of the browser process: places
// only administrators can write. On Linux the file rules::SettingsFile. On Windows the policy key
// that Group Policy fills, HKLM\Software\Policies\Kelvora with the string value ServiceBaseAddress,
// and without that value the file %ProgramData%\Kelvora\kelvora.conf, which the installers make
// writable by administrators only. The same rules and messages hold for each.
#pragma once

#include "rules/settings_file.h"

#include <string>

namespace files {

rules::Settings readAdministratorSettings(const std::string &builtIn);

// Where the administrator sets the address, for messages that say so.
std::string administratorSettingsPlace();

}  // namespace files
