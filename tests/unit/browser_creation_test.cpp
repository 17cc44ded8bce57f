/*
 * Plays the rules for requesting a browser on a simulated clock, so thirty seconds of retries take
 * no real time. Each test owns `now`: the window moves it from tick to tick and the browser only
 * reads it, so both must be given the same variable. Showing the window makes the first attempt
 * and each timer firing a retry; the rule's answer decides whether the timer is switched on again.
 * The browser records attempts, acceptance and status reads, which the tests then compare.
 */
#include "rules/browser_creation.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr int TimerInterval = 1000;  // ms
// Far beyond any simulated time, yet small enough that adding it to an acceptance time doesn't
// overflow an int.
constexpr int Never = 1'000'000'000;

// A browser component on a simulated clock: the runtime becomes ready at `readyAt`, and an accepted
// request is reported created `creationDelay` later.
class SimulatedBrowser : public rules::BrowserCreator {
public:
    SimulatedBrowser(const int &now, int readyAt, int creationDelay)
        : now_(now), readyAt_(readyAt), creationDelay_(creationDelay) {}

    bool requestBrowser() override
    {
        // Recorded before the decision, so refused attempts count too.
        attempts.push_back(now_);
        // Once a request has been accepted, later ones are refused even though the runtime is
        // ready, so `acceptedAt` keeps the first time.
        if (now_ < readyAt_ || acceptedAt)
            return false;
        acceptedAt = now_;
        return true;
    }
    bool browserExists() const override
    {
        // Counts the tests' own calls as well, so a test must check the count before it calls this
        // itself.
        ++initializedReads;
        return acceptedAt && now_ >= *acceptedAt + creationDelay_;
    }

    std::vector<int> attempts;
    std::optional<int> acceptedAt;
    mutable int initializedReads = 0;

private:
    const int &now_;
    int readyAt_;
    int creationDelay_;
};

// The window's two handlers and its timer; the timer fires every interval while on.
class SimulatedWindow {
public:
    SimulatedWindow(int &now, rules::BrowserCreator &browser) : now_(now), browser_(browser) {}

    void show()
    {
        if (rules::firstCreationAttempt(browser_))
            switchTimerOn();
    }
    void runUntil(int end)
    {
        // A tick exactly at `end` still fires. The loop stops when the rule leaves the timer off
        // or the next tick lies beyond `end`.
        while (nextTick_ && *nextTick_ <= end) {
            now_ = *nextTick_;
            nextTick_.reset();  // the handler switches the timer off first
            ++timerFirings;
            if (rules::retryCreationAttempt(browser_))
                switchTimerOn();
        }
        now_ = end;
    }
    bool timerOn() const { return nextTick_.has_value(); }

    int timerFirings = 0;

private:
    // Replaces any pending tick, so at most one is outstanding.
    void switchTimerOn() { nextTick_ = now_ + TimerInterval; }

    int &now_;
    rules::BrowserCreator &browser_;
    std::optional<int> nextTick_;
};

}  // namespace

TEST(BrowserCreation, RuntimeReadyAtOnceRequestsAtShowWithoutTimer)
{
    int now = 0;
    SimulatedBrowser browser(now, 0, 300);
    SimulatedWindow window(now, browser);
    window.show();
    EXPECT_FALSE(window.timerOn());
    window.runUntil(10'000);
    EXPECT_EQ(browser.attempts, std::vector<int>{0});
    EXPECT_EQ(window.timerFirings, 0);
    // A request accepted at show is answer enough; whether the browser exists is not asked.
    EXPECT_EQ(browser.initializedReads, 0);
}

TEST(BrowserCreation, RuntimeReadyLaterGivesOneRequestWithinASecond)
{
    for (const int readyAt : {1, 999, 1000, 2500, 4999, 7000}) {
        SCOPED_TRACE(testing::Message() << "ready at " << readyAt << " ms");
        int now = 0;
        SimulatedBrowser browser(now, readyAt, 300);
        SimulatedWindow window(now, browser);
        window.show();
        window.runUntil(20'000);
        ASSERT_TRUE(browser.acceptedAt);
        EXPECT_GE(*browser.acceptedAt, readyAt);
        // Ready at 1 is accepted at 1000, 999 ms late, the longest wait in this list; ready at
        // 1000 is accepted in that very tick.
        EXPECT_LT(*browser.acceptedAt - readyAt, TimerInterval);
        EXPECT_EQ(browser.attempts.back(), *browser.acceptedAt);  // no attempt after the accepted one
        // Ready at 2500, for example: attempts at 0, 1000, 2000 and 3000, which is 3000 / 1000 + 1
        // = 4.
        EXPECT_FALSE(window.timerOn());
        // One attempt a second until then, counting the one at show.
        EXPECT_EQ(browser.attempts.size(), static_cast<size_t>(*browser.acceptedAt / TimerInterval + 1));
    }
}

TEST(BrowserCreation, AcceptedRequestEndsRetriesBeforeTheBrowserIsReported)
{
    int now = 0;
    SimulatedBrowser browser(now, 1500, Never);
    SimulatedWindow window(now, browser);
    window.show();
    window.runUntil(30'000);
    EXPECT_EQ(browser.acceptedAt, 2000);
    // The refusal at show reads nothing, and neither does the acceptance at 2000.
    EXPECT_EQ(browser.initializedReads, 1);  // only after the refusal at 1000
    EXPECT_FALSE(browser.browserExists());
    EXPECT_EQ(browser.attempts, (std::vector<int>{0, 1000, 2000}));
    EXPECT_FALSE(window.timerOn());
}

TEST(BrowserCreation, SecondShowingFindsTheBrowserAndStops)
{
    int now = 0;
    SimulatedBrowser browser(now, 0, 300);
    SimulatedWindow window(now, browser);
    window.show();
    window.runUntil(5000);
    ASSERT_TRUE(browser.browserExists());

    window.show();
    // The browser refuses a second request, and the first attempt doesn't ask whether one exists,
    // so the timer starts. The retry at 6000 is refused too, but then finds the browser created at
    // 300 and stops.
    EXPECT_TRUE(window.timerOn());
    window.runUntil(30'000);
    EXPECT_EQ(window.timerFirings, 1);
    EXPECT_EQ(browser.attempts, (std::vector<int>{0, 5000, 6000}));
    EXPECT_EQ(browser.acceptedAt, 0);  // still the one browser
    EXPECT_FALSE(window.timerOn());
}
