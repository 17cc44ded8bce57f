#include "rules/locale_folder.h"

#include <filesystem>
#include <system_error>

namespace rules {

std::string resolveLocalesDirPath(const std::string &value, const std::string &programFolder)
{
    if (value.empty())
        return {};
    // Anchored to the program's folder, not the working folder, so it holds wherever we are started from.
    const std::string path = std::filesystem::path(value).is_absolute() ? value : programFolder + value;
    std::error_code error;
    return std::filesystem::is_directory(path, error) ? path : std::string();
}

}  // namespace rules
