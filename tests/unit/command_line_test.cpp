#include "rules/command_line.h"

#include <gtest/gtest.h>

#include <vector>

using rules::ProcessRole;

TEST(CommandLine, TheRoleComesFromTheArgumentsAfterTheProgramName)
{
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
    };
    for (const auto &c : cases)
        EXPECT_EQ(rules::processRole(int(c.argv.size()), c.argv.data()), c.role) << c.argv.back();
}
