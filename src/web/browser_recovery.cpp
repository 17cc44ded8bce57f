#include "web/browser_recovery.h"

#include "desktop/system_log.h"
#include "rules/load_failure.h"
#include "web/browser.h"

#include <QWebEngineLoadingInfo>

#include <chrono>

namespace {

rules::Milliseconds now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

BrowserRecovery::BrowserRecovery(QWebEnginePage *page, Browser &browser) : page_(page), browser_(browser)
{
    reload_.setSingleShot(true);
    retry_.setSingleShot(true);
    connect(&reload_, &QTimer::timeout, this, &BrowserRecovery::reload);
    connect(&retry_, &QTimer::timeout, this, &BrowserRecovery::retry);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) { rendererEnded(status, exitCode); });
    connect(page, &QWebEnginePage::loadingChanged, this, &BrowserRecovery::loadingChanged);
}

void BrowserRecovery::reload()
{
    ownUrl_ = page_->url();
    ownType_ = QWebEnginePage::NavigationTypeReload;
    page_->triggerAction(QWebEnginePage::Reload);
}

void BrowserRecovery::retry()
{
    ownUrl_ = retryUrl_;
    ownType_ = QWebEnginePage::NavigationTypeTyped;
    page_->load(retryUrl_);
}

bool BrowserRecovery::takeOwnNavigation(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (!isMainFrame || ownUrl_.isEmpty() || type == QWebEnginePage::NavigationTypeRedirect)
        return false;
    // Whatever the main frame starts next takes the place of our navigation.
    const bool own = type == ownType_ && url == ownUrl_;
    ownUrl_.clear();
    return own;
}

void BrowserRecovery::rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    // Without its zygote the runtime starts no renderer again, and cannot even tell how the last
    // one ended (it reports a normal end): the page would stay blank for good.
    if (!browser_.canStartPageProcesses()) {
        browser_.reportRuntimeLost();
        return;
    }
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    const char *how = status == QWebEnginePage::CrashedTerminationStatus ? "crashed"
                      : status == QWebEnginePage::KilledTerminationStatus ? "was killed"
                                                                          : "ended abnormally";
    writeSystemLog(LogPriority::Error,
                   std::string("renderer ") + how + " (exit status " + std::to_string(exitCode) + "); reloading the page");
    // The reload brings back whatever address the page had, so a pending retry has nothing left to do.
    retry_.stop();
    reload_.start(static_cast<int>(reloads_.failed(now())));
}

void BrowserRecovery::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // A navigation of the page's own, or the user's, takes the place of a retry still waiting.
        retry_.stop();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        retries_.reset();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (rules::classifyLoadFailure(info.errorCode()) == rules::LoadFailure::Network) {
            retryUrl_ = info.url();
            retry_.start(static_cast<int>(retries_.failed(now())));
        }
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
}
