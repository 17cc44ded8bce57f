// Windows has no sweep yet: the folders are deleted in place at once, so start-up takes as long as
// they are large, and a removal cut short leaves no renamed trees, only what is left in place.
#include "files/folder_sweep.h"

#include "files/folder_deletion.h"

namespace files {

FolderSweep::~FolderSweep() = default;

void FolderSweep::moveAside(const std::filesystem::path &folder)
{
    deleteFolderTree(folder);
}

void FolderSweep::start()
{
}

void FolderSweep::finish()
{
}

}  // namespace files
