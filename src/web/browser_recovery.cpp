#include "web/browser_recovery.h"

#include "rules/load_failure.h"

#include <QWebEngineLoadingInfo>

#include <chrono>

namespace {

rules::Milliseconds now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void BrowserRecovery::Attach(QWebEnginePage *page)
{
    new BrowserRecovery(page);
}

BrowserRecovery::BrowserRecovery(QWebEnginePage *page) : QObject(page), page_(page)
{
    reload_.setSingleShot(true);
    retry_.setSingleShot(true);
    connect(&reload_, &QTimer::timeout, this, [this] { page_->triggerAction(QWebEnginePage::Reload); });
    connect(&retry_, &QTimer::timeout, this, [this] { page_->load(retryUrl_); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { rendererEnded(status); });
    connect(page, &QWebEnginePage::loadingChanged, this, &BrowserRecovery::loadingChanged);
}

void BrowserRecovery::rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status)
{
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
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
