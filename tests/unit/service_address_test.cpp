/*
 * Feeds single addresses to rules::serviceAddressProblem and compares the text it returns, word
 * for word, with the text the row expects. An empty result means the address is accepted, so one
 * table covers both outcomes. The second test covers rules::startPage, which builds the page to
 * open from an address. The two belong together: the rows refuse a path and a closing slash, so an
 * accepted address can have a path put straight after it.
 */
#include "rules/service_address.h"

#include <gtest/gtest.h>

#include <string>

// Every row is one address with the clause it is refused with; an empty clause accepts it.
struct AddressCase {
    std::string address;
    // A clause without a subject, because the settings tests expect the name of the setting before
    // it, as in "ServiceBaseAddress is empty". A new clause has to read on from a name in the same
    // way.
    std::string problem;
};

const AddressCase AddressCases[] = {
    {"http://classroom.kelvora.test", ""},
    {"https://review.example.edu", ""},
    {"HTTPS://Review.Example.EDU", ""},
    {"http://localhost:8080", ""},
    {"http://a", ""},
    {"https://10.0.0.1", ""},
    {"https://10.0.0.1:65535", ""},
    {"http://[::1]", ""},
    {"http://[fe80::1:2]:8443", ""},
    {"http://[2001:db8:0:0:0:0:0:1]", ""},
    {"http://xn--bcher-kva.example", ""},
    {"http://a-b.c-d.example", ""},

    {"", "is empty"},
    {"review.example.edu", "does not begin with http:// or https://"},
    {"ftp://review.example.edu", "does not begin with http:// or https://"},
    {"http:/review.example.edu", "does not begin with http:// or https://"},
    {"http://", "has no host after http://"},
    {"https://:8080", "has no host after https://"},
    {"http:///x", "has no host after http://"},
    {"http://review.example.edu/", "ends with a slash; leave it out"},
    {"http://review.example.edu/school", "has the path \"/school\"; give only the scheme and the host, with an optional port"},
    {"http://review.example.edu//", "has the path \"//\"; give only the scheme and the host, with an optional port"},
    {"http://review.example.edu/uiClassRoom/x", "has the path \"/uiClassRoom/x\"; give only the scheme and the host, with an optional port"},
    {"http://evaluation.example.edu", "contains \"evaluation\" (in some letter case), which the program watches addresses for"},
    {"http://review.EvAlUaTiOn", "contains \"evaluation\" (in some letter case), which the program watches addresses for"},
    {"http://QRLOGIN.example.edu", "contains \"qrlogin\" (in some letter case), which the program watches addresses for"},
    {"http://x.qrLogin.example.edu", "contains \"qrlogin\" (in some letter case), which the program watches addresses for"},
    {"http://review.example.edu\"", "contains a quote"},
    {"http://review.example.edu'", "contains a quote"},
    {"\"http://review.example.edu\"", "contains a quote"},
    {"ftp://review.example.edu:8a", "does not begin with http:// or https://"},
    {"http://review example.edu", "contains a space"},
    {"http://review.example.edu\t", "contains a control character"},
    {"https://review.example.edu\n:8443", "contains a line break; give the whole address on one line"},
    {"http://b\xC3\xBC" "cher.example", "contains a character that is not ASCII; write an international host name in its xn-- form"},
    {"http://user@review.example.edu", "contains '@', which does not belong in a host"},
    {"http://review.example.edu?next=1", "contains '?', which does not belong in a host"},
    {"http://review.example.edu#top", "contains '#', which does not belong in a host"},
    {"http://review_example.edu", "contains '_', which does not belong in a host"},
    {"http://review%2eexample.edu", "contains '%', which does not belong in a host"},
    {"http://review.example.edu\\", "contains '\\', which does not belong in a host"},
    {"http://review..example.edu", "has the host \"review..example.edu\", which has an empty part between dots"},
    {"http://.example.edu", "has the host \".example.edu\", which has an empty part between dots"},
    {"http://example.edu.", "has the host \"example.edu.\", which has an empty part between dots"},
    {"http://-review.example.edu", "has the host \"-review.example.edu\", a part of which begins or ends with a hyphen"},
    {"http://review-.example.edu", "has the host \"review-.example.edu\", a part of which begins or ends with a hyphen"},
    {"http://" + std::string(64, 'a') + ".edu", "has a part of the host longer than 63 characters"},
    {"http://" + std::string(63, 'a') + ".edu", ""},
    {"http://" + std::string(4 * 63 + 3, 'a').replace(63, 1, ".").replace(127, 1, ".").replace(191, 1, "."), "has a host name longer than 253 characters"},
    {"http://256.0.0.1", "has the host \"256.0.0.1\", which is neither a host name nor an IPv4 address"},
    {"http://010.0.0.1", "has the host \"010.0.0.1\", which is neither a host name nor an IPv4 address"},
    {"http://10.0.0.1.2", "has the host \"10.0.0.1.2\", which is neither a host name nor an IPv4 address"},
    {"http://10.0.1", "has the host \"10.0.1\", which is not a complete IPv4 address"},
    {"http://1234", "has the host \"1234\", which is neither a host name nor an IPv4 address"},
    {"http://example.0x7f", "has the host \"example.0x7f\", which is neither a host name nor an IPv4 address"},
    {"http://review.example.edu:", "has a ':' with no port after it"},
    {"http://review.example.edu:0", "has the port \"0\"; a port is a number from 1 to 65535"},
    {"http://review.example.edu:65536", "has the port \"65536\"; a port is a number from 1 to 65535"},
    {"http://review.example.edu:0000080", "has the port \"0000080\"; a port is a number from 1 to 65535"},
    {"http://review.example.edu:8a", "has the port \"8a\"; a port is a number from 1 to 65535"},
    {"http://review.example.edu:80:80", "has the host \"review.example.edu:80:80\"; write an IPv6 address in brackets"},
    {"http://::1", "has the host \"::1\"; write an IPv6 address in brackets"},
    {"http://[::1", "has a '[' with no ']' after it"},
    {"http://[::1]x", "has \"x\" after the IPv6 address, where only a port can follow"},
    {"http://[::1]:", "has a ':' with no port after it"},
    {"http://[1:2:3:4:5:6:7]", "has \"[1:2:3:4:5:6:7]\", which is not an IPv6 address"},
    {"http://[1::2::3]", "has \"[1::2::3]\", which is not an IPv6 address"},
    {"http://[12345::1]", "has \"[12345::1]\", which is not an IPv6 address"},
    {"http://[]", "has \"[]\", which is not an IPv6 address"},
    {"http://[review.example.edu]", "has \"[review.example.edu]\", which is not an IPv6 address"},
};

TEST(ServiceAddress, AcceptsHostsAndRefusesEverythingElseWithAReason)
{
    // EXPECT_EQ does not leave the test when a row fails, so one run lists each address whose
    // clause has changed.
    for (const AddressCase &row : AddressCases) {
        // The assertion below is the same source line for the whole table; this trace tells which
        // address failed.
        SCOPED_TRACE(row.address);
        EXPECT_EQ(rules::serviceAddressProblem(row.address), row.problem);
    }
}

TEST(ServiceAddress, StartPageIsTheLoginPageBelowTheAddress)
{
    // The address is kept as it is, port included, and the path brings its own leading slash. A
    // closing slash on the address would give two in a row.
    EXPECT_EQ(rules::startPage("https://review.example.edu:8443"), "https://review.example.edu:8443/uiClassRoom/qrLogin");
}
