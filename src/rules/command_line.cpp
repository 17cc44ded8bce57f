#include "rules/command_line.h"

#include <cstring>

namespace rules {

ProcessRole processRole(int argc, const char *const *argv)
{
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        // The runtime gives each of its processes the program's own switches too: "--type=" wins.
        if (std::strncmp(argv[i], "--type=", 7) == 0)
            return ProcessRole::Subprocess;
        version = version || std::strcmp(argv[i], "--version") == 0;
    }
    return version ? ProcessRole::Version : ProcessRole::Browser;
}

}  // namespace rules
