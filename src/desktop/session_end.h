// The end of the desktop session (a log-off or shutdown) once it is decided. Windows may end the
// process as soon as the program has answered that news, long before its event loop returns; so what
// must not outlive the session is done while the program answers. Elsewhere the end reaches the
// program as a termination signal or as the session manager's quit, which end the event loop as
// closing the main window does, and nothing more is needed.
#pragma once

#include <functional>
#include <memory>

class SessionEnd {
public:
    // From the application object's creation on: `ended` runs once, when a log-off or shutdown has
    // been decided and before the program answers it; a cancelled one changes nothing.
    explicit SessionEnd(std::function<void()> ended);
    ~SessionEnd();
    SessionEnd(const SessionEnd &) = delete;
    SessionEnd &operator=(const SessionEnd &) = delete;

private:
    class Watch;
    std::unique_ptr<Watch> watch_;
};
