// The X11 window system against a real X server with no window manager (run under xvfb-run): a
// second client plays the window manager and the other applications, and what it changes reaches
// the program through the server's events.
#include "desktop/window_system.h"
#include "desktop/x11_property_cache.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

namespace {

// Another client of the same display.
class OtherClient {
public:
    OtherClient()
        : c_(xcb_connect(nullptr, nullptr)), root_(xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root)
    {
    }
    ~OtherClient() { xcb_disconnect(c_); }

    xcb_window_t root() const { return root_; }

    xcb_window_t createWindow(xcb_window_t parent = XCB_WINDOW_NONE)
    {
        const xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, parent ? parent : root_, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    }

    // A child of the root at `at`, unmapped; override-redirect unless `managed`, as one no window
    // manager would manage.
    xcb_window_t createTopLevel(const QRect &at, uint16_t windowClass = XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                bool managed = false)
    {
        const xcb_window_t window = xcb_generate_id(c_);
        const uint32_t overrideRedirect = managed ? 0 : 1;
        xcb_create_window(c_, windowClass == XCB_WINDOW_CLASS_INPUT_ONLY ? 0 : XCB_COPY_FROM_PARENT, window, root_,
                          at.x(), at.y(), at.width(), at.height(), 0, windowClass, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        sync();
        return window;
    }

    void map(xcb_window_t window)
    {
        xcb_map_window(c_, window);
        sync();
    }

    void unmap(xcb_window_t window)
    {
        xcb_unmap_window(c_, window);
        sync();
    }

    void set(xcb_window_t window, const char *property, std::vector<uint32_t> values)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_CARDINAL, 32,
                            values.size(), values.data());
        sync();
    }

    void remove(xcb_window_t window, const char *property)
    {
        xcb_delete_property(c_, window, atom(property));
        sync();
    }

    // A window manager announcing itself, as EWMH has it: a window naming itself, named by the root.
    xcb_window_t announceWindowManager()
    {
        const xcb_window_t check = createWindow();
        set(check, "_NET_SUPPORTING_WM_CHECK", {check});
        set(root_, "_NET_SUPPORTING_WM_CHECK", {check});
        return check;
    }

    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(c_, window);
        sync();
    }

    void focus(xcb_window_t window)
    {
        xcb_map_window(c_, window);
        sync();
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, strlen(name), name), nullptr);
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }

    // Returns once the server has carried out every request sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t *c_;
    xcb_window_t root_;
};

// Lets the program's event loop take in the server's events until `done` holds, for five seconds
// at most (QTest::qWaitFor's default).
bool eventually(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done);
}

// Requests the program's connection has sent so far.
unsigned int requestsSent()
{
    xcb_connection_t *c = X11PropertyCache::instance()->connection();
    const unsigned int sequence = xcb_get_input_focus(c).sequence;  // one itself, which callers count
    xcb_discard_reply(c, sequence);
    return sequence;
}

class X11WindowSystem : public testing::Test {
protected:
    void TearDown() override
    {
        other.remove(other.root(), "_NET_SUPPORTING_WM_CHECK");
        other.remove(other.root(), "_NET_ACTIVE_WINDOW");
        other.remove(other.root(), "_NET_WORKAREA");
        eventually([] { return !WindowSystem::hasWindowManager(); });
    }

    OtherClient other;
};

TEST_F(X11WindowSystem, WindowManagerIsTheOneWhoseCheckWindowLives)
{
    EXPECT_FALSE(WindowSystem::hasWindowManager());
    const xcb_window_t first = other.announceWindowManager();
    EXPECT_TRUE(eventually([] { return WindowSystem::hasWindowManager(); }));
    // Gone without tidying up, as a crashed window manager goes: the root still names its window.
    other.destroy(first);
    EXPECT_TRUE(eventually([] { return !WindowSystem::hasWindowManager(); }));
    other.announceWindowManager();  // a new one takes over
    EXPECT_TRUE(eventually([] { return WindowSystem::hasWindowManager(); }));
    // A window that does not name itself is no proof of a running window manager.
    other.set(other.root(), "_NET_SUPPORTING_WM_CHECK", {other.createWindow()});
    EXPECT_TRUE(eventually([] { return !WindowSystem::hasWindowManager(); }));
}

TEST_F(X11WindowSystem, ChangesArriveThroughEventsAndUnchangedValuesCostNoRequest)
{
    other.announceWindowManager();
    const xcb_window_t a = other.createWindow();
    const xcb_window_t b = other.createWindow();
    other.set(other.root(), "_NET_ACTIVE_WINDOW", {a});
    EXPECT_TRUE(eventually([&] { return WindowSystem::foregroundWindow() == a; }));
    other.set(other.root(), "_NET_ACTIVE_WINDOW", {b});
    EXPECT_TRUE(eventually([&] { return WindowSystem::foregroundWindow() == b; }));

    // Read once; asked again and again, as by the ticks, they cost no request while nothing changes.
    const auto tick = [] {
        return std::make_tuple(WindowSystem::foregroundWindow(), WindowSystem::hasWindowManager(),
                               WindowSystem::workArea());
    };
    const auto first = tick();
    const unsigned int before = requestsSent();
    for (int again = 0; again < 10; ++again)
        EXPECT_EQ(tick(), first);
    EXPECT_EQ(requestsSent() - before, 1u);  // only the count's own
}

