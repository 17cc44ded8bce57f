#pragma once

#include "rules/tab_geometry.h"

#include <optional>

namespace rules {

struct TickInputs {
    // Read once at the start of the tick; none when it need not be read, for a tab that is at its
    // docked position already, where docking it again changes nothing.
    std::optional<Point> pointer;
    bool mainWindowIconic = false;
    bool foregroundIsMainWindow = false;
    bool activeIsMainWindow = false;
    bool screenLocked = false;  // a screen locker covers the screen
    Rect tab;                   // the tab's current geometry
};

struct TickDecision { bool showTab = false; bool dock = false; };

TickDecision decideTick(const TickInputs &in);

}  // namespace rules
