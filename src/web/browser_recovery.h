// Keeps a page showing what it showed through renderer crashes and network failures, without a word
// to the user: the program has no reload button and reports no errors.
#pragma once

#include "rules/backoff.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineLoadingInfo;

class BrowserRecovery : public QObject {
public:
    // Watches `page` for as long as the page exists.
    static void Attach(QWebEnginePage *page);

private:
    explicit BrowserRecovery(QWebEnginePage *page);
    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status);
    void loadingChanged(const QWebEngineLoadingInfo &info);

    QWebEnginePage *page_;
    rules::Backoff reloads_{rules::RendererReloadPolicy};
    rules::Backoff retries_{rules::NetworkRetryPolicy};
    QTimer reload_;
    QTimer retry_;
    QUrl retryUrl_;
};
