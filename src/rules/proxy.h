// How the program reaches the service: directly, unless the administrator names a proxy.
#pragma once

#include <string>
#include <string_view>

namespace rules {

struct Proxy {
    std::string server;             // "host:port" of a fixed proxy, or empty
    std::string autoConfigAddress;  // the address of a proxy auto-config (PAC) file, or empty
};

// Empty when `value` can name the fixed proxy: nothing (no proxy), or a host name, an IPv4 address or a
// bracketed IPv6 address, then ":port". Otherwise one clause saying what is wrong, as for the address.
std::string proxyServerProblem(std::string_view value);

// Empty when `value` can be the address of a PAC file: nothing (none), or an http or https address
// whose host and optional port are checked as the service's, with an optional path and query.
std::string proxyAutoConfigProblem(std::string_view value);

// The runtime's one switch for it: "--no-proxy-server", "--proxy-server=..." or "--proxy-pac-url=...".
std::string proxySwitch(const Proxy &proxy);

// For the log: "direct connections", "proxy host:port" or "proxy auto-config <address>".
std::string describe(const Proxy &proxy);

}  // namespace rules
