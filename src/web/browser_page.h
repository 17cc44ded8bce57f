// A page of the program's browser: hands each navigation to the browser, opens pop-ups through it,
// keeps itself showing through crashes and outages, and says nothing on the console.
#pragma once

#include "web/browser_recovery.h"

#include <QWebEnginePage>

#include <string>

class Browser;

// A page's host as the log names it (never the whole address, which may carry a token), or "(no host)".
std::string hostForLog(const QUrl &url);

class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent, Browser &browser);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    Browser &browser_;
    BrowserRecovery recovery_{this, browser_};
};
