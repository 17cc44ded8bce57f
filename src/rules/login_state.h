#pragma once

#include <string>
#include <string_view>

namespace rules {

enum class NavigationOutcome { Nothing, SignedIn, Minimise };

// Upper-cases ASCII a-z only; every other UTF-16 unit is kept as it is.
std::u16string asciiUpper(std::u16string_view text);

// One navigation report: reads and may set `signedIn`; says what the window must do.
NavigationOutcome watchNavigation(bool &signedIn, std::u16string_view address);

}  // namespace rules
