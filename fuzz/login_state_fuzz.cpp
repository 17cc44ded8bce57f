// The login-state watcher over a run of navigations, checked against a keyword search of its own.
//
// Input: addresses separated by '\n'. Each byte is one UTF-16 unit, except 0xFF, which makes the
// next two bytes (little-endian) one unit: seeds and dictionary stay plain text, and any unit,
// surrogates and look-alike capitals included, can still occur.
#include "check.h"
#include "rules/login_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using rules::NavigationOutcome;

namespace {

std::vector<std::u16string> addresses(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::u16string> found(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            found.emplace_back();
        } else if (data[i] == 0xFF && i + 2 < size) {
            found.back() += static_cast<char16_t>(data[i + 1] | data[i + 2] << 8);
            i += 2;
        } else {
            found.back() += static_cast<char16_t>(data[i]);
        }
    }
    return found;
}

// `keyword` is in capitals; only its ASCII small letter may stand in for a capital.
bool containsIgnoringAsciiCase(std::u16string_view address, std::u16string_view keyword)
{
    const auto sameLetter = [](char16_t unit, char16_t capital) {
        return unit == capital || unit == capital + (u'a' - u'A');
    };
    return std::search(address.begin(), address.end(), keyword.begin(), keyword.end(), sameLetter)
        != address.end();
}

void checkAsciiUpper(std::u16string_view address)
{
    const std::u16string upper = rules::asciiUpper(address);
    FUZZ_CHECK(upper.size() == address.size(), "asciiUpper changed the length");
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char16_t unit = address[i];
        const bool small = unit >= u'a' && unit <= u'z';
        FUZZ_CHECK(upper[i] == (small ? unit - u'a' + u'A' : unit),
                   "asciiUpper changed something other than a-z, or a-z wrongly");
    }
}

void checkNavigation(bool &signedIn, std::u16string_view address)
{
    const bool before = signedIn;
    const NavigationOutcome outcome = rules::watchNavigation(signedIn, address);
    if (!before) {
        FUZZ_CHECK(signedIn == containsIgnoringAsciiCase(address, u"EVALUATION"),
                   "the flag turned true other than exactly for an EVALUATION address");
        FUZZ_CHECK(outcome == (signedIn ? NavigationOutcome::SignedIn : NavigationOutcome::Nothing),
                   "signed out, the outcome is not the flag's change (never Minimise)");
    } else {
        FUZZ_CHECK(signedIn, "the flag went back to false");
        FUZZ_CHECK(outcome == (containsIgnoringAsciiCase(address, u"QRLOGIN")
                                   ? NavigationOutcome::Minimise
                                   : NavigationOutcome::Nothing),
                   "signed in, Minimise is not exactly for a QRLOGIN address");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    bool signedIn = false;  // carried through the run, as in one main window's life
    for (const std::u16string &address : addresses(data, size)) {
        checkAsciiUpper(address);
        bool signedIn = true;
        checkNavigation(signedIn, address);
        checkNavigation(signedIn, address);
    }
    return 0;
}
