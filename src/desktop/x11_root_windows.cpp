/*
 * Answers whether an unmanaged window covers a monitor from a local list of the root's children,
 * kept over a private X connection. The first question makes readAll subscribe to the root's
 * events and then take a snapshot. From then on takeEvents passes each waiting event to take,
 * which edits children_; it runs both when the socket becomes readable and at the start of each
 * question. The server is asked again only about windows that pass the local tests, in isLocker,
 * which stores what it learns in the child's kind.
 */
#include "desktop/x11_root_windows.h"

#include "desktop/x11_property_cache.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint8_t EventTypeMask = 0x7f;  // without the bit that marks a sent event

}  // namespace

X11RootWindows *X11RootWindows::instance()
{
    // The application owns the object, so the QPointer turns null when the application deletes it,
    // and a later call builds a new one instead of returning a dangling pointer. A failed attempt
    // is not remembered: the next call tries again.
    static QPointer<X11RootWindows> stack;
    if (!stack) {
        if (!qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return nullptr;
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);  // the display Qt opened
        // xcb_connect returns an object even when it fails, so the error has to be asked for, and
        // that object still has to be released.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return nullptr;
        }
        stack = new X11RootWindows(connection, qGuiApp);
    }
    return stack;
}

// Takes ownership of the connection, which the destructor closes. The root is that of the first
// screen. Nothing is asked of the server yet; that waits for the first question.
X11RootWindows::X11RootWindows(xcb_connection_t *connection, QObject *parent)
    : QObject(parent), connection_(connection),
      events_(new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this)),
      root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
{
    connect(events_, &QSocketNotifier::activated, this, &X11RootWindows::takeEvents);
}

X11RootWindows::~X11RootWindows()
{
    xcb_disconnect(connection_);
}

void X11RootWindows::readAll()
{
    const char name[] = "WM_STATE";  // ICCCM: what a window manager sets on each window it manages
    // The second argument, 0, creates the atom if nobody has used the name yet, so it also fits a
    // window manager that starts later. The length leaves out the terminating zero: 8 for this
    // name.
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr));
    wmState_ = atom ? atom->atom : XCB_ATOM_NONE;
    // Events first, so that nothing that changes after the tree is read goes unseen.
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
    const xcb_query_tree_cookie_t treeAsked = xcb_query_tree(connection_, root_);
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, treeAsked, nullptr));
    // known_ is still false here, so the next question starts the reading again.
    if (!tree)
        return;
    const xcb_window_t *ids = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // All questions at once, then all answers: two round trips however many windows there are.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(connection_, ids[i]));
        geometries.push_back(xcb_get_geometry(connection_, ids[i]));
    }
    children_.clear();
    for (int i = 0; i < count; ++i) {
        const XcbReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(connection_, attributes[i], nullptr));
        // Both replies are fetched before either is tested, so that neither stays unclaimed in the
        // connection when the other is missing.
        const XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(connection_, geometries[i], nullptr));
        if (!a || !g)
            continue;  // gone meanwhile
        children_.push_back({ids[i], a->map_state != XCB_MAP_STATE_UNMAPPED, bool(a->override_redirect), g->x, g->y,
                             g->width + 2 * g->border_width, g->height + 2 * g->border_width,
                             a->_class == XCB_WINDOW_CLASS_INPUT_ONLY ? Child::InputOnly : Child::Drawn});
    }
    known_ = true;
    // What happened before the tree was read is in it already; what happened since is applied to it.
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(connection_)) {
        // An event carries the number of the last request the server had handled before it. If the
        // tree request was number 12, an event stamped 11 is skipped and one stamped 12 is
        // applied. The attributes were read later still, so an event may repeat what they say;
        // that does no harm, since events set values outright.
        if (event->full_sequence >= treeAsked.sequence)
            take(event);
        std::free(event);
    }
}

// Events that arrive before the first snapshot are freed without being applied, because the
// snapshot will contain their effect.
void X11RootWindows::takeEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
        if (known_)
            take(event);
        std::free(event);
    }
    // A closed socket stays readable, so the notifier would fire without end if left enabled. With
    // the list empty and the connection in error, later questions answer false without reading
    // again.
    if (xcb_connection_has_error(connection_)) {
        events_->setEnabled(false);  // the display has gone
        known_ = false;
        children_.clear();
    }
}

// The pointer leads into children_, so it is valid only until a child is added or removed.
X11RootWindows::Child *X11RootWindows::find(xcb_window_t id)
{
    const auto it = std::find_if(children_.begin(), children_.end(), [id](const Child &c) { return c.id == id; });
    return it == children_.end() ? nullptr : &*it;
}

void X11RootWindows::remove(xcb_window_t id)
{
    std::erase_if(children_, [id](const Child &c) { return c.id == id; });
}

