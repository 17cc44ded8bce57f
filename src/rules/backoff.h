// Growing waits between attempts at something that keeps failing, on an explicit clock.
#pragma once

#include <cstdint>

namespace rules {

using Milliseconds = std::int64_t;

class Backoff {
public:
    struct Policy {
        bool firstAtOnce;         // the first failure of a run is retried without waiting
        Milliseconds first;       // the first wait; each further failure of the run doubles it
        Milliseconds cap;         // no wait is longer
        Milliseconds resetAfter;  // an attempt that lasts this long before it fails starts a new run; 0: never
    };

    explicit Backoff(Policy policy) : policy_(policy) {}

    // A failure at `now`: the wait before the next attempt, which starts when that wait is over.
    Milliseconds failed(Milliseconds now);

    // The attempt has succeeded: the next failure starts a new run.
    void reset() { failures_ = 0; }

private:
    Policy policy_;
    int failures_ = 0;  // in the current run
    Milliseconds nextAttempt_ = 0;
};

// A page whose renderer ended: reloaded at once, then after 1 s, 2 s, 4 s ... 60 s while it keeps ending
// within a minute of its reload.
inline constexpr Backoff::Policy RendererReloadPolicy{true, 1000, 60000, 60000};

// An address the network did not reach: tried again after 2 s, 4 s ... 60 s until it loads.
inline constexpr Backoff::Policy NetworkRetryPolicy{false, 2000, 60000, 0};

}  // namespace rules
