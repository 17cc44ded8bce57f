#pragma once

#include <string>
#include <string_view>

namespace rules {

// Empty when `address` can be the service's base address: http or https, a host name, an IPv4
// address or a bracketed IPv6 address, an optional port, nothing after that (no path, no trailing
// slash), and neither of the watched keywords in any letter case. Otherwise one clause saying what
// is wrong, for a message that names where the value came from.
std::string serviceAddressProblem(std::string_view address);

// The page the main window opens first.
std::string startPage(std::string_view serviceAddress);

}  // namespace rules
