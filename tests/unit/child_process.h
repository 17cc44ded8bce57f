#pragma once

// Checks that need a process of their own: as another user, with fewer descriptors, or in a mount
// namespace of their own, so nothing they change reaches the test runner.

#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

constexpr uid_t Nobody = 65534;

// Runs `check` in a forked child. True when it returned true and no expectation failed there; the
// child prints its failures itself.
inline bool passesInChild(const std::function<bool()> &check)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        bool passed = false;
        try {
            passed = check() && !testing::Test::HasFailure();
        } catch (...) {
            // The child must never return into the test runner.
        }
        std::fflush(nullptr);
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `check` where permission bits count: as root they would not, so the child drops to an
// unprivileged user first. The folder is handed over to that user.
inline bool runUnprivileged(const std::filesystem::path &folder, const std::function<bool()> &check)
{
    if (geteuid() != 0)
        return check();
    if (chown(folder.c_str(), Nobody, Nobody) != 0)
        return false;
    return passesInChild([&] {
        return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0 && check();
    });
}

// Gives the calling process mounts of its own, none of them shared back.
inline bool enterPrivateMounts()
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Whether this process may do so: root, and not in a container that forbids it.
inline bool privateMountsAllowed()
{
    static const bool allowed = geteuid() == 0 && passesInChild(enterPrivateMounts);
    return allowed;
}

#define SKIP_WITHOUT_PRIVATE_MOUNTS()                                                                         \
    if (!privateMountsAllowed())                                                                              \
    GTEST_SKIP() << "needs root and a mount namespace of its own (unshare CLONE_NEWNS); CI runs as root"
