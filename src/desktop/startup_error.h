// The one kind of error the user ever sees: a start-up that cannot go on, or, as rarely, a
// program that cannot go on showing pages.
#pragma once

#include <string>

// Writes `message` to standard error and, where a display can be opened, shows it in an error
// message box until the user closes it; before the application object exists too.
void showStartupError(const std::string &message);
