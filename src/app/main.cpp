// Entry point of every process of the program: the browser process started by the user, and the
// runtime's subprocesses, which it starts as further copies of this executable with "--type=".
#include "app/main_window.h"
#include "app/restore_tab.h"
#include "desktop/gui_application.h"
#include "desktop/startup_error.h"
#include "rules/runtime_switches.h"
#include "web/web_runtime.h"

#include <QIcon>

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

    GuiApplication app(runtime.argc(), runtime.argv());
    app.setWindowIcon(QIcon(QStringLiteral(":/kelvora.png")));
    runtime.start();

    MainWindow mainWindow(runtime);
    RestoreTab restoreTab(mainWindow);
    mainWindow.showAtStart();
    const int status = app.exec();

    // The browsers go before the windows, and the runtime stops with the application object.
    runtime.shutdown();
    return status;
}
