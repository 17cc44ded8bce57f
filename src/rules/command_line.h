// What the command line asks of a process of the program.
#pragma once

#include <optional>
#include <string>

namespace rules {

enum class ProcessRole {
    Browser,     // started by the user: the windows and the browser
    Subprocess,  // started by the browser runtime for work of its own: an argument begins "--type="
    Help,        // "--help" or "-h": a short usage, then the end
    Version,     // "--version": the version and the service address in use, then the end
};

// The first that applies of Subprocess, Help and Version, otherwise Browser. Arguments count after
// the program's name only.
ProcessRole processRole(int argc, const char *const *argv);

// For the browser process: the one line for standard error that refuses the first argument the
// program does not take, or nothing when it takes them all. It takes its own options and passes
// every other "--" switch on to the browser runtime, except those that would open the session to
// other accounts or programs on the computer or take away its protections (the sandbox's only from
// a user other than root, for whom it is off anyway); a switch that the runtime reads with one
// dash is not the program's either.
std::optional<std::string> refusedArgument(int argc, const char *const *argv, bool asRoot);

// The text of --help.
std::string usage(const std::string &builtInAddress);

}  // namespace rules
