#pragma once

#include <string>

namespace rules {

// programFolder ends with '/'. Empty stays empty; a relative value is anchored to programFolder; the
// result is the anchored (or absolute) path if that folder exists, otherwise empty.
std::string resolveLocalesDirPath(const std::string &value, const std::string &programFolder);

}  // namespace rules
