// Entry point of every process of the program: the browser process started by the user, and the
// runtime's subprocesses, started with a "--type=" switch.
#include "app/main_window.h"
#include "app/restore_tab.h"
#include "desktop/application.h"
#include "web/web_runtime.h"

#include <QIcon>

int main(int argc, char **argv)
{
    Application = new TApplication();
    webRuntime = new WebEngineRuntime();
    webRuntime->SetFlashEnabled(true);
    webRuntime->SetFastUnload(true);
    webRuntime->SetLocalesDirPath("cef/locales");
    webRuntime->SetLocale("zh-CN");
    webRuntime->SetAcceptLanguageList("zh-CN");
    webRuntime->SetCache("cef/cache");
    webRuntime->SetCookies("cef/cookies");
    webRuntime->SetUserDataPath("cef/User Data");
    webRuntime->SetDeleteCache(true);
    webRuntime->SetDeleteCookies(true);
    webRuntime->SetUserAgent("wexaapp");

    int status = 0;
    if (webRuntime->StartMainProcess(argc, argv)) {
        Application->Initialize();
        Application->SetIcon(QIcon(QStringLiteral(":/kelvora.png")));
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(mainWindow);
        Application->CreateForm(restoreTab);
        Application->Run();
    } else {
        status = webRuntime->ExitCode();
    }

    delete webRuntime;
    webRuntime = nullptr;
    return status;
}
