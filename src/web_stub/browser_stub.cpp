// The browser and its host panel without a browser: a request is accepted once the runtime is
// "ready", and nothing arrives. Navigations still reach the main window through reportNavigation.
#include "web/browser.h"
#include "web/browser_host.h"
#include "web/web_runtime.h"

#include "desktop/exception_policy.h"

#include <QResizeEvent>

Browser::Browser(WebEngineRuntime &runtime, BrowserHost *host, QObject *parent)
    : QObject(parent), runtime_(runtime), host_(host)
{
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

BrowserHost::BrowserHost(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Built without the browser: for trying the windows only"));
}

void BrowserHost::setView(QWidget *view)
{
    view_ = view;
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
}

void BrowserHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (view_)
        view_->setGeometry(rect());
}
