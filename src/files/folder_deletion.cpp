#include "files/folder_deletion.h"
#include "files/folder_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace files {

namespace {

// Which folder a descriptor holds, and on which mount. A bind mount of the same file system shares the
// device, so only the mount id tells it apart; a kernel too old to give one leaves it 0 and the device counts.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t mount = 0;
    mode_t mode = 0;

    bool sameMount(const Identity &other) const { return device == other.device && mount == other.mount; }
    bool sameFolder(const Identity &other) const { return sameMount(other) && inode == other.inode; }
};

bool identify(int fd, Identity &id)
{
    struct statx status {};
    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_INO | STATX_MNT_ID,
              &status) != 0)
        return false;
    id.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    id.inode = status.stx_ino;
    id.mount = (status.stx_mask & STATX_MNT_ID) ? status.stx_mnt_id : 0;
    id.mode = status.stx_mode;
    return S_ISDIR(id.mode);
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : fd_(other.release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

constexpr mode_t OwnerAll = S_IRWXU;

// Lets the owner list and empty the folder held by `fd`, which an O_PATH descriptor cannot do itself:
// the /proc link names exactly the folder held, whatever happens to its name meanwhile.
void grantOwnerAll(int fd, const Identity &id)
{
    if ((id.mode & OwnerAll) == OwnerAll)
        return;
    if (fchmod(fd, (id.mode & 07777) | OwnerAll) == 0 || errno != EBADF)
        return;
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    chmod(held.c_str(), (id.mode & 07777) | OwnerAll);
}

enum class Opened { Folder, NotAFolder, OtherMount, Failed };

// Opens the folder `name` of `parent` to empty it: never through a link, never onto a mount other than
// `reference`'s (when given), and readable and writable for its owner once open.
Opened openFolder(int parent, const char *name, const Identity *reference, Descriptor &folder, Identity &id)
{
    folder = Descriptor(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder && errno == EACCES) {
        // Not listable by its owner (mode 000, say): held without reading it, its mode fixed, then reopened.
        Descriptor held(openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!held || !identify(held.get(), id))
            return Opened::Failed;
        if (reference && !id.sameMount(*reference))
            return Opened::OtherMount;
        grantOwnerAll(held.get(), id);
        folder = Descriptor(openat(held.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!folder)
        return errno == ENOTDIR || errno == ELOOP ? Opened::NotAFolder : Opened::Failed;
    if (!identify(folder.get(), id))
        return Opened::Failed;
    if (reference && !id.sameMount(*reference))
        return Opened::OtherMount;
    grantOwnerAll(folder.get(), id);
    return Opened::Folder;
}

// Unlinks every entry of the folder held by `fd` that is not a folder, links included, and returns the
// names of its subfolders.
std::vector<std::string> unlinkFilesOf(int fd, const std::stop_token &stop)
{
    std::vector<std::string> folders;
    forEachEntryOf(fd, [&](const char *name, bool folder) {
        if (stop.stop_requested())
            return false;
        if (folder)
            folders.emplace_back(name);
        else
            unlinkat(fd, name, 0);
        return true;
    });
    return folders;
}

struct Level {
    Identity id;
    std::string name;                  // in the folder above
    std::vector<std::string> folders;  // subfolders still to remove
};

// Removes the folder `name` of `parent` depth first. Only the folder being emptied is held open, plus
// one more while moving between levels: the way back up is "..", accepted only if it is the folder that
// was left, so the number of descriptors stays the same at any depth.
void removeFolder(int parent, const char *name, const std::stop_token &stop)
{
    Descriptor folder;
    Identity top;
    switch (openFolder(parent, name, nullptr, folder, top)) {
    case Opened::Folder:
        break;
    case Opened::NotAFolder:
        unlinkat(parent, name, 0);
        return;
    case Opened::OtherMount:
        return;
    case Opened::Failed:
        unlinkat(parent, name, AT_REMOVEDIR);  // an empty folder needs no rights of its own
        return;
    }

    std::vector<Level> levels;
    levels.push_back({top, name, unlinkFilesOf(folder.get(), stop)});
    while (!stop.stop_requested()) {
        Level &level = levels.back();
        if (!level.folders.empty()) {
            std::string child = std::move(level.folders.back());
            level.folders.pop_back();
            Descriptor childFolder;
            Identity childId;
            switch (openFolder(folder.get(), child.c_str(), &top, childFolder, childId)) {
            case Opened::Folder:
                folder = std::move(childFolder);
                levels.push_back({childId, std::move(child), unlinkFilesOf(folder.get(), stop)});
                break;
            case Opened::NotAFolder:
                unlinkat(folder.get(), child.c_str(), 0);  // swapped for a link or a file since it was listed
                break;
            case Opened::OtherMount:
                break;
            case Opened::Failed:
                unlinkat(folder.get(), child.c_str(), AT_REMOVEDIR);
                break;
            }
            continue;
        }

        // As empty as it gets: remove it from the folder above.
        if (levels.size() == 1) {
            folder.reset();
            unlinkat(parent, name, AT_REMOVEDIR);
            return;
        }
        Descriptor above(openat(folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        Identity aboveId;
        if (!above || !identify(above.get(), aboveId) || !aboveId.sameFolder(levels[levels.size() - 2].id))
            return;  // moved away meanwhile: the way back is lost, so the rest stays
        unlinkat(above.get(), level.name.c_str(), AT_REMOVEDIR);
        folder = std::move(above);
        levels.pop_back();
    }
}

}  // namespace

void forEachEntryOf(int folderFd, const std::function<bool(const char *name, bool isFolder)> &visit)
{
    // The listing reads through a descriptor of its own, so that closing it leaves `folderFd` alone.
    const int listed = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR *listing = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            close(listed);
        return;
    }
    while (const dirent *entry = readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            folder = fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        if (!visit(name, folder))
            break;
    }
    closedir(listing);
}

void removeEntryAt(int folderFd, const char *name, std::stop_token stop)
{
    struct stat status {};
    if (fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        removeFolder(folderFd, name, stop);
    else
        unlinkat(folderFd, name, 0);
}

void deleteFolderTree(const fs::path &folder)
{
    fs::path parentPath;
    std::string name;
    if (!splitLastName(folder, parentPath, name))
        return;
    const Descriptor parent(open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return;

    struct stat status {};
    if (fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        removeFolder(parent.get(), name.c_str(), {});
    } else if (S_ISLNK(status.st_mode)) {
        struct stat target {};
        if (fstatat(parent.get(), name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode))
            unlinkat(parent.get(), name.c_str(), 0);
    }
}

}  // namespace files
