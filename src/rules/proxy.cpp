#include "rules/proxy.h"

#include "rules/service_address.h"

namespace rules {

namespace {

constexpr std::string_view ProxyServerExample = "; write host:port, such as proxy.example.edu:3128";

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool belongsInHostAndPort(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == ':' || c == '[' || c == ']';
}

// A path and query's characters (RFC 3986), quotes and '#' aside.
bool belongsInPath(char c)
{
    return belongsInHostAndPort(c) || std::string_view("/?_~!$&()*+,;=@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string proxyServerProblem(std::string_view value)
{
    if (value.empty())
        return {};
    if (value.find("://") != value.npos)
        return "begins with a scheme" + std::string(ProxyServerExample);
    if (std::string problem = characterProblem(value, belongsInHostAndPort, "a host and port"); !problem.empty())
        return problem;
    std::string problem = authorityProblem(value, true);
    if (problem == "has no port" || problem == "has no host")
        problem += ProxyServerExample;
    return problem;
}

std::string proxyAutoConfigProblem(std::string_view value)
{
    if (value.empty())
        return {};
    const std::size_t fragment = value.find('#');
    if (std::string problem = characterProblem(value.substr(0, fragment), belongsInPath, "an address");
        !problem.empty())
        return problem;
    if (fragment != value.npos)
        return "has a fragment (#...), which a PAC address does not use";
    const std::size_t scheme = schemeLength(value);
    if (scheme == 0)
        return "does not begin with http:// or https://";
    const std::string_view rest = value.substr(scheme);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
    if (authority.empty())
        return "has no host after " + std::string(value.substr(0, scheme));
    if (std::string problem = characterProblem(authority, belongsInHostAndPort, "a host"); !problem.empty())
        return problem;
    if (std::string problem = authorityProblem(authority, false); !problem.empty())
        return problem;
    for (std::size_t percent = rest.find('%'); percent != rest.npos; percent = rest.find('%', percent + 1))
        if (percent + 2 >= rest.size() || !isHexDigit(rest[percent + 1]) || !isHexDigit(rest[percent + 2]))
            return "has a '%' that two hex digits do not follow";
    return {};
}

std::string proxySwitch(const Proxy &proxy)
{
    if (!proxy.autoConfigAddress.empty())
        return "--proxy-pac-url=" + proxy.autoConfigAddress;
    if (!proxy.server.empty())
        return "--proxy-server=" + proxy.server;
    return "--no-proxy-server";
}

std::string describe(const Proxy &proxy)
{
    if (!proxy.autoConfigAddress.empty())
        return "proxy auto-config " + proxy.autoConfigAddress;
    if (!proxy.server.empty())
        return "proxy " + proxy.server;
    return "direct connections";
}

}  // namespace rules
