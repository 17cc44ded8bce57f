#include "rules/proxy.h"

#include <gtest/gtest.h>

#include <string>

TEST(Proxy, FixedProxyIsHostAndPort)
{
    const std::string example = "; write host:port, such as proxy.example.edu:3128";
    const struct {
        std::string value, problem;
    } table[] = {
        {"", ""},
        {"proxy.example.edu:3128", ""},
        {"10.0.0.1:8080", ""},
        {"[fd00::1]:3128", ""},
        {"proxy:1", ""},
        {"proxy.example.edu", "has no port" + example},
        {":3128", "has no host" + example},
        {"http://proxy.example.edu:3128", "begins with a scheme" + example},
        {"proxy.example.edu:3128/", "contains '/', which does not belong in a host and port"},
        {"user@proxy.example.edu:3128", "contains '@', which does not belong in a host and port"},
        {"proxy.example.edu:", "has a ':' with no port after it"},
        {"proxy.example.edu:99999", "has the port \"99999\"; a port is a number from 1 to 65535"},
        {"proxy..edu:3128", "has the host \"proxy..edu\", which has an empty part between dots"},
        {"10.0.0:3128", "has the host \"10.0.0\", which is not a complete IPv4 address"},
        {"fd00::1:3128", "has the host \"fd00::1:3128\"; write an IPv6 address in brackets"},
        {"proxy example:3128", "contains a space"},
        {"\"proxy:3128\"", "contains a quote"},
    };
    for (const auto &row : table)
        EXPECT_EQ(rules::proxyServerProblem(row.value), row.problem) << row.value;
}

TEST(Proxy, AutoConfigAddressIsAnHttpAddressWithAPath)
{
    const struct {
        std::string value, problem;
    } table[] = {
        {"", ""},
        {"http://wpad.example.edu/wpad.dat", ""},
        {"https://config.example.edu:8443/proxy/school.pac?site=north&v=2", ""},
        {"http://10.0.0.5", ""},
        {"HTTP://[fd00::5]/p%41c.pac", ""},
        {"wpad.example.edu/wpad.dat", "does not begin with http:// or https://"},
        {"file:///etc/proxy.pac", "does not begin with http:// or https://"},
        {"http:///wpad.dat", "has no host after http://"},
        {"http://wpad.example.edu:0/wpad.dat", "has the port \"0\"; a port is a number from 1 to 65535"},
        {"http://wpad_x.example.edu/wpad.dat", "contains '_', which does not belong in a host"},
        {"http://wpad.example.edu/wpad.dat#top", "has a fragment (#...), which a PAC address does not use"},
        {"http://wpad.example.edu/my proxy.pac", "contains a space"},
        {"http://wpad.example.edu/'a'.pac", "contains a quote"},
        {"http://wpad.example.edu/a%4.pac", "has a '%' that two hex digits do not follow"},
        {"http://wpad.example.edu/a\\b.pac", "contains '\\', which does not belong in an address"},
        {"http://wpad.example.edu/\xE4.pac",
         "contains a character that is not ASCII; write an international host name in its xn-- form"},
    };
    for (const auto &row : table)
        EXPECT_EQ(rules::proxyAutoConfigProblem(row.value), row.problem) << row.value;
}
