#include "web/browser.h"

#include "web/browser_recovery.h"
#include "web/web_runtime.h"
#include "web/printing.h"

#include <QOpenGLWidget>
#include <QResizeEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// Every request carries the do-not-track signal.
class DoNotTrack : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override { info.setHttpHeader("DNT", "1"); }
};

void applyNetworkDefaults(QWebEngineProfile *profile)
{
    static QPointer<QWebEngineProfile> configured;
    if (configured == profile)
        return;
    profile->setUrlRequestInterceptor(new DoNotTrack(profile));
    configured = profile;
}

} // namespace

class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent, Browser *component)
        : QWebEnginePage(profile, parent), component_(component)
    {
        BrowserRecovery::Attach(this);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return component_->BeforeBrowse(this, url, isMainFrame, type == NavigationTypeRedirect);
    }

    QWebEnginePage *createWindow(WebWindowType) override { return component_->CreatePopup(profile()); }

    // The runtime's logging is off, page console output included.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    Browser *component_;
};

BrowserHost::BrowserHost(QWidget *owner) : QWidget(owner)
{
    setAutoFillBackground(true);
    // The browser draws through OpenGL. Declaring that before the window first exists spares the window
    // system a re-creation of the window when the browser arrives, which would lose its maximised state.
    (new QOpenGLWidget(this))->hide();
}

void BrowserHost::SetBrowser(QWidget *browser)
{
    browser_ = browser;
    browser->setParent(this);
    browser->setGeometry(rect());
    setFocusProxy(browser);
    // The browser covers the panel from now on; painting the panel underneath would only flicker.
    setAutoFillBackground(false);
    browser->show();
}

void BrowserHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (browser_)
        browser_->setGeometry(rect());
}

Browser::Browser(QObject *owner) : QObject(owner) {}

bool Browser::CreateBrowser(BrowserHost *aBrowserParent, const QString &, QWebEngineProfile *aContext,
                              const QString &, bool)
{
    if (!webRuntime || !webRuntime->GlobalContextInitialized() || browser_ || !aBrowserParent)
        return false;
    try {
        QWebEngineProfile *profile = aContext ? aContext : webRuntime->GlobalContext();
        applyNetworkDefaults(profile);
        auto *view = new QWebEngineView(aBrowserParent);
        view->setPage(new BrowserPage(profile, view, this));
        AttachPrinting(view);
        aBrowserParent->SetBrowser(view);
        webRuntime->TrackBrowser(view);
        view->setUrl(QUrl(DefaultUrl));
        browser_ = view;
        return true;
    } catch (...) {
        return false;
    }
}

bool Browser::BeforeBrowse(QWebEnginePage *page, const QUrl &url, bool isMainFrame, bool isRedirect)
{
    bool cancel = false;
    if (OnBeforeBrowse) {
        const TCefRequest request{url.toString(QUrl::FullyEncoded)};
        // Called from inside the runtime: nothing may unwind through it.
        GuardHandler(this, [&] { OnBeforeBrowse(this, page, TCefFrame{isMainFrame}, request, isRedirect, cancel); });
    }
    return !cancel;
}

QWebEnginePage *Browser::CreatePopup(QWebEngineProfile *profile)
{
    // A pop-up gets a top-level browser window of its own, watched by the same handler.
    auto *view = new QWebEngineView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto *page = new BrowserPage(profile, view, this);
    view->setPage(page);
    AttachPrinting(view);
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
    QObject::connect(page, &QWebEnginePage::titleChanged, view, &QWidget::setWindowTitle);
    view->resize(800, 600);
    view->show();
    if (webRuntime)
        webRuntime->TrackBrowser(view);
    return page;
}
