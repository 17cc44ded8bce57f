// Where every exception that escapes an event handler ends up: handed to the one installed
// handler, never shown to the user, and the event loop goes on with the next event.
#pragma once

#include <exception>
#include <functional>

class QObject;

// Aborts an operation without a word: it is never handed to the handler.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "operation aborted"; }
};

using ExceptionHandler = std::function<void(QObject *sender, std::exception_ptr error)>;

// Installs `handler` for as long as the hook lives; while none is installed, exceptions are dropped.
class ExceptionHook {
public:
    explicit ExceptionHook(ExceptionHandler handler);
    ~ExceptionHook();
    ExceptionHook(const ExceptionHook &) = delete;
    ExceptionHook &operator=(const ExceptionHook &) = delete;
};

// Hands an escaped exception to the installed handler; a handler that throws in turn is ignored.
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
