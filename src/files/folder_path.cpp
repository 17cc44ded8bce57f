#include "files/folder_path.h"

namespace fs = std::filesystem;

namespace files {

bool splitLastName(const fs::path &path, fs::path &parent, std::string &name)
{
    // The last name as given: normalising "cef/cache/.." first would name "cef" instead.
    const fs::path given = path.has_filename() ? path : path.parent_path();
    const fs::path last = given.filename();
    if (last.empty() || last == "." || last == "..")
        return false;
    const fs::path normal = given.lexically_normal();
    name = normal.filename().string();
    parent = normal.has_parent_path() ? normal.parent_path() : fs::path(".");
    return true;
}

}  // namespace files