// Compares outer edges, so a window larger than the monitor covers it too. For a 1920x1080 monitor
// at 0,0, a window at 1,1 of 1918x1078 counts, since its right edge, 1919, is at least 1916; one
// 1910 wide at 0,0 does not.
bool X11RootWindows::covers(const Child &child, const QRect &monitor)
{
    constexpr int Slack = 4;  // pixels at each edge
    return child.x <= monitor.x() + Slack && child.y <= monitor.y() + Slack
           && child.x + child.width >= monitor.x() + monitor.width() - Slack
           && child.y + child.height >= monitor.y() + monitor.height() - Slack;
}

bool X11RootWindows::isLocker(Child &child)
{
    // An input-only window shows nothing: mutter keeps one over the whole screen.
    if (child.kind == Child::Unknown) {
        // InputOnly and Frame are final, so such a window costs no further round trips. If the
        // window has just gone, there is no reply and it passes as Drawn, but the tree request
        // below then fails too and the answer is no.
        const XcbReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, child.id), nullptr));
        child.kind = a && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY ? Child::InputOnly : Child::Drawn;
    }
    if (child.kind != Child::Drawn)
        return false;
    // Asked again while the answer is no, since a window manager names the window it manages only
    // after it has put it into its frame.
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, child.id), nullptr));
    if (!tree)
        return false;
    const xcb_window_t *inside = xcb_query_tree_children(tree.get());
    // Each property is asked for with length 0, which returns its type but none of its data; the
    // type is none when the property is not set.
    std::vector<xcb_get_property_cookie_t> states;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        states.push_back(xcb_get_property(connection_, 0, inside[i], wmState_, XCB_ATOM_ANY, 0, 0));
    for (const xcb_get_property_cookie_t &asked : states) {
        const XcbReply<xcb_get_property_reply_t> state(xcb_get_property_reply(connection_, asked, nullptr));
        if (state && state->type != XCB_ATOM_NONE)
            child.kind = Child::Frame;  // the rest of the answers are still read, and freed
    }
    return child.kind == Child::Drawn;
}

bool X11RootWindows::coveredByUnmanagedWindow(const QRect &monitor)
{
    if (!known_ && !xcb_connection_has_error(connection_))
        readAll();
    // Waiting for a reply can move events from the socket into xcb's own queue, where the notifier
    // does not see them. Draining here keeps the answer current.
    takeEvents();
    const QWindowList own = QGuiApplication::topLevelWindows();
    // winId() would create a native window for a QWindow that has none yet, so handle() is tested
    // first.
    const auto isOwn = [&own](xcb_window_t id) {
        return std::any_of(own.cbegin(), own.cend(),
                           [id](const QWindow *w) { return w->handle() && w->winId() == id; });
    };
    // The tests that need no round trip come first, and isLocker last. It takes no events, so
    // children_ keeps its size during the loop.
    for (Child &child : children_)
        if (child.mapped && child.overrideRedirect && covers(child, monitor) && !isOwn(child.id) && isLocker(child))
            return true;
    return false;
}

void X11RootWindows::take(const xcb_generic_event_t *event)
{
    // A sent configure event arrives as 0x96 and becomes 0x16, its plain type. Errors of requests
    // without a reply come through the same queue with type 0 and match no case.
    switch (event->response_type & EventTypeMask) {
    case XCB_CREATE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_create_notify_event_t *>(event);
        // One already read with the tree is known.
        if (e->parent == root_ && !find(e->window))
            children_.push_back({e->window, false, bool(e->override_redirect), e->x, e->y,
                                 e->width + 2 * e->border_width, e->height + 2 * e->border_width});
        break;
    }
    case XCB_DESTROY_NOTIFY:
        remove(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
        break;
    case XCB_MAP_NOTIFY: {
        // The override-redirect flag may have changed since the window was created, so it is taken
        // again at each mapping.
        const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        if (Child *child = e->event == root_ ? find(e->window) : nullptr) {
            child->mapped = true;
            child->overrideRedirect = e->override_redirect;
        }
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
        if (Child *child = e->event == root_ ? find(e->window) : nullptr)
            child->mapped = false;
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // The event does not tell whether the window is mapped or what kind it is, so both are
        // carried over.
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (Child *child = e->event == root_ ? find(e->window) : nullptr)
            *child = {child->id, child->mapped, bool(e->override_redirect), e->x, e->y,
                      e->width + 2 * e->border_width, e->height + 2 * e->border_width, child->kind};
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        if (e->event != root_)
            break;
        if (e->parent != root_) {
            remove(e->window);  // taken into a window manager's frame
        } else if (!find(e->window)) {
            // Back on the root (its window manager has gone); its size is read once.
            const XcbReply<xcb_get_geometry_reply_t> g(
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, e->window), nullptr));
            // Added as unmapped: the server unmaps a mapped window before it reparents it and maps
            // it again afterwards, so a map event follows and sets the flag.
            if (g)
                children_.push_back({e->window, false, bool(e->override_redirect), e->x, e->y,
                                     g->width + 2 * g->border_width, g->height + 2 * g->border_width});
        }
        break;
    }
    }
}
