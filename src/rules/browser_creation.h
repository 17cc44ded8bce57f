#pragma once

namespace rules {

// What the window needs of its browser component for creating the browser.
struct BrowserCreator {
    virtual ~BrowserCreator() = default;
    virtual bool CreateBrowser() = 0;      // false while the runtime is not ready, a browser exists, or closing
    virtual bool Initialized() const = 0;  // a browser has been reported created
};

// First attempt, when the window is shown. Returns whether the retry timer is to be switched on.
bool firstCreationAttempt(BrowserCreator &browser);

// One retry, when the timer fires (the caller has switched the timer off first). Returns whether to
// switch it on again. Initialized() is read only when CreateBrowser() returned false.
bool retryCreationAttempt(BrowserCreator &browser);

}  // namespace rules
