// The root window's children in stacking order, each with whether it is mapped, whether it is
// override-redirect (no window manager manages it) and where it lies, read once and then kept
// current by the server's events, as a compositing manager keeps its own list: the tab monitor's
// question costs no round trip.
//
// On a connection of its own: Qt drops all but the last of the root's queued configure events,
// and each of them may restack a different window.
#pragma once

#include <QObject>
#include <QRect>

#include <xcb/xcb.h>

#include <vector>

class QSocketNotifier;

class X11WindowStack : public QObject {
public:
    // The stack of the application's X display; null when the application does not run on X11.
    static X11WindowStack *instance();
    ~X11WindowStack() override;

    // True when, above `window` (a child of the root), a window that no window manager manages
    // covers all of `monitor` (in the root's pixels), or all but a few pixels at its edges: what a
    // screen locker maps over each monitor while the screen is locked (xsecurelock leaves one pixel).
    // Such windows of the application's own do not count.
    bool coveredByUnmanagedWindow(xcb_window_t window, const QRect &monitor);

private:
    struct Child {
        xcb_window_t id = XCB_WINDOW_NONE;
        bool mapped = false;
        bool overrideRedirect = false;
        int x = 0, y = 0, width = 0, height = 0;  // with the border
        enum { Unknown, Drawn, InputOnly } kind = Unknown;  // asked only of a window that would count
    };

    X11WindowStack(xcb_connection_t *connection, QObject *parent);
    void readAll();
    void takeEvents();
    void take(const xcb_generic_event_t *event);
    std::vector<Child>::iterator position(xcb_window_t id);
    Child *find(xcb_window_t id);
    void remove(xcb_window_t id);
    void placeAbove(xcb_window_t id, xcb_window_t sibling);  // XCB_WINDOW_NONE: at the bottom
    static bool covers(const Child &child, const QRect &monitor);
    bool isDrawn(Child &child);

    xcb_connection_t *connection_;
    QSocketNotifier *events_;
    xcb_window_t root_;
    bool known_ = false;
    std::vector<Child> children_;  // bottom first
};
