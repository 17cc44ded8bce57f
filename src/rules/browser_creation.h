#pragma once

namespace rules {

// What the window needs of its browser for creating it.
struct BrowserCreator {
    virtual ~BrowserCreator() = default;
    // Asks for the browser; false, with nothing done, while the runtime is not ready or a browser exists.
    virtual bool requestBrowser() = 0;
    // The runtime has reported the browser created.
    virtual bool browserExists() const = 0;
};

// First attempt, when the window is shown. Returns whether the retry timer is to be switched on.
bool firstCreationAttempt(BrowserCreator &browser);

// One retry, when the timer fires (the caller has switched the timer off first). Returns whether to
// switch it on again. browserExists() is read only when requestBrowser() returned false.
bool retryCreationAttempt(BrowserCreator &browser);

}  // namespace rules
