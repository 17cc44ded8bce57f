// The screen object: the primary screen's work area, read afresh at every call.
#pragma once

#include "desktop/window_system.h"

struct TScreen {
    int WorkAreaWidth() const { return windowsystem::WorkArea().width(); }
    int WorkAreaHeight() const { return windowsystem::WorkArea().height(); }
};

inline TScreen *const Screen = new TScreen();
