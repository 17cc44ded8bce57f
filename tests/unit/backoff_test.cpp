#include "rules/backoff.h"

#include <gtest/gtest.h>

#include <vector>

using rules::Backoff;
using rules::Milliseconds;

namespace {

// Fails `count` times, each failure `upFor` ms after the attempt the previous wait led to.
std::vector<Milliseconds> waitsWhenFailing(Backoff &backoff, int count, Milliseconds upFor, Milliseconds start = 0)
{
    std::vector<Milliseconds> waits;
    Milliseconds now = start;
    for (int i = 0; i < count; ++i) {
        const Milliseconds wait = backoff.failed(now);
        waits.push_back(wait);
        now += wait + upFor;
    }
    return waits;
}

}  // namespace

TEST(Backoff, RendererReloadAtOnceThenDoublingFromOneSecondToAMinute)
{
    Backoff backoff(rules::RendererReloadPolicy);
    const std::vector<Milliseconds> expected{0, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
    EXPECT_EQ(waitsWhenFailing(backoff, 10, 5000), expected);
}

TEST(Backoff, RendererPageUpForAMinuteStartsAgainAtOnce)
{
    Backoff backoff(rules::RendererReloadPolicy);
    EXPECT_EQ(waitsWhenFailing(backoff, 3, 1000), (std::vector<Milliseconds>{0, 1000, 2000}));
    // Reloads at 0, 2000 and 5000; the next wait ends at 64999 + 4000.
    EXPECT_EQ(backoff.failed(5000 + 59999), 4000);  // just short of a minute: still growing
    EXPECT_EQ(backoff.failed(5000 + 59999 + 4000 + 60000), 0);
    EXPECT_EQ(backoff.failed(5000 + 59999 + 4000 + 60000 + 10), 1000);
}

TEST(Backoff, RendererEndingDuringItsMinuteNeverResetsEvenAtTheCap)
{
    Backoff backoff(rules::RendererReloadPolicy);
    const std::vector<Milliseconds> waits = waitsWhenFailing(backoff, 12, 59999);
    EXPECT_EQ(waits.back(), 60000);
}

TEST(Backoff, NetworkRetryAfterTwoSecondsDoublingToAMinuteUntilALoadSucceeds)
{
    Backoff backoff(rules::NetworkRetryPolicy);
    const std::vector<Milliseconds> expected{2000, 4000, 8000, 16000, 32000, 60000, 60000};
    // Failures come quickly or late: without a reset only success starts over.
    EXPECT_EQ(waitsWhenFailing(backoff, 7, 120000), expected);
    backoff.reset();
    EXPECT_EQ(waitsWhenFailing(backoff, 2, 10, 10'000'000), (std::vector<Milliseconds>{2000, 4000}));
}

TEST(Backoff, ResetMakesTheRendererReloadImmediateAgain)
{
    Backoff backoff(rules::RendererReloadPolicy);
    waitsWhenFailing(backoff, 4, 100);
    backoff.reset();
    EXPECT_EQ(backoff.failed(20000), 0);
}
