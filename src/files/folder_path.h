// What deleting or moving a folder by its name needs alike on every platform.
#pragma once

#include <filesystem>
#include <string>

namespace files {

// Splits `path` into the folder that holds it and its name there ("cef/cache/" gives "cef" and "cache",
// "cache" gives "." and "cache"). False for a path with no last name of its own: "", "/", "." or "..".
bool splitLastName(const std::filesystem::path &path, std::filesystem::path &parent, std::string &name);

}  // namespace files
