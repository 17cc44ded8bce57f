// A desktop session's end reaches the program through SIGTERM or the session manager's quit: both
// end the event loop, after which the program cleans up as at any orderly end.
#include "desktop/session_end.h"

class SessionEnd::Watch {};

SessionEnd::SessionEnd(std::function<void()>)
{
}

SessionEnd::~SessionEnd() = default;
