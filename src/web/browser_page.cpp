#include "web/browser_page.h"

#include "web/browser.h"
#include "web/browser_recovery.h"

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent, Browser &browser)
    : QWebEnginePage(profile, parent), browser_(browser)
{
    BrowserRecovery::Attach(this);
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    // Main frame, sub-frames and redirect steps alike; the navigation always goes ahead.
    browser_.reportNavigation(url);
    return true;
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    return browser_.createPopup();
}
