// Entry point of every process of the program: the browser process started by the user, and the
// runtime's subprocesses, which it starts as further copies of this executable with "--type=".
#include "app/main_window.h"
#include "app/restore_tab.h"
#include "desktop/gui_application.h"
#include "desktop/startup_error.h"
#include "desktop/termination_signals.h"
#include "rules/runtime_switches.h"
#include "web/web_runtime.h"

#include <QIcon>

namespace {

// The windows and the event loop, until the main window is closed, the session ends or a
// termination signal comes.
int runWindows(WebEngineRuntime &runtime)
{
    GuiApplication app(runtime.argc(), runtime.argv());
    app.setWindowIcon(QIcon(QStringLiteral(":/kelvora.png")));
    quitOnTerminationSignals();
    runtime.start();

    MainWindow mainWindow(runtime);
    RestoreTab restoreTab(mainWindow);
    mainWindow.showAtStart();
    const int status = app.exec();

    // The browsers go before the windows, and the runtime stops with the application object.
    runtime.shutdown();
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    WebEngineRuntime runtime(rules::programRuntimeSettings());
    if (WebEngineRuntime::isSubprocess(argc, argv))
        return runtime.runSubprocess(argc, argv);

    if (const auto failure = runtime.checkFiles()) {
        showStartupError(*failure);
        return 1;
    }
    if (!runtime.prepareBrowserProcess(argc, argv))
        return 1;

    const int status = runWindows(runtime);
    // Nothing of the session stays behind on a shared computer.
    runtime.deleteCacheAndCookies();
    return status;
}
