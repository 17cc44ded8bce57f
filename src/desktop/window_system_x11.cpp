// X11 side of the window-system services, spoken through xcb and the EWMH/ICCCM properties. What
// the tab monitor asks at every tick comes from X11PropertyCache, kept current by the server's
// events; only the pointer position, and without a window manager the input focus, are asked for
// each time they are needed.
#include "desktop/window_system.h"

#include "desktop/x11_property_cache.h"
#include "desktop/x11_root_windows.h"
#include "rules/tab_geometry.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <QtGui/private/qtx11extras_p.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace WindowSystem {
namespace {

constexpr uint32_t IconicState = 3;            // ICCCM WM_STATE
constexpr uint32_t OnAllDesktops = 0xFFFFFFFF;  // EWMH _NET_WM_DESKTOP
constexpr uint32_t SourceApplication = 1;       // EWMH source indication
constexpr uint32_t SourcePager = 2;             // ... for a request the user made elsewhere
constexpr xcb_window_t PointerRoot = 1;         // input focus follows the pointer

// The first value of a property, or `fallback` when it has none.
uint32_t firstValue(X11PropertyCache &x, xcb_window_t window, const char *property, uint32_t fallback)
{
    const std::vector<uint32_t> values = x.values(window, x.atom(property));
    return values.empty() ? fallback : values[0];
}

// An EWMH request about `window`, sent to the root as the window manager expects it.
void sendToWindowManager(X11PropertyCache &x, xcb_window_t window, const char *type,
                         std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = x.atom(type);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(x.connection(), 0, x.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(x.connection());
}

// Whether the running window manager keeps windows minimised: it announces the minimise action.
// A tiling one such as i3 does not, and leaves a window it is asked to iconify on the screen.
bool windowManagerMinimises(X11PropertyCache &x)
{
    const std::vector<uint32_t> supported = x.values(x.root(), x.atom("_NET_SUPPORTED"));
    return std::find(supported.begin(), supported.end(), x.atom("_NET_WM_ACTION_MINIMIZE")) != supported.end();
}

uint32_t currentDesktop(X11PropertyCache &x)
{
    // mutter on Xwayland announces none until the user first switches: until then it is the first.
    return firstValue(x, x.root(), "_NET_CURRENT_DESKTOP", 0);
}

// The child of the root that holds the input focus; without a window manager that is the client's
// own top-level window.
xcb_window_t focusedTopLevel(X11PropertyCache &x)
{
    xcb_connection_t *c = x.connection();
    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_window_t window = focus ? focus->focus : XCB_WINDOW_NONE;
    while (window != XCB_WINDOW_NONE && window != PointerRoot && window != x.root()) {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == x.root())
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

// Without a window manager to maximise it, the window is made as large as the work area, and its
// recorded state says maximised, as it would with one.
void fillWorkArea(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    window->setGeometry(workArea().translated(screen ? screen->geometry().topLeft() : QPoint()));
    window->show();
}

// Hides the window where nothing would keep it iconified. Qt forgets its active widget at
// once, but its focus window only once the server has sent the focus elsewhere and a moment has
// passed without it coming back; a window shown again within that moment would get the focus
// with Qt still counting it inactive, and the restore tab would stay over it. So both go now.
void hideInsteadOfMinimising(QWidget *window)
{
    window->hide();
    if (QGuiApplication::focusWindow() == window->windowHandle())
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
            nullptr, Qt::ActiveWindowFocusReason);
}

}  // namespace

bool displayAvailable()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    return ok;
}

void choosePlatformPlugin()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

bool hasWindowManager()
{
    X11PropertyCache *x = X11PropertyCache::instance();
    return !x || x->windowManagerCheck() != XCB_WINDOW_NONE;
}

QRect workArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect monitor = screen->handle()->geometry();  // native pixels
    std::optional<rules::Rect> announced;
    X11PropertyCache *x = X11PropertyCache::instance();
    // What a window manager announced is void once it is gone.
    if (x && hasWindowManager())
        announced = rules::announcedWorkArea(x->values(x->root(), x->atom("_NET_WORKAREA")), currentDesktop(*x));
    const rules::Rect area = rules::workAreaOnMonitor(
        {monitor.x(), monitor.y(), monitor.width(), monitor.height()}, announced);
    const QRect native(monitor.x() + area.left, monitor.y() + area.top, area.width, area.height);
    return QHighDpi::fromNativePixels(native, screen).translated(-screen->geometry().topLeft());
}

