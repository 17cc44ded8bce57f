#include "rules/backoff.h"

#include <algorithm>

namespace rules {

Milliseconds Backoff::failed(Milliseconds now)
{
    if (failures_ > 0 && policy_.resetAfter > 0 && now - nextAttempt_ >= policy_.resetAfter)
        failures_ = 0;
    const int doublings = policy_.firstAtOnce ? failures_ - 1 : failures_;
    Milliseconds wait = 0;
    if (doublings >= 0) {
        wait = policy_.first;
        for (int i = 0; i < doublings && wait < policy_.cap; ++i)
            wait *= 2;
        wait = std::min(wait, policy_.cap);
    }
    ++failures_;
    nextAttempt_ = now + wait;
    return wait;
}

}  // namespace rules
