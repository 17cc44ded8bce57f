#include "desktop/system_log.h"

// Windows has no syslog. Its event log wants a source registered by the installer, which it does not
// register yet, so nothing is written there.
void writeSystemLog(LogPriority, const std::string &)
{
}
