/*
 * Checks the functions that read the command line: the role a process takes, the argument it
 * refuses and the message for it, and the usage text. The first two tests walk tables whose rows
 * hold an argument vector, program name first, and pass its size and data as argc and argv; a
 * mismatch prints the row's last argument. The tests share no state, so their order doesn't
 * matter.
 */
#include "rules/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using rules::ProcessRole;

// Where several options meet, `--type=` beats help and help beats version, whichever comes first;
// with none of them the role is Browser.
TEST(CommandLine, TheRoleComesFromTheArgumentsAfterTheProgramName)
{
    // The near misses fix how names are matched: `--versions` and `--helpful` are compared whole,
    // while `--type=` needs its equals sign and both dashes.
    const struct {
        std::vector<const char *> argv;
        ProcessRole role;
    } cases[] = {
        {{"kelvora"}, ProcessRole::Browser},
        {{"kelvora", "--host-resolver-rules=MAP * 127.0.0.1"}, ProcessRole::Browser},
        {{"kelvora", "--type=renderer", "--lang=zh-CN"}, ProcessRole::Subprocess},
        {{"kelvora", "--lang=zh-CN", "--type=gpu-process"}, ProcessRole::Subprocess},
        {{"kelvora", "--type"}, ProcessRole::Browser},
        {{"kelvora", "--typed=renderer"}, ProcessRole::Browser},
        {{"kelvora", "-type=renderer"}, ProcessRole::Browser},
        {{"--type=renderer"}, ProcessRole::Browser},  // the program's own name, not an argument
        {{"kelvora", "--version"}, ProcessRole::Version},
        {{"kelvora", "--lang=zh-CN", "--version"}, ProcessRole::Version},
        {{"kelvora", "--versions"}, ProcessRole::Browser},
        {{"--version"}, ProcessRole::Browser},
        {{"kelvora", "--version", "--type=renderer"}, ProcessRole::Subprocess},  // the runtime's own
        {{"kelvora", "--help"}, ProcessRole::Help},
        {{"kelvora", "--version", "-h"}, ProcessRole::Help},
        {{"kelvora", "--helpful"}, ProcessRole::Browser},
        {{"kelvora", "-h", "--type=utility"}, ProcessRole::Subprocess},
    };
    // These vectors lack the null pointer that ends a real argv, so processRole has to stop at the
    // count.
    for (const auto &c : cases)
        EXPECT_EQ(rules::processRole(int(c.argv.size()), c.argv.data()), c.role) << c.argv.back();
}

// An empty optional means the arguments are accepted; otherwise the complete message has to match.
TEST(CommandLine, RefusesWhatWouldOpenTheSessionOrIsNoOptionOfItsOwn)
{
    // Tails shared by several rows. A change to the wording in the rules has to be repeated here.
    const std::string unknown = "; its own are --help, -h and --version, and the browser runtime's switches begin with --";
    const std::string sandbox = " is refused: it turns off Chromium's sandbox, which protects the computer from the pages";
    // A refused switch is named without its value, so `--remote-debugging-port=9222` is reported
    // as `--remote-debugging-port`, while an unknown option is quoted whole. `asRoot` matters for
    // the sandbox switches: `--no-sandbox` is refused without it and accepted with it.
    const struct {
        std::vector<const char *> argv;
        bool asRoot;
        std::optional<std::string> refusal;
    } cases[] = {
        {{"kelvora"}, false, std::nullopt},
        {{"kelvora", "--host-resolver-rules=MAP * 127.0.0.1", "--version", "-h", "--help"}, false, std::nullopt},
        {{"kelvora", "--remote-debugging-port=9222"}, true,
         "kelvora: --remote-debugging-port is refused: it opens an unauthenticated DevTools port or pipe through "
         "which any account on this computer can read the teacher's cookies and drive the page"},
        {{"kelvora", "--lang=de", "--remote-debugging-pipe"}, false, "kelvora: --remote-debugging-pipe is refused: it opens"
         " an unauthenticated DevTools port or pipe through which any account on this computer can read the teacher's "
         "cookies and drive the page"},
        {{"kelvora", "--ignore-certificate-errors-spki-list=abc"}, true,
         "kelvora: --ignore-certificate-errors-spki-list is refused: it accepts servers that cannot prove they are "
         "the service"},
        {{"kelvora", "--no-sandbox"}, false, "kelvora: --no-sandbox" + sandbox},
        {{"kelvora", "--no-sandbox", "--disable-namespace-sandbox"}, true, std::nullopt},  // off for root anyway
        {{"kelvora", "--renderer-cmd-prefix=gdb --args"}, true,
         "kelvora: --renderer-cmd-prefix is refused: it runs another program for every process of the browser runtime"},
        {{"kelvora", "--disable-web-security"}, true,
         "kelvora: --disable-web-security is refused: it turns off the same-origin policy that keeps sites apart"},
        {{"kelvora", "--no-sandboxes"}, false, std::nullopt},  // a name of its own, which the runtime ignores
        {{"kelvora", "-remote-debugging-port=9222"}, true, "kelvora: unknown option \"-remote-debugging-port=9222\"" + unknown},
        {{"kelvora", "-x"}, true, "kelvora: unknown option \"-x\"" + unknown},
        {{"kelvora", "--"}, true, "kelvora: unknown option \"--\"" + unknown},
        {{"kelvora", "https://elsewhere.example"}, true, "kelvora: unknown option \"https://elsewhere.example\"" + unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rules::refusedArgument(int(c.argv.size()), c.argv.data(), c.asRoot), c.refusal) << c.argv.back();
}

// Looks for fragments only, so the text around them may change. The address has to be the one
// passed in.
TEST(CommandLine, UsageNamesTheOptionsTheRuntimeAndTheSettingsFile)
{
    const std::string text = rules::usage("https://review.example.edu");
    for (const char *part : {"Usage: kelvora [--help | --version]", "-h, --help", "--version", "Chromium",
                             "/etc/kelvora/kelvora.conf", "https://review.example.edu"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}