TEST_F(X11WindowSystem, WithoutWindowManagerTheForegroundWindowHoldsTheFocus)
{
    const xcb_window_t application = other.createWindow();
    const xcb_window_t field = other.createWindow(application);
    other.focus(application);
    other.focus(field);
    // The top-level window, not the field inside it that has the keyboard.
    EXPECT_EQ(WindowSystem::foregroundWindow(), application);
    // What a window manager that has gone left behind counts for nothing.
    other.set(other.root(), "_NET_ACTIVE_WINDOW", {other.createWindow()});
    EXPECT_EQ(WindowSystem::foregroundWindow(), application);
}

TEST_F(X11WindowSystem, WorkAreaIsTheMonitorsPartOfTheAnnouncedOne)
{
    const QRect monitor(0, 0, 1920, 1080);  // as xvfb-run is told to make the screen
    EXPECT_EQ(WindowSystem::workArea(), monitor);
    const xcb_window_t check = other.announceWindowManager();
    // Two virtual desktops, the second one current, its panel on the left.
    other.set(other.root(), "_NET_WORKAREA", {0, 0, 1920, 1040, 60, 0, 1860, 1080});
    other.set(other.root(), "_NET_CURRENT_DESKTOP", {1});
    EXPECT_TRUE(eventually([] { return WindowSystem::workArea() == QRect(60, 0, 1860, 1080); }));
    other.set(other.root(), "_NET_CURRENT_DESKTOP", {0});
    EXPECT_TRUE(eventually([] { return WindowSystem::workArea() == QRect(0, 0, 1920, 1040); }));
    // A window manager's announcement is void once it has gone.
    other.destroy(check);
    EXPECT_TRUE(eventually([&] { return WindowSystem::workArea() == monitor; }));
    other.remove(other.root(), "_NET_CURRENT_DESKTOP");
}

TEST_F(X11WindowSystem, ScreenLockerIsAnUnmanagedWindowOverTheMonitor)
{
    const QRect screen(0, 0, 1920, 1080);
    const auto locked = [&](bool expected) {
        return eventually([&] { return WindowSystem::screenLocked() == expected; });
    };
    // Made before the program first asks, so that it is found in the tree rather than by its event.
    const xcb_window_t early = other.createTopLevel(screen);
    EXPECT_FALSE(WindowSystem::screenLocked());
    other.map(early);
    EXPECT_TRUE(locked(true));
    // Asked at every tick, it costs no request while nothing changes.
    const unsigned int before = requestsSent();
    for (int again = 0; again < 10; ++again)
        EXPECT_TRUE(WindowSystem::screenLocked());
    EXPECT_EQ(requestsSent() - before, 1u);
    other.unmap(early);
    EXPECT_TRUE(locked(false));
    other.map(early);
    EXPECT_TRUE(locked(true));
    // Wherever it lies: a tab raised just as the locker maps itself may end up above it.
    QWidget tab;
    WindowSystem::makeFloatingTab(&tab, nullptr);
    tab.resize(64, 64);
    WindowSystem::showWithoutActivating(&tab);
    WindowSystem::raiseToTop(&tab);
    ASSERT_TRUE(eventually([&] { return tab.isVisible(); }));
    QTest::qWait(100);
    EXPECT_TRUE(WindowSystem::screenLocked());
    other.destroy(early);
    EXPECT_TRUE(locked(false));

    struct Row { const char *what; QRect at; uint16_t windowClass; bool managed; bool locks; };
    const std::vector<Row> table = {
        {"the whole screen", screen, XCB_WINDOW_CLASS_INPUT_OUTPUT, false, true},
        {"all but a pixel at each edge, as xsecurelock's", QRect(1, 1, 1918, 1078), XCB_WINDOW_CLASS_INPUT_OUTPUT,
         false, true},
        {"half of the screen", QRect(960, 0, 960, 1080), XCB_WINDOW_CLASS_INPUT_OUTPUT, false, false},
        {"input only, as mutter's", screen, XCB_WINDOW_CLASS_INPUT_ONLY, false, false},
        {"one a window manager would manage", screen, XCB_WINDOW_CLASS_INPUT_OUTPUT, true, false},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        // Made after the first question, so that it is known by its events.
        const xcb_window_t window = other.createTopLevel(row.at, row.windowClass, row.managed);
        other.map(window);
        EXPECT_TRUE(locked(row.locks));
        if (!row.locks) {
            QTest::qWait(100);
            EXPECT_FALSE(WindowSystem::screenLocked());
        }
        other.destroy(window);
        EXPECT_TRUE(locked(false));
    }

    // Nor does a window manager's frame around a window it manages, which i3 makes override-redirect.
    const xcb_window_t frame = other.createTopLevel(screen);
    const xcb_window_t managed = other.createWindow(frame);
    other.set(managed, "WM_STATE", {1, 0});
    other.map(managed);
    other.map(frame);
    QTest::qWait(100);
    EXPECT_FALSE(WindowSystem::screenLocked());
    other.destroy(frame);

    // Nor do the program's own windows.
    QWidget own;
    own.setWindowFlags(Qt::Window | Qt::X11BypassWindowManagerHint);
    own.setGeometry(screen);
    own.show();
    ASSERT_TRUE(eventually([&] { return own.isVisible(); }));
    QTest::qWait(100);
    EXPECT_FALSE(WindowSystem::screenLocked());
}

}  // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (!X11PropertyCache::instance()) {
        fprintf(stderr, "no X11 connection: run under xvfb-run\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
