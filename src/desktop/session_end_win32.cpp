// Windows asks every top-level window with WM_QUERYENDSESSION whether the session may end (Qt's
// commitDataRequest), then tells them with WM_ENDSESSION whether it does. Once a window has answered
// WM_ENDSESSION with wParam TRUE, Windows may end the process at any moment: the work is done
// before the first window answers. WM_ENDSESSION with FALSE, a cancelled end, is left to Qt.
#include "desktop/session_end.h"

#include "desktop/exception_policy.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

#include <utility>

class SessionEnd::Watch : public QAbstractNativeEventFilter {
public:
    explicit Watch(std::function<void()> ended) : ended_(std::move(ended)) {}

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const MSG *msg = static_cast<const MSG *>(message);
        // Each top-level window gets the message, Qt's hidden ones too; the first runs the work.
        if (msg->message == WM_ENDSESSION && msg->wParam && ended_)
            guarded(nullptr, std::exchange(ended_, nullptr));
        // Qt answers it in turn, and ends the event loop.
        return false;
    }

private:
    std::function<void()> ended_;
};

SessionEnd::SessionEnd(std::function<void()> ended) : watch_(std::make_unique<Watch>(std::move(ended)))
{
    QCoreApplication::instance()->installNativeEventFilter(watch_.get());
}

SessionEnd::~SessionEnd() = default;
