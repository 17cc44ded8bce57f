// Windows side of the window-system services, spoken through Win32. Qt's Windows plugin already
// makes most of the calls the program needs (ShowWindow with SW_SHOWMAXIMIZED, SW_MINIMIZE,
// SW_HIDE; SetWindowPos for moves; SetWindowRgn for masks; layered windows for opacity); what it
// leaves out, or does otherwise than the tab needs, is done here.
#include "desktop/window_system.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/private/qhighdpiscaling_p.h>

#include <windows.h>

namespace WindowSystem {
namespace {

HWND handleOf(const QWidget *widget)
{
    return reinterpret_cast<HWND>(windowOf(widget));
}

}  // namespace

bool displayAvailable()
{
    // An interactive Windows session always has a desktop to show windows on.
    return true;
}

void choosePlatformPlugin()
{
    // Qt's default, its Windows plugin, is the one.
}

bool hasWindowManager()
{
    return true;
}

QRect workArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        return screen->availableGeometry().translated(-screen->geometry().topLeft());
    // In physical pixels, counted from the primary monitor's top-left corner, which Windows puts at 0, 0.
    const QRect native(area.left, area.top, area.right - area.left, area.bottom - area.top);
    return QHighDpi::fromNativePixels(native, screen).translated(-screen->geometry().topLeft());
}

WId foregroundWindow()
{
    return reinterpret_cast<WId>(GetForegroundWindow());
}

WId activeWindowOfApplication()
{
    // Every window of the program lives on the main thread, whose active window this is.
    return reinterpret_cast<WId>(GetActiveWindow());
}

void showMaximised(QWidget *window)
{
    window->showMaximized();
}

void minimise(QWidget *window)
{
    window->showMinimized();
}

bool isMinimised(const QWidget *window)
{
    return !window->isVisible() || IsIconic(handleOf(window));
}

void unminimise(QWidget *window)
{
    // Leaving the minimised state restores what the window had before: maximised, when it was.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
}

bool moveToCurrentDesktop(QWidget *)
{
    // Windows switches to the virtual desktop of a window that is activated.
    return false;
}

void makeFloatingTab(QWidget *tab, QWidget *owner)
{
    // A tool window (WS_EX_TOOLWINDOW): no task bar button, no Alt+Tab entry. Qt puts it into the
    // always-on-top layer (HWND_TOPMOST) as it creates it, and gives a click on it MA_NOACTIVATE.
    tab->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    // Read by Qt only as the native window is created: from then on it shows with SW_SHOWNOACTIVATE.
    tab->setAttribute(Qt::WA_ShowWithoutActivating);
    const HWND handle = handleOf(tab);
    // Nothing activates it, a click included.
    SetWindowLongPtrW(handle, GWL_EXSTYLE, GetWindowLongPtrW(handle, GWL_EXSTYLE) | WS_EX_NOACTIVATE);
    // Owned by the main window, which keeps it above itself and hides it while minimised. Qt would
    // set the owner from the transient parent only as it shows the window.
    if (owner) {
        SetWindowLongPtrW(handle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(handleOf(owner)));
        tab->windowHandle()->setTransientParent(owner->windowHandle());
    }
}

void activateOnRequest(QWidget *window)
{
    window->raise();
    window->activateWindow();
}

void raiseToTop(QWidget *tab)
{
    // The owner keeps its place: without SWP_NOOWNERZORDER it would come up along with the tab.
    SetWindowPos(handleOf(tab), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool screenLocked()
{
    return false;
}

void showWithoutActivating(QWidget *window)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    if (QWindow *handle = window->windowHandle())
        handle->setProperty("_q_showWithoutActivating", true);
    if (window->isMinimized()) {
        window->showNormal();
    } else if (!window->isVisible()) {
        window->show();
    } else if (!IsWindowVisible(handleOf(window))) {
        // Hidden by Windows along with its minimised owner, which Qt does not count as hidden:
        // shown again behind Qt's back, as Qt already takes it for shown.
        ShowWindow(handleOf(window), SW_SHOWNOACTIVATE);
    }
}

}  // namespace WindowSystem
