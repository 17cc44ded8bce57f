#include "desktop/x11_property_cache.h"

#include <QGuiApplication>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

#include <limits>

namespace {

constexpr uint8_t EventTypeMask = 0x7f;  // without the bit that marks a sent event
constexpr uint32_t PropertyEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

}  // namespace

X11PropertyCache *X11PropertyCache::instance()
{
    // One per application object: it ends with it, and a later one gets a cache of its own.
    static QPointer<X11PropertyCache> cache;
    if (!cache) {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return nullptr;
        cache = new X11PropertyCache(x11->connection(), qGuiApp);
    }
    return cache;
}

X11PropertyCache::X11PropertyCache(xcb_connection_t *connection, QObject *parent)
    : QObject(parent), connection_(connection),
      root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
{
    checkAtom_ = atom("_NET_SUPPORTING_WM_CHECK");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

xcb_atom_t X11PropertyCache::atom(const char *name)
{
    const QByteArray key(name);
    if (auto it = atoms_.constFind(key); it != atoms_.constEnd())
        return *it;
    const XcbReply<xcb_intern_atom_reply_t> answer(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, key.size(), key.constData()), nullptr));
    const xcb_atom_t result = answer ? answer->atom : XCB_ATOM_NONE;
    atoms_.insert(key, result);
    return result;
}

std::vector<uint32_t> X11PropertyCache::values(xcb_window_t window, xcb_atom_t property)
{
    const auto key = std::make_pair(window, property);
    if (auto it = values_.find(key); it != values_.end())
        return it->second;
    if (!watch(window, PropertyEvents))
        return read(window, property);  // gone: nothing would tell us when to read again
    return values_[key] = read(window, property);
}

xcb_window_t X11PropertyCache::windowManagerCheck()
{
    if (!checkKnown_) {
        const std::vector<uint32_t> named = values(root_, checkAtom_);
        check_ = XCB_WINDOW_NONE;
        // A window manager that has gone without tidying up leaves the root naming a dead window.
        if (!named.empty() && named[0] != XCB_WINDOW_NONE && watch(named[0], PropertyEvents)) {
            const std::vector<uint32_t> self = values(named[0], checkAtom_);
            if (!self.empty() && self[0] == named[0])
                check_ = named[0];
        }
        checkKnown_ = true;
    }
    return check_;
}

bool X11PropertyCache::watch(xcb_window_t window, uint32_t events)
{
    if (auto it = watched_.find(window); it != watched_.end() && (it->second & events) == events)
        return true;
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!attributes)
        return false;
    // Qt selects most of these on its own windows and the root already; what it does not is added
    // to its mask, never put in its place.
    const uint32_t mask = attributes->your_event_mask;
    if ((mask & events) != events) {
        const uint32_t wanted = mask | events;
        const xcb_void_cookie_t change =
            xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &wanted);
        if (XcbReply<xcb_generic_error_t>(xcb_request_check(connection_, change)))
            return false;
    }
    watched_[window] = mask | events;
    return true;
}

std::vector<uint32_t> X11PropertyCache::read(xcb_window_t window, xcb_atom_t property)
{
    constexpr uint32_t MostValues = 1024;  // a work area of four numbers for each virtual desktop
    const XcbReply<xcb_get_property_reply_t> answer(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_ATOM_ANY, 0, MostValues),
        nullptr));
    if (!answer || answer->format != 32)
        return {};
    const auto *first = static_cast<const uint32_t *>(xcb_get_property_value(answer.get()));
    return {first, first + xcb_get_property_value_length(answer.get()) / 4};
}

void X11PropertyCache::forget(xcb_window_t window)
{
    watched_.erase(window);
    const auto first = values_.lower_bound({window, 0});
    values_.erase(first, values_.upper_bound({window, std::numeric_limits<xcb_atom_t>::max()}));
    if (window == check_)
        checkKnown_ = false;
}

bool X11PropertyCache::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & EventTypeMask) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        values_.erase({change->window, change->atom});
        if (change->atom == checkAtom_)
            checkKnown_ = false;
        break;
    }
    case XCB_DESTROY_NOTIFY:
        forget(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
        break;
    }
    // Qt sees every event as well.
    return false;
}
