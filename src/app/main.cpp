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
    RuntimeApp = new TCefApplication();
    RuntimeApp->SetFlashEnabled(true);
    RuntimeApp->SetFastUnload(true);
    RuntimeApp->SetLocalesDirPath("cef/locales");
    RuntimeApp->SetLocale("zh-CN");
    RuntimeApp->SetAcceptLanguageList("zh-CN");
    RuntimeApp->SetCache("cef/cache");
    RuntimeApp->SetCookies("cef/cookies");
    RuntimeApp->SetUserDataPath("cef/User Data");
    RuntimeApp->SetDeleteCache(true);
    RuntimeApp->SetDeleteCookies(true);
    RuntimeApp->SetUserAgent("wexaapp");

    int status = 0;
    if (RuntimeApp->StartMainProcess(argc, argv)) {
        Application->Initialize();
        Application->SetIcon(QIcon(QStringLiteral(":/kelvora.png")));
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->Run();
    } else {
        status = RuntimeApp->ExitCode();
    }

    delete RuntimeApp;
    RuntimeApp = nullptr;
    return status;
}
