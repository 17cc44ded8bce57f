#include "app/main_window.h"

#include "desktop/fault_injection.h"
#include "rules/browser_creation.h"
#include "rules/login_state.h"

TForm1 *Form1 = nullptr;

const QString StartUrl = QStringLiteral(KELVORA_SERVICE_BASE_ADDRESS "/uiClassRoom/qrLogin");

namespace {

// The window's one browser, created in its host panel on the runtime's global context.
class MainBrowser : public rules::BrowserCreator {
public:
    explicit MainBrowser(TForm1 &form) : form_(form) {}
    bool CreateBrowser() override
    {
        // Only in a fault-injection build: refused, as while the runtime is still starting, so the retry timer runs.
        if (FaultActive("CreateBrowser"))
            return false;
        return form_.Chromium1->CreateBrowser(form_.CEFWindowParent1, QString(), nullptr, QString(), false);
    }
    bool Initialized() const override { return form_.Chromium1->Initialized(); }

private:
    TForm1 &form_;
};

} // namespace

TForm1::TForm1()
{
    LoadFormDefinition();
}

void TForm1::FormCreate(TObject *)
{
    FaultPoint("TForm1.FormCreate");
    islogin = false;
}

void TForm1::FormShow(TObject *)
{
    FaultPoint("TForm1.FormShow");
    Chromium1->DefaultUrl = StartUrl;
    MainBrowser browser(*this);
    if (rules::firstCreationAttempt(browser))
        Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer(TObject *)
{
    FaultPoint("TForm1.Timer1Timer");
    Timer1->SetEnabled(false);
    MainBrowser browser(*this);
    if (rules::retryCreationAttempt(browser))
        Timer1->SetEnabled(true);
}

void TForm1::FormCloseQuery(TObject *, bool &)
{
    FaultPoint("TForm1.FormCloseQuery");
    Application->Terminate();
}

void TForm1::ApplicationEvents1Exception(TObject *, std::exception_ptr)
{
    // Errors are not reported to the user; the loop goes on with the next message.
}

void TForm1::Chromium1BeforeBrowse(TObject *, QWebEnginePage *, const TCefFrame &, const TCefRequest &request, bool,
                                   bool &)
{
    FaultPoint("TForm1.Chromium1BeforeBrowse");
    const QString &address = request.Url;
    const std::u16string_view text(reinterpret_cast<const char16_t *>(address.utf16()),
                                   static_cast<std::size_t>(address.size()));
    // This runtime reports navigations on the main thread, so the window is changed right here.
    if (rules::watchNavigation(islogin, text) == rules::NavigationOutcome::Minimise)
        SetWindowState(wsMinimized);
}
