#include "rules/load_failure.h"

#include <gtest/gtest.h>

using rules::LoadFailure;

TEST(LoadFailure, EachCodeItsKind)
{
    struct Row { int code; LoadFailure kind; const char *name; };
    const Row table[] = {
        {-105, LoadFailure::Network, "NAME_NOT_RESOLVED"},
        {-137, LoadFailure::Network, "NAME_RESOLUTION_FAILED"},
        {-102, LoadFailure::Network, "CONNECTION_REFUSED"},
        {-101, LoadFailure::Network, "CONNECTION_RESET"},
        {-100, LoadFailure::Network, "CONNECTION_CLOSED"},
        {-118, LoadFailure::Network, "CONNECTION_TIMED_OUT"},
        {-7, LoadFailure::Network, "TIMED_OUT"},
        {-109, LoadFailure::Network, "ADDRESS_UNREACHABLE"},
        {-106, LoadFailure::Network, "INTERNET_DISCONNECTED"},
        {-21, LoadFailure::Network, "NETWORK_CHANGED"},
        {-324, LoadFailure::Network, "EMPTY_RESPONSE"},
        {-3, LoadFailure::Cancelled, "ABORTED"},
        {404, LoadFailure::HttpStatus, "404"},
        {500, LoadFailure::HttpStatus, "500"},
        {503, LoadFailure::HttpStatus, "503"},
        {-2, LoadFailure::Other, "FAILED"},
        {-20, LoadFailure::Other, "BLOCKED_BY_CLIENT"},
        {-108, LoadFailure::Other, "ADDRESS_INVALID"},
        {-107, LoadFailure::Other, "SSL_PROTOCOL_ERROR"},
        {-202, LoadFailure::Other, "CERT_AUTHORITY_INVALID"},
        {-300, LoadFailure::Other, "INVALID_URL"},
        {-301, LoadFailure::Other, "DISALLOWED_URL_SCHEME"},
        {0, LoadFailure::Other, "OK"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rules::classifyLoadFailure(row.code), row.kind);
    }
}
