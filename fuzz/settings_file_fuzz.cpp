// The settings file's reader and writer, and the service-address rule, on any text.
//
// Input: the text of a settings file; its first line is also tried as an address on its own.
#include "check.h"
#include "rules/service_address.h"
#include "rules/settings_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

const std::string BuiltIn = "http://builtin.test";
const std::string Other = "https://other.test:8443";

bool containsIgnoringAsciiCase(std::string_view text, std::string_view keyword)
{
    const auto same = [](char a, char b) { return a == b || (a >= 'A' && a <= 'Z' && a - 'A' + 'a' == b); };
    return std::search(text.begin(), text.end(), keyword.begin(), keyword.end(), same) != text.end();
}

// What every accepted address is, checked apart from the rule's own steps.
void checkAccepted(std::string_view address)
{
    const std::size_t scheme = address.find("://");
    FUZZ_CHECK(scheme == 4 || scheme == 5, "an accepted address has no http or https scheme");
    const std::string_view rest = address.substr(scheme + 3);
    FUZZ_CHECK(!rest.empty() && rest.find('/') == rest.npos, "an accepted address has a path or no host");
    FUZZ_CHECK(!containsIgnoringAsciiCase(address, "evaluation") && !containsIgnoringAsciiCase(address, "qrlogin"),
               "an accepted address holds a watched keyword");
    for (const char c : address)
        FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view(".-:/[]").find(c) != std::string_view::npos,
                   "an accepted address holds a character that is not in a host");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    const std::string firstLine = text.substr(0, text.find('\n'));
    if (rules::serviceAddressProblem(firstLine).empty())
        checkAccepted(firstLine);

    const rules::Settings read = rules::parseSettings(text, "kelvora.conf", BuiltIn);
    if (read.error) {
        FUZZ_CHECK(!read.error->reason.empty() && read.error->line > 0, "an error without a reason or a line");
    } else if (read.line == 0) {
        FUZZ_CHECK(read.address == BuiltIn, "no setting, yet not the built-in address");
    } else {
        FUZZ_CHECK(rules::serviceAddressProblem(read.address).empty(), "a refused address was read");
        checkAccepted(read.address);
    }

    // Setting the address keeps a readable file readable, and reads back what was set.
    const std::string written = rules::withSetting(text, rules::ServiceAddressKey, Other);
    const rules::Settings reread = rules::parseSettings(written, "kelvora.conf", BuiltIn);
    if (!read.error)
        FUZZ_CHECK(!reread.error && reread.address == Other, "a set address does not read back");
    const std::string rewritten = rules::withSetting(written, rules::ServiceAddressKey, Other);
    FUZZ_CHECK(rewritten == written, "setting the same address twice changed the file");
    return 0;
}
