// Form definition of the main window: its layout and component settings.
#include "app/main_window.h"

#include <QVBoxLayout>

void MainWindow::LoadFormDefinition()
{
    SetCaption(QStringLiteral("Kelvora"));
    SetClientSize(686, 460);
    SetColor(palette().color(QPalette::Button));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    SetWindowState(wsMaximized);
    OnCreate = [this](TObject *s) { onCreated(s); };
    OnShow = [this](TObject *s) { onShown(s); };
    OnCloseQuery = [this](TObject *s, bool &canClose) { onCloseQuery(s, canClose); };

    browserHost = new BrowserHost(this);
    auto *clientArea = new QVBoxLayout(this);
    clientArea->setContentsMargins(0, 0, 0, 0);
    clientArea->addWidget(browserHost);
    browserHost->setFocusPolicy(Qt::StrongFocus);

    applicationEvents = new TApplicationEvents(this);
    applicationEvents->OnException = [this](TObject *s, std::exception_ptr e) { onUnhandledException(s, e); };

    browser = new Browser(this);
    browser->OnBeforeBrowse = [this](TObject *s, QWebEnginePage *browser, const TCefFrame &frame,
                                       const TCefRequest &request, bool isRedirect, bool &result) {
        onNavigation(s, browser, frame, request, isRedirect, result);
    };

    browserRetryTimer = new TTimer(this);
    browserRetryTimer->SetEnabled(false);
    browserRetryTimer->OnTimer = [this](TObject *s) { retryBrowserCreation(s); };
}
