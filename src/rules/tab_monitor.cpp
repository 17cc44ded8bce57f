#include "rules/tab_monitor.h"

namespace rules {

TickDecision decideTick(const TickInputs &in)
{
    TickDecision decision;
    // Hidden while the main window is up and has both the foreground and the focus, and while the
    // screen is locked: a locked screen shows nothing of the program.
    decision.showTab = !in.screenLocked && (in.mainWindowIconic || !in.foregroundIsMainWindow || !in.activeIsMainWindow);
    // Docking does not wait for the tab to be shown, so a hidden tab reappears docked.
    decision.dock = in.pointer && !insideCursorZone(*in.pointer, in.tab);
    return decision;
}

}  // namespace rules
