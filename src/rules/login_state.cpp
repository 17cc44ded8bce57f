#include "rules/login_state.h"

namespace rules {

namespace {
constexpr std::u16string_view SignInKeyword = u"EVALUATION";
constexpr std::u16string_view LoginPageKeyword = u"QRLOGIN";
}  // namespace

std::u16string asciiUpper(std::u16string_view text)
{
    std::u16string upper(text);
    for (char16_t &unit : upper) {
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - u'a' + u'A');
    }
    return upper;
}

NavigationOutcome watchNavigation(bool &signedIn, std::u16string_view address)
{
    const std::u16string upper = asciiUpper(address);
    // The flag picks the one keyword looked for, so a single address never both signs in and minimises.
    if (!signedIn) {
        if (upper.find(SignInKeyword) == std::u16string::npos)
            return NavigationOutcome::Nothing;
        signedIn = true;
        return NavigationOutcome::SignedIn;
    }
    return upper.find(LoginPageKeyword) == std::u16string::npos ? NavigationOutcome::Nothing
                                                                 : NavigationOutcome::Minimise;
}

}  // namespace rules
