// Exceptions escaping event handlers go to the application's handler, never to the user, and the loop goes on.
#include "desktop/application.h"
#include "desktop/form.h"
#include "desktop/timer.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Harness {
    Harness()
    {
        Application = new TApplication();
        events = new TApplicationEvents(nullptr);
        events->OnException = [this](TObject *, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &error) {
                handled.push_back(error.what());
            }
        };
    }
    ~Harness()
    {
        delete events;
        delete Application;
        Application = nullptr;
    }
    TApplicationEvents *events;
    std::vector<std::string> handled;
};

void runLoopFor(int milliseconds)
{
    QTimer::singleShot(milliseconds, qApp, &QCoreApplication::quit);
    qApp->exec();
}

} // namespace

TEST(ExceptionPolicy, TimerHandlerThrowsAndKeepsTicking)
{
    Harness h;
    TTimer timer(nullptr);
    timer.SetInterval(20);
    int ticks = 0;
    timer.OnTimer = [&](TObject *) {
        ++ticks;
        throw std::runtime_error("tick " + std::to_string(ticks));
    };
    runLoopFor(150);
    ASSERT_GE(ticks, 3);
    EXPECT_EQ(h.handled.size(), static_cast<size_t>(ticks));
    EXPECT_EQ(h.handled.front(), "tick 1");
}

TEST(ExceptionPolicy, SilentAbortIsNeverHandedOn)
{
    Harness h;
    bool after = false;
    QTimer::singleShot(0, qApp, [] { throw EAbort(); });
    QTimer::singleShot(10, qApp, [&] { after = true; });
    runLoopFor(50);
    EXPECT_TRUE(h.handled.empty());
    EXPECT_TRUE(after);
}

TEST(ExceptionPolicy, FormCreationHandlerThrows)
{
    Harness h;
    struct Throwing : TForm {
        Throwing() { OnCreate = [](TObject *) { throw std::logic_error("create"); }; }
    };
    Throwing *form = nullptr;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(h.handled, std::vector<std::string>{"create"});
    delete form;
}

TEST(ExceptionPolicy, FailingHandlerDoesNotEndTheLoop)
{
    Harness h;
    h.events->OnException = [](TObject *, std::exception_ptr) { throw std::runtime_error("handler"); };
    bool after = false;
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("first"); });
    QTimer::singleShot(10, qApp, [&] { after = true; });
    runLoopFor(50);
    EXPECT_TRUE(after);
}

TEST(Timer, EnabledFollowsWritesAndDisabledNeverTicks)
{
    Harness h;
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetEnabled(false);
    int ticks = 0;
    timer.OnTimer = [&](TObject *) { ++ticks; };
    runLoopFor(60);
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    runLoopFor(60);
    EXPECT_GT(ticks, 0);
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
