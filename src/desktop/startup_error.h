// The one kind of error the user ever sees: a start-up that cannot go on.
#pragma once

#include <string>

// Writes `message` to standard error and, where a display can be opened, shows it in an error
// message box until the user closes it.
void showStartupError(const std::string &message);
