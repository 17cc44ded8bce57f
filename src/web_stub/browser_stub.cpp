// The browser without a browser: a request is accepted once the runtime is "ready", and nothing
// arrives. Navigations still reach the main window through reportNavigation.
#include "web/browser.h"

#include "desktop/browser_host.h"
#include "desktop/exception_policy.h"
#include "web/web_runtime.h"

Browser::Browser(WebEngineRuntime &runtime, BrowserHost *host, QObject *parent)
    : QObject(parent), runtime_(runtime), host_(host)
{
    if (host_)
        host_->setToolTip(QStringLiteral("Built without the browser: for trying the windows only"));
}

bool Browser::create(const QUrl &)
{
    return runtime_.isReady() && host_;
}

void Browser::reportNavigation(const QUrl &url)
{
    guarded(this, [&] { emit navigationRequested(url); });
}

QWebEnginePage *Browser::createPopup()
{
    return nullptr;
}
