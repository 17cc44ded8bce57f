// Keeps a page showing what it showed through renderer crashes and network failures, without a word
// to the user: the program has no reload button and reports no errors.
#pragma once

#include "rules/backoff.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

class Browser;
class QWebEngineLoadingInfo;

class BrowserRecovery : public QObject {
public:
    // Watches `page`, of which it is a member, for `browser`.
    BrowserRecovery(QWebEnginePage *page, Browser &browser);

    // True for the navigation that starts one of our own reloads or retries (once): it repeats a
    // navigation already made, and does not come from the page. Redirects that follow it do.
    bool takeOwnNavigation(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);

private:
    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void reload();
    void retry();

    QWebEnginePage *page_;
    Browser &browser_;
    rules::Backoff reloads_{rules::RendererReloadPolicy};
    rules::Backoff retries_{rules::NetworkRetryPolicy};
    QTimer reload_;
    QTimer retry_;
    QUrl retryUrl_;
    // The navigation our last reload or retry starts, until the page reports it.
    QUrl ownUrl_;
    QWebEnginePage::NavigationType ownType_ = QWebEnginePage::NavigationTypeOther;
};
