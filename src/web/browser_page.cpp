#include "web/browser_page.h"

#include "web/browser.h"

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent, Browser &browser)
    : QWebEnginePage(profile, parent), browser_(browser)
{
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Main frame, sub-frames and redirect steps alike, but not our own reloads and retries, which
    // repeat a navigation already reported. The navigation always goes ahead.
    if (!recovery_.takeOwnNavigation(url, type, isMainFrame))
        browser_.reportNavigation(url);
    return true;
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    return browser_.createPopup();
}
