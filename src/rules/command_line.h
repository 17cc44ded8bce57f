// What the command line asks of a process of the program.
#pragma once

namespace rules {

enum class ProcessRole {
    Browser,     // started by the user: the windows and the browser
    Subprocess,  // started by the browser runtime for work of its own: an argument begins "--type="
    Version,     // "--version": the version and the service address in use, then the end
};

// The first that applies of Subprocess and Version, otherwise Browser. Arguments count after the
// program's name only.
ProcessRole processRole(int argc, const char *const *argv);

}  // namespace rules
