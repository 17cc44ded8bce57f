#include "desktop/exception_policy.h"

namespace {
ExceptionHandler installed;
}  // namespace

ExceptionHook::ExceptionHook(ExceptionHandler handler)
{
    installed = std::move(handler);
}

ExceptionHook::~ExceptionHook()
{
    installed = nullptr;
}

void handleEscapedException(QObject *sender, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort &) {
        return;
    } catch (...) {
    }
    if (!installed)
        return;
    try {
        installed(sender, error);
    } catch (...) {
        // A failing handler must not take the loop down.
    }
}
