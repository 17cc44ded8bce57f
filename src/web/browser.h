// The main window's browser: one view in a host panel, created once the runtime is ready, and
// every navigation of its pages, pop-ups included, reported before it starts.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

class BrowserHost;
class QWebEnginePage;
class QWebEngineView;
class WebEngineRuntime;

class Browser : public QObject {
    Q_OBJECT
public:
    Browser(WebEngineRuntime &runtime, BrowserHost *host, QObject *parent);

    // Asks for the browser, loading `startPage`. Refused (false, nothing done) while the runtime is not
    // ready or a browser exists. Never throws. Nothing here ever closes the browser.
    bool create(const QUrl &startPage);
    bool exists() const { return !view_.isNull(); }

    // Called by the pages, from inside the runtime, before each navigation goes ahead.
    void reportNavigation(const QUrl &url);
    // A pop-up gets a top-level window of its own with a page of the same kind.
    QWebEnginePage *createPopup();

    // Asked by a page whose renderer has ended: whether another can be started for it.
    bool canStartPageProcesses() const;
    // Told by a page that no renderer can be started for it any more.
    void reportRuntimeLost();

signals:
    // Every navigation of every frame of the browser's pages, redirect steps included.
    void navigationRequested(const QUrl &url);
    // The main page has finished loading, or has failed to load.
    void loadFinished();
    // No page can be shown any more: the runtime cannot start the processes that show them.
    void runtimeLost();

private:
    WebEngineRuntime &runtime_;
    BrowserHost *host_;
    QPointer<QWebEngineView> view_;
};
