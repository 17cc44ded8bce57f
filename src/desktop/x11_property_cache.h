// Window properties of the X server, read once and then kept current by the server's events, so
// that the tab monitor's twice-a-second questions cost no round trip while nothing changes.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// A reply (or an error) of the X server, which xcb hands over for the caller to free().
struct XcbFree {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

class X11PropertyCache : public QObject, public QAbstractNativeEventFilter {
public:
    // The cache of the application's X connection; null when the application does not run on X11.
    static X11PropertyCache *instance();

    xcb_connection_t *connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const char *name);

    // The 32-bit values of `property` on `window`; empty when it is unset or the window is gone.
    // Only for the root and the application's own windows: for those the server reports every
    // change, so a value once read stays valid until an event says otherwise.
    std::vector<uint32_t> values(xcb_window_t window, xcb_atom_t property);

    // The window that a running window manager names in _NET_SUPPORTING_WM_CHECK, and that names
    // itself there in turn; 0 when there is none, or when the one named is gone.
    xcb_window_t windowManagerCheck();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11PropertyCache(xcb_connection_t *connection, QObject *parent);
    bool watch(xcb_window_t window, uint32_t events);
    std::vector<uint32_t> read(xcb_window_t window, xcb_atom_t property);
    void forget(xcb_window_t window);

    xcb_connection_t *connection_;
    xcb_window_t root_;
    xcb_atom_t checkAtom_;
    QHash<QByteArray, xcb_atom_t> atoms_;
    std::map<std::pair<xcb_window_t, xcb_atom_t>, std::vector<uint32_t>> values_;
    std::map<xcb_window_t, uint32_t> watched_;  // the events selected on each
    bool checkKnown_ = false;
    xcb_window_t check_ = XCB_WINDOW_NONE;
};
