// The browser component and the panel that hosts its browser.
#pragma once

#include "desktop/application.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;
class QWebEnginePage;
class BrowserPage;

// The host panel: keeps its browser filling the whole panel and passes the keyboard focus on to it.
class BrowserHost : public QWidget {
public:
    explicit BrowserHost(QWidget *owner);
    void SetBrowser(QWidget *browser);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> browser_;
};

struct TCefFrame {
    bool IsMain = true;
};

struct TCefRequest {
    QString Url;  // the full address, as the runtime reports it
};

class Browser : public QObject {
public:
    explicit Browser(QObject *owner);

    QString DefaultUrl = QStringLiteral("about:blank");

    // Asks for the one browser of this component inside `aBrowserParent`; refused (false, nothing done) while
    // the runtime is not ready or while a browser exists. Never throws. Nothing here ever closes the browser.
    bool CreateBrowser(BrowserHost *aBrowserParent, const QString &aWindowName = {},
                       QWebEngineProfile *aContext = nullptr, const QString &aCookiesPath = {},
                       bool aPersistSessionCookies = false);
    bool Initialized() const { return !browser_.isNull(); }

    // Raised before every navigation of this component's browsers, pop-ups included; Result true cancels.
    std::function<void(TObject *Sender, QWebEnginePage *browser, const TCefFrame &frame,
                       const TCefRequest &request, bool isRedirect, bool &Result)>
        OnBeforeBrowse;

    // Used by the browsers' pages.
    bool BeforeBrowse(QWebEnginePage *page, const QUrl &url, bool isMainFrame, bool isRedirect);
    QWebEnginePage *CreatePopup(QWebEngineProfile *profile);

private:
    QPointer<QWidget> browser_;  // the browser's view
};
