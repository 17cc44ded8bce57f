#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rules {

// Empty when `address` can be the service's base address: http or https, a host name, an IPv4
// address or a bracketed IPv6 address, an optional port, nothing after that (no path, no trailing
// slash), and neither of the watched keywords in any letter case. Otherwise one clause saying what
// is wrong, for a message that names where the value came from.
std::string serviceAddressProblem(std::string_view address);

// The parts of that check the settings' other addresses share.
// The first character of `value` that may not be in it, as a clause: not ASCII, a control character, a
// space, a quote, or one that `belongs` refuses ("..., which does not belong in <where>").
std::string characterProblem(std::string_view value, bool (*belongs)(char), std::string_view where);
// `authority` (not empty) as host and port: a host name, an IPv4 address or a bracketed IPv6 address, then
// ":port" (1 to 65535), which may be left out unless `portRequired` ("has no port").
std::string authorityProblem(std::string_view authority, bool portRequired);
// The length of a leading "http://" or "https://" in any letter case, or 0.
std::size_t schemeLength(std::string_view address);

// The address built in unless the build names the school's: it serves only the demo, and a machine
// left on it shows nothing useful. The warning says so wherever that address is in use.
inline constexpr std::string_view DemoServiceAddress = "http://classroom.kelvora.test";
inline constexpr std::string_view DemoAddressWarning = "built-in demo address: set ServiceBaseAddress";

// The page the main window opens first.
std::string startPage(std::string_view serviceAddress);

}  // namespace rules
