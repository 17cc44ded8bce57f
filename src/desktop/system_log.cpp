#include "desktop/system_log.h"

#include <syslog.h>

namespace {

bool openSystemLog()
{
    // Connects at the first line; with no log to take it (no /dev/log), lines are dropped.
    openlog("kelvora", LOG_PID, LOG_USER);
    return true;
}

}  // namespace

void writeSystemLog(LogPriority priority, const std::string &line)
{
    [[maybe_unused]] static const bool opened = openSystemLog();
    const int level = priority == LogPriority::Error ? LOG_ERR : priority == LogPriority::Warning ? LOG_WARNING : LOG_INFO;
    syslog(level, "%s", line.c_str());
}
