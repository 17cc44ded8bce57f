#include "rules/service_address.h"

#include "rules/login_state.h"

#include <algorithm>
#include <cstddef>

namespace rules {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool allOf(std::string_view text, bool (*test)(char)) { return std::all_of(text.begin(), text.end(), test); }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

// What a base address is made of: a scheme, a host and a port.
bool belongsInAddress(char c)
{
    return isLetter(c) || isDigit(c) || c == '.' || c == '-' || c == ':' || c == '/' || c == '[' || c == ']';
}

// The watcher looks at whole addresses; a base address holding one of its keywords would sign the
// user in or minimise the window on its own.
std::string keywordProblem(std::string_view address)
{
    const std::u16string wide(address.begin(), address.end());  // ASCII by now
    for (const bool signedIn : {false, true}) {
        bool state = signedIn;
        if (watchNavigation(state, wide) != NavigationOutcome::Nothing)
            return std::string("contains \"") + (signedIn ? "qrlogin" : "evaluation") +
                   "\" (in some letter case), which the program watches addresses for";
    }
    return {};
}

// A name whose last part begins with a digit is read by browsers as an IPv4 address.
std::string ipv4Problem(std::string_view host)
{
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view part = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        ++parts;
        const bool decimal = !part.empty() && part.size() <= 3 && allOf(part, isDigit) &&
                             (part.size() == 1 || part[0] != '0') && std::stoi(std::string(part)) <= 255;
        if (!decimal || parts > 4)
            return "has the host " + quoted(host) + ", which is neither a host name nor an IPv4 address";
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts == 4 ? std::string() : "has the host " + quoted(host) + ", which is not a complete IPv4 address";
}

// Hex groups separated by ':' in `side`, or -1 when it is not such a list; an empty side has none.
int hexGroups(std::string_view side)
{
    if (side.empty())
        return 0;
    int groups = 0;
    for (std::size_t start = 0;; ++groups) {
        const std::size_t colon = side.find(':', start);
        const std::string_view group = side.substr(start, colon == side.npos ? side.npos : colon - start);
        if (group.empty() || group.size() > 4 || !allOf(group, isHexDigit))
            return -1;
        if (colon == side.npos)
            return groups + 1;
        start = colon + 1;
    }
}

std::string ipv6Problem(std::string_view inside)
{
    const std::size_t gap = inside.find("::");
    bool valid;
    if (gap == inside.npos) {
        valid = hexGroups(inside) == 8;
    } else {
        const int before = hexGroups(inside.substr(0, gap));
        const int after = hexGroups(inside.substr(gap + 2));
        valid = before >= 0 && after >= 0 && before + after < 8;
    }
    return valid ? std::string() : "has " + quoted("[" + std::string(inside) + "]") + ", which is not an IPv6 address";
}

std::string hostNameProblem(std::string_view host)
{
    if (host.size() > 253)
        return "has a host name longer than 253 characters";
    const std::size_t lastDot = host.rfind('.');
    const std::string_view last = lastDot == host.npos ? host : host.substr(lastDot + 1);
    if (!last.empty() && isDigit(last[0]))
        return ipv4Problem(host);
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot == host.npos ? host.npos : dot - start);
        if (label.empty())
            return "has the host " + quoted(host) + ", which has an empty part between dots";
        if (label.size() > 63)
            return "has a part of the host longer than 63 characters";
        if (label.front() == '-' || label.back() == '-')
            return "has the host " + quoted(host) + ", a part of which begins or ends with a hyphen";
        if (label.find_first_of(":[]") != label.npos)
            return "has the host " + quoted(host) + "; write an IPv6 address in brackets";
        if (dot == host.npos)
            return {};
        start = dot + 1;
    }
}

std::string portProblem(std::string_view port)
{
    if (port.empty())
        return "has a ':' with no port after it";
    if (port.size() > 5 || !allOf(port, isDigit) || std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535)
        return "has the port " + quoted(port) + "; a port is a number from 1 to 65535";
    return {};
}

}  // namespace

std::string characterProblem(std::string_view value, bool (*belongs)(char), std::string_view where)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            return "contains a character that is not ASCII; write an international host name in its "
                   "xn-- form";
        if (c == '\n' || c == '\r')
            return "contains a line break; give the whole address on one line";
        if (byte < 0x20 || byte == 0x7F)
            return "contains a control character";
        if (c == ' ')
            return "contains a space";
        if (c == '"' || c == '\'' || c == '`')
            return "contains a quote";
        if (!belongs(c))
            return std::string("contains '") + c + "', which does not belong in " + std::string(where);
    }
    return {};
}

std::string authorityProblem(std::string_view authority, bool portRequired)
{
    // The host, then ":port".
    std::string_view port;
    bool hasPort = false;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == authority.npos)
            return "has a '[' with no ']' after it";
        if (std::string problem = ipv6Problem(authority.substr(1, close - 1)); !problem.empty())
            return problem;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return "has " + quoted(after) + " after the IPv6 address, where only a port can follow";
        hasPort = !after.empty();
        port = after.substr(hasPort ? 1 : 0);
    } else {
        std::string_view host = authority;
        const std::size_t colon = authority.find(':');
        if (colon != authority.npos && authority.find(':', colon + 1) == authority.npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            hasPort = true;
        }
        if (host.empty())
            return "has no host";
        if (std::string problem = hostNameProblem(host); !problem.empty())
            return problem;
    }
    if (!hasPort)
        return portRequired ? "has no port" : std::string();
    return portProblem(port);
}

std::size_t schemeLength(std::string_view address)
{
    return startsWithIgnoringCase(address, "https://") ? 8 : startsWithIgnoringCase(address, "http://") ? 7 : 0;
}

std::string serviceAddressProblem(std::string_view address)
{
    if (address.empty())
        return "is empty";
    if (std::string problem = characterProblem(address, belongsInAddress, "a host"); !problem.empty())
        return problem;
    const std::size_t scheme = schemeLength(address);
    if (scheme == 0)
        return "does not begin with http:// or https://";
    if (std::string problem = keywordProblem(address); !problem.empty())
        return problem;

    const std::string noHost = "has no host after " + std::string(address.substr(0, scheme));
    const std::string_view rest = address.substr(scheme);
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    if (authority.empty())
        return noHost;
    if (slash + 1 == rest.size())
        return "ends with a slash; leave it out";
    if (slash != rest.npos)
        return "has the path " + quoted(rest.substr(slash)) + "; give only the scheme and the host, with an optional port";

    const std::string problem = authorityProblem(authority, false);
    return problem == "has no host" ? noHost : problem;
}

std::string startPage(std::string_view serviceAddress)
{
    return std::string(serviceAddress) + "/uiClassRoom/qrLogin";
}

}  // namespace rules