WId foregroundWindow()
{
    X11PropertyCache *x = X11PropertyCache::instance();
    if (!x)
        return 0;
    if (hasWindowManager()) {
        const std::vector<uint32_t> active = x->values(x->root(), x->atom("_NET_ACTIVE_WINDOW"));
        if (!active.empty())
            return active[0];
    }
    return focusedTopLevel(*x);
}

WId activeWindowOfApplication()
{
    return windowOf(QApplication::activeWindow());
}

void showMaximised(QWidget *window)
{
    if (hasWindowManager())
        window->showMaximized();
    else
        fillWorkArea(window);
}

void minimise(QWidget *window)
{
    X11PropertyCache *x = X11PropertyCache::instance();
    if (!x || (hasWindowManager() && windowManagerMinimises(*x)))
        window->showMinimized();
    else
        hideInsteadOfMinimising(window);  // nobody would keep an iconified window off the screen
}

bool isMinimised(const QWidget *window)
{
    if (!window->isVisible())
        return true;
    X11PropertyCache *x = X11PropertyCache::instance();
    if (!x)
        return window->isMinimized();
    return firstValue(*x, windowOf(window), "WM_STATE", 0) == IconicState;
}

void unminimise(QWidget *window)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (hasWindowManager()) {
        window->show();
    } else {
        // Unmapped and mapped again: a window manager that went away may have left it unmapped.
        hideInsteadOfMinimising(window);
        fillWorkArea(window);
    }
}

bool moveToCurrentDesktop(QWidget *window)
{
    X11PropertyCache *x = X11PropertyCache::instance();
    if (!x || !hasWindowManager())
        return false;
    const xcb_window_t id = windowOf(window);
    const uint32_t desktop = firstValue(*x, id, "_NET_WM_DESKTOP", OnAllDesktops);
    const uint32_t current = currentDesktop(*x);
    if (desktop == OnAllDesktops || desktop == current)
        return false;
    sendToWindowManager(*x, id, "_NET_WM_DESKTOP", {current, SourceApplication});
    return true;
}

void activateOnRequest(QWidget *window)
{
    const quint32 now = QX11Info::getTimestamp();
    QX11Info::setAppTime(now);
    QX11Info::setAppUserTime(now);
    window->raise();
    X11PropertyCache *x = X11PropertyCache::instance();
    if (!x || !hasWindowManager()) {
        window->activateWindow();
        return;
    }
    // The user asked for it by starting the program again, so the request says so, as a pager's
    // does: an application's own request loses to mutter's and xfwm4's focus-stealing prevention
    // now and then, even at the server's present time.
    sendToWindowManager(*x, windowOf(window), "_NET_ACTIVE_WINDOW", {SourcePager, now, XCB_WINDOW_NONE});
}

void makeFloatingTab(QWidget *tab, QWidget *)
{
    // Override-redirect: no window manager places, stacks, decorates or lists it, so it sits half
    // beyond the screen's edge, on every virtual desktop, and has no task bar or pager entry. It is
    // not tied to its owner either: Qt would hide it along with a hidden owner.
    tab->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                        | Qt::WindowStaysOnTopHint
                        // Showing the tab never takes the keyboard from the application in use.
                        | Qt::WindowDoesNotAcceptFocus);
    tab->setAttribute(Qt::WA_ShowWithoutActivating);
}

void raiseToTop(QWidget *tab)
{
    // No window manager keeps an override-redirect window above the others: the monitor's ticks do.
    tab->raise();
}

bool screenLocked()
{
    // The tab's place is on the primary monitor; a locker covers each monitor.
    X11RootWindows *windows = X11RootWindows::instance();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return windows && screen && windows->coveredByUnmanagedWindow(screen->handle()->geometry());
}

void showWithoutActivating(QWidget *window)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
}

}  // namespace WindowSystem
