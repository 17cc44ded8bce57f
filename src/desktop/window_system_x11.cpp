// X11 side of the window-system services, spoken through xcb and the EWMH/ICCCM properties.
#include "desktop/window_system.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace WindowSystem {
namespace {

constexpr uint32_t IconicState = 3;        // ICCCM WM_STATE
constexpr uint32_t NetWmStateAdd = 1;      // EWMH _NET_WM_STATE action
constexpr uint32_t SourceApplication = 1;  // EWMH source indication

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    static QHash<QByteArray, xcb_atom_t> cache;
    const QByteArray key(name);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, key.size(), key.constData()), nullptr), &std::free);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    cache.insert(key, result);
    return result;
}

// The first 32-bit value of a window property, or `fallback` when there is none.
uint32_t cardinalProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, uint32_t fallback)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return fallback;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

void sendNetWmState(xcb_connection_t *c, xcb_window_t window, const char *first, const char *second)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "_NET_WM_STATE");
    event.data.data32[0] = NetWmStateAdd;
    event.data.data32[1] = atom(c, first);
    event.data.data32[2] = second ? atom(c, second) : XCB_ATOM_NONE;
    event.data.data32[3] = SourceApplication;
    xcb_send_event(c, 0, rootWindow(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

} // namespace

bool displayAvailable()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    return ok;
}

bool isIconic(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    return cardinalProperty(c, window, atom(c, "WM_STATE"), 0) == IconicState;
}

WId activeWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    return cardinalProperty(c, rootWindow(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_WINDOW_NONE);
}

void raiseAbove(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    // Something may have taken the window out of the above layer; ask for it again, then restack.
    if (window->isVisible())
        sendNetWmState(c, windowOf(window), "_NET_WM_STATE_ABOVE", nullptr);
    window->raise();
    xcb_flush(c);
}

void skipTaskbarAndPager(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const xcb_window_t id = windowOf(window);
    if (window->isVisible()) {
        sendNetWmState(c, id, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER");
    } else {
        // Before the first map the client owns _NET_WM_STATE; Qt adds its own states to it when mapping.
        const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
    }
    xcb_flush(c);
}

}  // namespace WindowSystem
