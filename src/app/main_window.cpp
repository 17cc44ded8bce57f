#include "app/main_window.h"

#include "app/fault_injection.h"
#include "desktop/browser_host.h"
#include "desktop/window_system.h"
#include "rules/login_state.h"
#include "web/browser.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QVBoxLayout>

MainWindow::MainWindow(WebEngineRuntime &runtime, const QUrl &startPage)
    : exceptionHook_([this](QObject *sender, std::exception_ptr error) { onUnhandledException(sender, error); }),
      browserHost_(new BrowserHost(this)), browser_(new Browser(runtime, browserHost_, this)), startPage_(startPage)
{
    setWindowTitle(QStringLiteral("Kelvora"));
    resize(686, 460);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    auto *clientArea = new QVBoxLayout(this);
    clientArea->setContentsMargins(0, 0, 0, 0);
    clientArea->addWidget(browserHost_);

    browserRetryTimer_.setInterval(1000);
    connect(&browserRetryTimer_, &QTimer::timeout, this, &MainWindow::retryBrowserCreation);
    connect(browser_, &Browser::navigationRequested, this, &MainWindow::onNavigation, Qt::DirectConnection);
    connect(browser_, &Browser::loadFinished, this, &MainWindow::pageLoadFinished);
    // A log-off or shutdown asks the window, as closing it would.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &MainWindow::onSessionEndQuery);

    guarded(this, [this] { onCreated(); });
}

void MainWindow::showAtStart()
{
    WindowSystem::showMaximised(this);
    bringToFront();
}

void MainWindow::onCreated()
{
    FaultPoint("MainWindow.onCreated");
    signedIn_ = false;
}

void MainWindow::onShown()
{
    FaultPoint("MainWindow.onShown");
    if (rules::firstCreationAttempt(*this) && !browserRetryTimer_.isActive())
        browserRetryTimer_.start();
}

void MainWindow::retryBrowserCreation()
{
    FaultPoint("MainWindow.retryBrowserCreation");
    // Off first, so that the next attempt follows a full interval after this one. A handler that
    // fails before this point leaves the timer running, and the attempts go on.
    browserRetryTimer_.stop();
    if (rules::retryCreationAttempt(*this))
        browserRetryTimer_.start();
}

bool MainWindow::requestBrowser()
{
    // Only in a fault-injection build: refused, as while the runtime is still starting, so the retry timer runs.
    if (FaultActive("CreateBrowser"))
        return false;
    return browser_->create(startPage_);
}

bool MainWindow::browserExists() const
{
    return browser_->exists();
}

void MainWindow::onNavigation(const QUrl &url)
{
    FaultPoint("MainWindow.onNavigation");
    const QString address = url.toString(QUrl::FullyEncoded);
    const std::u16string_view text(reinterpret_cast<const char16_t *>(address.utf16()),
                                   static_cast<std::size_t>(address.size()));
    // This runtime reports navigations on the main thread, so the window is changed right here.
    if (rules::watchNavigation(signedIn_, text) == rules::NavigationOutcome::Minimise)
        minimise();
}

void MainWindow::minimise()
{
    if (isVisible() && !isMinimized())
        WindowSystem::minimise(this);
}

void MainWindow::restoreMaximised()
{
    // On another virtual desktop the window comes to the user, rather than the user to it.
    const bool moved = WindowSystem::moveToCurrentDesktop(this);
    // As the task bar brings back a minimised application...
    if (WindowSystem::isMinimised(this)) {
        WindowSystem::unminimise(this);
        bringToFront();
    } else if (moved) {
        bringToFront();
    }
    // ...then maximised; a maximised window that is merely covered gets no command at all.
    maximise();
}

void MainWindow::maximise()
{
    const Qt::WindowStates state = windowState();
    if (!(state & Qt::WindowMinimized) && (state & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    WindowSystem::showMaximised(this);
    bringToFront();
}

void MainWindow::bringToFront()
{
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (mayClose())
        event->accept();
    else
        event->ignore();
}

void MainWindow::onSessionEndQuery(QSessionManager &manager)
{
    if (!mayClose())
        manager.cancel();
}

bool MainWindow::mayClose()
{
    try {
        onCloseQuery();
        return true;
    } catch (...) {
        // A handler that failed has not agreed: closing anyway could hide the window and leave the program running.
        handleEscapedException(this, std::current_exception());
        return false;
    }
}

void MainWindow::onCloseQuery()
{
    FaultPoint("MainWindow.onCloseQuery");
    // Closing the main window ends the program, even with the restore tab still on screen.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::onUnhandledException(QObject *, std::exception_ptr)
{
    // Errors are not reported to the user; the loop goes on with the next event.
}
