// Windows has no termination signals for a windowed program. What ends one politely reaches the
// program through Qt already: `taskkill` without /F posts WM_CLOSE to its windows, which the main
// window takes as its close, and a decided log-off or shutdown as WM_ENDSESSION (see SessionEnd),
// after which Qt ends the event loop. A console Ctrl+C never reaches a program without a console.
#include "desktop/termination_signals.h"

void catchTerminationSignals()
{
}

void quitOnTerminationSignals()
{
}

const char *terminationSignalName()
{
    return "";
}
