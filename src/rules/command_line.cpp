#include "rules/command_line.h"

#include "rules/settings_file.h"

#include <cstring>
#include <string_view>

namespace rules {

namespace {

struct RefusedSwitch {
    std::string_view name;  // without the leading "--"
    bool wholeFamily;       // every switch whose name begins with `name`
    bool onlyForUsers;      // taken from root, whose runtime has no sandbox anyway
    std::string_view why;
};

constexpr std::string_view SessionOpen = "opens an unauthenticated DevTools port or pipe through which any account "
                                         "on this computer can read the teacher's cookies and drive the page";
constexpr std::string_view SandboxOff = "turns off Chromium's sandbox, which protects the computer from the pages";
constexpr std::string_view OtherProgram = "runs another program for every process of the browser runtime";

constexpr RefusedSwitch Refused[] = {
    {"remote-debugging-", true, false, SessionOpen},
    {"ignore-certificate-errors", true, false, "accepts servers that cannot prove they are the service"},
    {"no-sandbox", false, true, SandboxOff},
    {"disable-seccomp-filter-sandbox", false, true, SandboxOff},
    {"disable-namespace-sandbox", false, true, SandboxOff},
    {"renderer-cmd-prefix", false, false, OtherProgram},
    {"utility-cmd-prefix", false, false, OtherProgram},
    {"gpu-launcher", false, false, OtherProgram},
    {"disable-web-security", false, false, "turns off the same-origin policy that keeps sites apart"},
};

bool isHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

ProcessRole processRole(int argc, const char *const *argv)
{
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        // The runtime gives each of its processes the program's own switches too: "--type=" wins.
        if (std::strncmp(argv[i], "--type=", 7) == 0)
            return ProcessRole::Subprocess;
        help = help || isHelp(argv[i]);
        version = version || std::strcmp(argv[i], "--version") == 0;
    }
    return help ? ProcessRole::Help : version ? ProcessRole::Version : ProcessRole::Browser;
}

std::optional<std::string> refusedArgument(int argc, const char *const *argv, bool asRoot)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (isHelp(argument) || argument == "--version")
            continue;
        // Chromium reads "-name" as it reads "--name": only "--" switches are looked at, so the rest goes.
        if (argument.size() <= 2 || argument.substr(0, 2) != "--")
            return "kelvora: unknown option \"" + std::string(argument) +
                   "\"; its own are --help, -h and --version, and the browser runtime's switches begin with --";
        const std::string_view name = argument.substr(2, argument.find('=') - 2);
        for (const RefusedSwitch &refused : Refused) {
            const bool matches = refused.wholeFamily ? name.substr(0, refused.name.size()) == refused.name
                                                     : name == refused.name;
            if (matches && !(refused.onlyForUsers && asRoot))
                return "kelvora: --" + std::string(name) + " is refused: it " + std::string(refused.why);
        }
    }
    return std::nullopt;
}

std::string usage(const std::string &builtInAddress)
{
    return "Usage: kelvora [--help | --version] [browser runtime switch...]\n"
           "\n"
           "Kelvora shows the QR-code login page of a classroom-review service in one window, and\n"
           "minimises itself when a signed-in teacher is sent back to it; every start is signed out.\n"
           "\n"
           "  -h, --help   print this help, and end\n"
           "  --version    print the version and the service address in use, and end\n"
           "\n"
           "Every other argument that begins with -- is a switch for the browser runtime (Chromium) and\n"
           "is passed on to it, but for those that would open the session to others or take away its\n"
           "protections (remote debugging, certificate errors ignored, the sandbox off, a program run\n"
           "before each of the runtime's processes, web security off), which are refused.\n"
           "\n"
           "The service address is ServiceBaseAddress= in " +
           std::string(SettingsFile) + ",\nor else the one built in, " + builtInAddress + ".\n";
}

}  // namespace rules
