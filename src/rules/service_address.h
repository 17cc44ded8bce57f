#pragma once

#include <string>
#include <string_view>

namespace rules {

// Empty when `address` can be the service's base address: http or https, a host name, an IPv4
// address or a bracketed IPv6 address, an optional port, nothing after that (no path, no trailing
// slash), and neither of the watched keywords in any letter case. Otherwise one clause saying what
// is wrong, for a message that names where the value came from.
std::string serviceAddressProblem(std::string_view address);

// The address built in unless the build names the school's: it serves only the demo, and a machine
// left on it shows nothing useful. The warning says so wherever that address is in use.
inline constexpr std::string_view DemoServiceAddress = "http://classroom.kelvora.test";
inline constexpr std::string_view DemoAddressWarning = "built-in demo address: set ServiceBaseAddress";

// The page the main window opens first.
std::string startPage(std::string_view serviceAddress);

}  // namespace rules
