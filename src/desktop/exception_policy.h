// Where every exception that escapes an event handler ends up: dropped, never shown to the user,
// and the event loop goes on with the next event. The program reports no errors to the user; what a
// handler failed to do is left undone.
#pragma once

#include <exception>

class QObject;

// Drops an exception that escaped an event handler of `sender`.
void handleEscapedException(QObject *sender, std::exception_ptr error);

// Runs an event handler, handing whatever it throws to handleEscapedException.
template <typename Handler> void guarded(QObject *sender, Handler &&handler)
{
    try {
        handler();
    } catch (...) {
        handleEscapedException(sender, std::current_exception());
    }
}
