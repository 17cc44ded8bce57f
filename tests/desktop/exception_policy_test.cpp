// Exceptions escaping event handlers are dropped, never shown to the user, and the loop goes on.
#include "desktop/exception_policy.h"
#include "desktop/gui_application.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void runLoopFor(int milliseconds)
{
    QTimer::singleShot(milliseconds, qApp, &QCoreApplication::quit);
    qApp->exec();
}

}  // namespace

TEST(ExceptionPolicy, TimerHandlerThrowsAndKeepsTicking)
{
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        throw std::runtime_error("tick");
    });
    timer.start(20);
    runLoopFor(150);
    EXPECT_GE(ticks, 3);
}

TEST(ExceptionPolicy, ThrownExceptionsOfAnyKindAreDroppedAndTheLoopGoesOn)
{
    bool after = false;
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("nobody listens"); });
    QTimer::singleShot(0, qApp, [] { throw 42; });
    QTimer::singleShot(10, qApp, [&] { after = true; });
    runLoopFor(50);
    EXPECT_TRUE(after);
}

TEST(ExceptionPolicy, GuardedHandlerThrowsAndTheCallerGoesOn)
{
    int ran = 0;
    EXPECT_NO_THROW(guarded(nullptr, [&] {
        ++ran;
        throw std::logic_error("create");
    }));
    EXPECT_EQ(ran, 1);
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
