#include "web/browser.h"

#include "desktop/exception_policy.h"
#include "desktop/browser_host.h"
#include "desktop/system_log.h"
#include "rules/load_failure.h"
#include "web/browser_page.h"
#include "web/printing.h"
#include "web/web_runtime.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

namespace {

// A failed load of the main window's page, for the log: the host and the error's name, never the
// whole address. Loads that another navigation or the user stopped are no failure.
void logLoadFailure(const QWebEngineLoadingInfo &info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
        rules::classifyLoadFailure(info.errorCode()) == rules::LoadFailure::Cancelled)
        return;
    const QString error = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                              ? QStringLiteral("HTTP %1").arg(info.errorCode())
                              : info.errorString().remove(QStringLiteral("net::"));
    writeSystemLog(LogPriority::Warning, "page load failed: " + hostForLog(info.url()) + ": " + error.toStdString());
}

}  // namespace

Browser::Browser(WebEngineRuntime &runtime, BrowserHost *host, QObject *parent)
    : QObject(parent), runtime_(runtime), host_(host)
{
}

bool Browser::create(const QUrl &startPage)
{
    if (!runtime_.isReady() || view_ || !host_)
        return false;
    try {
        auto *view = new QWebEngineView(host_);
        view->setPage(new BrowserPage(runtime_.profile(), view, *this));
        attachPrinting(view);
        connect(view, &QWebEngineView::loadFinished, this, &Browser::loadFinished);
        connect(view->page(), &QWebEnginePage::loadingChanged, this, logLoadFailure);
        host_->setView(view);
        runtime_.trackBrowser(view);
        view->setUrl(startPage);
        view_ = view;
        return true;
    } catch (...) {
        return false;
    }
}

void Browser::reportNavigation(const QUrl &url)
{
    // Called from inside the runtime: nothing may unwind through it.
    guarded(this, [&] { emit navigationRequested(url); });
}

bool Browser::canStartPageProcesses() const
{
    return runtime_.canStartPageProcesses();
}

void Browser::reportRuntimeLost()
{
    // After the runtime's signal has returned: what handles it may end the event loop.
    QMetaObject::invokeMethod(this, &Browser::runtimeLost, Qt::QueuedConnection);
}

QWebEnginePage *Browser::createPopup()
{
    if (!runtime_.isReady())
        return nullptr;  // refused: the runtime is stopping
    auto *view = new QWebEngineView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto *page = new BrowserPage(runtime_.profile(), view, *this);
    view->setPage(page);
    attachPrinting(view);
    connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
    connect(page, &QWebEnginePage::titleChanged, view, &QWidget::setWindowTitle);
    view->resize(800, 600);
    view->show();
    runtime_.trackBrowser(view);
    return page;
}
