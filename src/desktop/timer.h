// A timer that calls OnTimer on the main thread every Interval ms while Enabled.
#pragma once

#include "desktop/application.h"

#include <QTimer>

#include <functional>

class TTimer : public QObject {
public:
    explicit TTimer(QObject *owner);

    bool Enabled() const { return enabled_; }
    // Switching on starts a new, full interval; writing the current value does nothing.
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);

    std::function<void(TObject *Sender)> OnTimer;

private:
    void update();

    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};
