// The root window's children (top-level windows, and window managers' frames), each with whether
// it is mapped, whether it is override-redirect (no window manager manages it) and where it lies,
// read once and then kept current by the server's events: the tab monitor's question costs no
// round trip.
//
// On a connection of its own: Qt drops all but the last of the root's queued configure events,
// and each of them may be another window's.
#pragma once

#include <QObject>
#include <QRect>

#include <xcb/xcb.h>

#include <vector>

class QSocketNotifier;

class X11RootWindows : public QObject {
public:
    // The windows of the application's X display; null when the application does not run on X11.
    static X11RootWindows *instance();
    ~X11RootWindows() override;

    // True while a mapped window that no window manager manages, that shows something (input only
    // windows do not) and that holds no managed window (i3 makes its frames override-redirect),
    // covers all of `monitor` (in the root's pixels), or all but a few pixels at its edges: what a
    // screen locker maps over each monitor while the screen is locked (xsecurelock leaves one
    // pixel). None of the desktops here keeps such a window; the application's own do not count.
    // Wherever it lies in the stacking order: a locker that maps itself just as the tab is raised
    // may end up below the tab.
    bool coveredByUnmanagedWindow(const QRect &monitor);

private:
    struct Child {
        xcb_window_t id = XCB_WINDOW_NONE;
        bool mapped = false;
        bool overrideRedirect = false;
        int x = 0, y = 0, width = 0, height = 0;  // with the border
        // Asked only of a window that would count. A frame is a window manager's own, holding a
        // window it manages: i3 makes its frames override-redirect.
        enum { Unknown, Drawn, InputOnly, Frame } kind = Unknown;
    };

    X11RootWindows(xcb_connection_t *connection, QObject *parent);
    void readAll();
    void takeEvents();
    void take(const xcb_generic_event_t *event);
    Child *find(xcb_window_t id);
    void remove(xcb_window_t id);
    static bool covers(const Child &child, const QRect &monitor);
    bool isLocker(Child &child);

    xcb_connection_t *connection_;
    QSocketNotifier *events_;
    xcb_window_t root_;
    xcb_atom_t wmState_ = XCB_ATOM_NONE;
    bool known_ = false;
    std::vector<Child> children_;
};
