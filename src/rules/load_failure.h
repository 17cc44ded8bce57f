// What kind of failure ended a page load, from the runtime's error code.
#pragma once

namespace rules {

enum class LoadFailure {
    Network,     // the service was not reached, or the connection to it broke: worth trying again
    HttpStatus,  // the service answered, with an error status
    Cancelled,   // the user or the page stopped the load, or another navigation replaced it
    Other,       // anything else (certificate, content, unsafe address ...): trying again would not help
};

// `code` as the runtime reports a failed load: a Chromium net error (negative), or an HTTP status (positive).
LoadFailure classifyLoadFailure(int code);

}  // namespace rules
