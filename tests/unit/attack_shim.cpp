// Preloaded into the attack tests: plays someone who changes the tree being deleted at the very moment
// the program opens a folder in it, the race a real attacker would try to win.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>

namespace {

std::string kind;     // "link" or "move-out"; empty: disarmed
std::string at;       // the name whose opening sets it off
std::string target;   // what the link points to
std::string away;     // where the folder being opened, or being left, goes
int attacks = 0;

void attack(int folder, const char *path)
{
    if (kind.empty() || at != path)
        return;
    if (kind == "link") {
        // The folder about to be opened is taken away and a link to an outside folder put in its place.
        if (renameat(folder, path, AT_FDCWD, away.c_str()) == 0 && symlinkat(target.c_str(), folder, path) == 0)
            ++attacks;
    } else if (kind == "move-out") {
        // The folder the program is in, about to go back up from, is moved out of the tree.
        char held[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(folder);
        if (readlink(link.c_str(), held, sizeof held - 1) > 0 && rename(held, away.c_str()) == 0)
            ++attacks;
    }
    kind.clear();
}

}  // namespace

extern "C" {

void kelvora_attack_arm(const char *attackKind, const char *name, const char *linkTarget, const char *awayPath)
{
    kind = attackKind;
    at = name;
    target = linkTarget;
    away = awayPath;
}

int kelvora_attacks_made()
{
    return attacks;
}

int openat(int folder, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    using Openat = int (*)(int, const char *, int, ...);
    static const auto real = reinterpret_cast<Openat>(dlsym(RTLD_NEXT, "openat"));
    attack(folder, path);
    return real(folder, path, flags, mode);
}

}  // extern "C"
