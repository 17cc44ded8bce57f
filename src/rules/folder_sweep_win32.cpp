// Windows has no sweep yet: the folders are deleted in place at once, so start-up takes as long as
// they are large, and a removal cut short leaves no renamed trees, only what is left in place.
#include "rules/folder_sweep.h"

#include "rules/folder_deletion.h"

namespace rules {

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

}  // namespace rules
