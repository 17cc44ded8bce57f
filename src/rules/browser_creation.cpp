#include "rules/browser_creation.h"

namespace rules {

bool firstCreationAttempt(BrowserCreator &browser)
{
    return !browser.requestBrowser();
}

bool retryCreationAttempt(BrowserCreator &browser)
{
    // An accepted request ends the retries even before the browser is reported created; a refusal
    // because a browser already exists ends them too.
    return !browser.requestBrowser() && !browser.browserExists();
}

}  // namespace rules
