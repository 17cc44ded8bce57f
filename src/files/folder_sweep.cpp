#include "files/folder_sweep.h"

#include "files/folder_deletion.h"
#include "files/folder_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace files {

namespace {

// The removal only has to be done some time; the runtime's start must not wait for the processor or
// the disk because of it. On Linux both priorities are per thread, and 0 names the calling one.
void yieldToEveryoneElse()
{
    setpriority(PRIO_PROCESS, 0, 19);
    constexpr int WhoProcess = 1, IdleClass = 3, ClassShift = 13;
    syscall(SYS_ioprio_set, WhoProcess, 0, IdleClass << ClassShift);
}

std::string randomPart()
{
    std::uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value)
        value = std::chrono::steady_clock::now().time_since_epoch().count() ^ (std::uint64_t(getpid()) << 40);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool isFolderOrLinkToOne(int parent, const char *name)
{
    struct stat status {};
    if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
        return true;
    return S_ISLNK(status.st_mode) && fstatat(parent, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

bool sameFile(int a, int b)
{
    struct stat first {}, second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The names of an earlier sweep's trees in `folder`.
std::vector<std::string> leftoversIn(int folder)
{
    std::vector<std::string> names;
    forEachEntryOf(folder, [&](std::string_view name, bool) {
        if (name.starts_with(FolderSweep::Prefix))
            names.emplace_back(name);
        return true;
    });
    return names;
}

}  // namespace

FolderSweep::~FolderSweep()
{
    worker_.request_stop();
    finish();
    closeAll(parents_);
}

FolderSweep::Parent *FolderSweep::parentOf(const fs::path &folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    for (Parent &known : parents_) {
        if (sameFile(known.fd, fd)) {
            close(fd);
            return &known;
        }
    }
    parents_.push_back({fd, leftoversIn(fd)});
    return &parents_.back();
}

void FolderSweep::moveAside(const fs::path &folder)
{
    fs::path parentPath;
    std::string name;
    if (!splitLastName(folder, parentPath, name))
        return;
    Parent *parent = parentOf(parentPath);
    if (!parent) {
        deleteFolderTree(folder);  // a parent that cannot be listed may still let its folder go
        return;
    }
    if (!isFolderOrLinkToOne(parent->fd, name.c_str()))
        return;

    // The folder's own name, shortened, keeps a leftover recognisable without risking a name too long.
    const std::string stem = std::string(Prefix) + name.substr(0, 64) + "-";
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string aside = stem + randomPart();
        int renamed = renameat2(parent->fd, name.c_str(), parent->fd, aside.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL)  // a file system without the no-replace flag
            renamed = renameat(parent->fd, name.c_str(), parent->fd, aside.c_str());
        if (renamed == 0) {
            parent->names.push_back(aside);
            return;
        }
        if (errno == ENOENT)
            return;
        if (errno != EEXIST)
            break;
    }
    // A mount point or a parent folder without write permission: it goes where it is, now.
    deleteFolderTree(folder);
}

void FolderSweep::start()
{
    finish();
    removing_ = std::exchange(parents_, {});
    try {
        worker_ = std::jthread([this](std::stop_token stop) {
            yieldToEveryoneElse();
            removeAll(removing_, stop);
        });
    } catch (const std::system_error &) {
        removeAll(removing_, {});  // no thread to be had: the trees go now rather than never
    }
}

void FolderSweep::finish()
{
    if (worker_.joinable())
        worker_.join();
    closeAll(removing_);
}

void FolderSweep::removeAll(const std::vector<Parent> &parents, const std::stop_token &stop)
{
    for (const Parent &parent : parents)
        for (const std::string &name : parent.names)
            if (!stop.stop_requested())
                removeEntryAt(parent.fd, name.c_str(), stop);
}

void FolderSweep::closeAll(std::vector<Parent> &parents)
{
    for (Parent &parent : parents)
        close(parent.fd);
    parents.clear();
}

}  // namespace files
