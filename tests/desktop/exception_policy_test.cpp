// Exceptions escaping event handlers go to the installed handler, never to the user, and the loop goes on.
#include "desktop/exception_policy.h"
#include "desktop/gui_application.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Handled {
    std::vector<std::string> messages;
    ExceptionHook hook{[this](QObject *, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &error) {
            messages.push_back(error.what());
        }
    }};
};

void runLoopFor(int milliseconds)
{
    QTimer::singleShot(milliseconds, qApp, &QCoreApplication::quit);
    qApp->exec();
}

}  // namespace

TEST(ExceptionPolicy, TimerHandlerThrowsAndKeepsTicking)
{
    Handled handled;
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        throw std::runtime_error("tick " + std::to_string(ticks));
    });
    timer.start(20);
    runLoopFor(150);
    ASSERT_GE(ticks, 3);
    EXPECT_EQ(handled.messages.size(), static_cast<size_t>(ticks));
    EXPECT_EQ(handled.messages.front(), "tick 1");
}

TEST(ExceptionPolicy, SilentAbortIsNeverHandedOn)
{
    Handled handled;
    bool after = false;
    QTimer::singleShot(0, qApp, [] { throw SilentAbort(); });
    QTimer::singleShot(10, qApp, [&] { after = true; });
    runLoopFor(50);
    EXPECT_TRUE(handled.messages.empty());
    EXPECT_TRUE(after);
}

TEST(ExceptionPolicy, GuardedHandlerThrowsAndTheCallerGoesOn)
{
    Handled handled;
    bool after = false;
    guarded(nullptr, [] { throw std::logic_error("create"); });
    after = true;
    EXPECT_TRUE(after);
    EXPECT_EQ(handled.messages, std::vector<std::string>{"create"});
}

TEST(ExceptionPolicy, FailingHandlerDoesNotEndTheLoop)
{
    ExceptionHook hook([](QObject *, std::exception_ptr) { throw std::runtime_error("handler"); });
    bool after = false;
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("first"); });
    QTimer::singleShot(10, qApp, [&] { after = true; });
    runLoopFor(50);
    EXPECT_TRUE(after);
}

TEST(ExceptionPolicy, WithoutAHandlerExceptionsAreDropped)
{
    bool after = false;
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("nobody listens"); });
    QTimer::singleShot(10, qApp, [&] { after = true; });
    runLoopFor(50);
    EXPECT_TRUE(after);
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
