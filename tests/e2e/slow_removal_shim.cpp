// Preloaded into the program by the session-end tests: a left-over of an earlier run that takes long
// to remove, as a large one does on a slow disk. Removing an entry named "slow-to-remove" takes
// half a minute; everything else goes as usual.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

extern "C" int unlinkat(int folder, const char *name, int flags)
{
    using Unlinkat = int (*)(int, const char *, int);
    static const auto real = reinterpret_cast<Unlinkat>(dlsym(RTLD_NEXT, "unlinkat"));
    if (std::strcmp(name, "slow-to-remove") == 0)
        sleep(30);
    return real(folder, name, flags);
}
