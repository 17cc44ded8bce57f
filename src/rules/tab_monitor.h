#pragma once

#include "rules/tab_geometry.h"

namespace rules {

struct TickInputs {
    Point pointer;                 // read once at the start of the tick
    bool mainWindowIconic = false;
    bool foregroundIsMainWindow = false;
    bool activeIsMainWindow = false;
    Rect tab;                      // the tab's current geometry
};

struct TickDecision { bool showTab = false; bool dock = false; };

TickDecision decideTick(const TickInputs &in);

}  // namespace rules
