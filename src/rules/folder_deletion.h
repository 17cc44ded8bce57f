#pragma once

#include <filesystem>

namespace rules {

// Deletes `folder` with everything in it, depth first. Read-only files and folders go too. A symbolic link
// is removed as a link; what it points to is never touched. What cannot be deleted is skipped silently.
// An empty path or a folder that does not exist: nothing happens.
void deleteFolderTree(const std::filesystem::path &folder);

}  // namespace rules
