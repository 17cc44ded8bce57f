#include "rules/load_failure.h"

#include <algorithm>
#include <array>

namespace rules {

namespace {

constexpr int Aborted = -3;

// Chromium's net errors that mean the network, not the service's answer, failed.
constexpr std::array NetworkErrors{
    -7,    // TIMED_OUT
    -15,   // SOCKET_NOT_CONNECTED
    -21,   // NETWORK_CHANGED
    -100,  // CONNECTION_CLOSED
    -101,  // CONNECTION_RESET
    -102,  // CONNECTION_REFUSED
    -103,  // CONNECTION_ABORTED
    -104,  // CONNECTION_FAILED
    -105,  // NAME_NOT_RESOLVED
    -106,  // INTERNET_DISCONNECTED
    -109,  // ADDRESS_UNREACHABLE
    -118,  // CONNECTION_TIMED_OUT
    -137,  // NAME_RESOLUTION_FAILED
    -324,  // EMPTY_RESPONSE: the service went away before it answered
};

}  // namespace

LoadFailure classifyLoadFailure(int code)
{
    if (code > 0)
        return LoadFailure::HttpStatus;
    if (code == Aborted)
        return LoadFailure::Cancelled;
    if (std::find(NetworkErrors.begin(), NetworkErrors.end(), code) != NetworkErrors.end())
        return LoadFailure::Network;
    return LoadFailure::Other;
}

}  // namespace rules
