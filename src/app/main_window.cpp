#include "app/main_window.h"

#include "desktop/fault_injection.h"
#include "rules/browser_creation.h"
#include "rules/login_state.h"

MainWindow *mainWindow = nullptr;

const QString StartUrl = QStringLiteral(KELVORA_SERVICE_BASE_ADDRESS "/uiClassRoom/qrLogin");

namespace {

// The window's one browser, created in its host panel on the runtime's global context.
class MainBrowser : public rules::BrowserCreator {
public:
    explicit MainBrowser(MainWindow &form) : form_(form) {}
    bool CreateBrowser() override
    {
        // Only in a fault-injection build: refused, as while the runtime is still starting, so the retry timer runs.
        if (FaultActive("CreateBrowser"))
            return false;
        return form_.browser->CreateBrowser(form_.browserHost, QString(), nullptr, QString(), false);
    }
    bool Initialized() const override { return form_.browser->Initialized(); }

private:
    MainWindow &form_;
};

} // namespace

MainWindow::MainWindow()
{
    LoadFormDefinition();
}

void MainWindow::onCreated(TObject *)
{
    FaultPoint("MainWindow.onCreated");
    signedIn_ = false;
}

void MainWindow::onShown(TObject *)
{
    FaultPoint("MainWindow.onShown");
    browser->DefaultUrl = StartUrl;
    MainBrowser browser(*this);
    if (rules::firstCreationAttempt(browser))
        browserRetryTimer->SetEnabled(true);
}

void MainWindow::retryBrowserCreation(TObject *)
{
    FaultPoint("MainWindow.retryBrowserCreation");
    browserRetryTimer->SetEnabled(false);
    MainBrowser browser(*this);
    if (rules::retryCreationAttempt(browser))
        browserRetryTimer->SetEnabled(true);
}

void MainWindow::onCloseQuery(TObject *, bool &)
{
    FaultPoint("MainWindow.onCloseQuery");
    Application->Terminate();
}

void MainWindow::onUnhandledException(TObject *, std::exception_ptr)
{
    // Errors are not reported to the user; the loop goes on with the next message.
}

void MainWindow::onNavigation(TObject *, QWebEnginePage *, const TCefFrame &, const TCefRequest &request, bool,
                                   bool &)
{
    FaultPoint("MainWindow.onNavigation");
    const QString &address = request.Url;
    const std::u16string_view text(reinterpret_cast<const char16_t *>(address.utf16()),
                                   static_cast<std::size_t>(address.size()));
    // This runtime reports navigations on the main thread, so the window is changed right here.
    if (rules::watchNavigation(signedIn_, text) == rules::NavigationOutcome::Minimise)
        SetWindowState(wsMinimized);
}
