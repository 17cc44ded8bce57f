// Short lines for the administrator in the system log, telling why a classroom computer shows what it
// shows: syslog as "kelvora", which reaches the journal where there is one (journalctl -t kelvora).
// Never a page's full address, which may carry a sign-in token: hosts only.
#pragma once

#include <string>

enum class LogPriority { Info, Warning, Error };

void writeSystemLog(LogPriority priority, const std::string &line);
