#include "rules/folder_deletion.h"

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace rules {

namespace {

// Removing an entry needs write access to its folder, and emptying a folder needs to list it.
void grant(const fs::path &entry, fs::perms perms)
{
    std::error_code error;
    fs::permissions(entry, perms, fs::perm_options::add | fs::perm_options::nofollow, error);
}

void removeEntry(const fs::path &entry)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry, error);
    if (error)
        return;
    // A link is never followed: only the link itself goes.
    if (fs::is_directory(status)) {
        grant(entry, fs::perms::owner_all);
        // Listed first, so the folder is not changed under a running iteration.
        std::vector<fs::path> children;
        for (fs::directory_iterator it(entry, error), end; !error && it != end; it.increment(error))
            children.push_back(it->path());
        for (const fs::path &child : children)
            removeEntry(child);
    } else if (!fs::is_symlink(status)) {
        grant(entry, fs::perms::owner_write);
    }
    fs::remove(entry, error);
}

}  // namespace

void deleteFolderTree(const fs::path &folder)
{
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return;
    removeEntry(folder);
}

}  // namespace rules
