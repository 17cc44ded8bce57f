#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rules {

enum class CheckFailure { None, LibraryFiles, ResourceFiles, LocaleFiles, Version };

struct RuntimeDistribution {
    std::vector<std::string> libraryFiles;   // file names expected in the program's folder
    std::vector<std::string> resourceFiles;  // file names expected in the program's folder
    std::vector<std::string> localeFiles;    // file names expected in the locale folder
    std::string supportedVersion;            // exact version the program was built against
};

struct CheckResult { CheckFailure failure = CheckFailure::None; std::string message; };

// programFolder ends with '/'. localesDirPath is the resolved setting (may be empty: then the folder
// "locales" in the program's folder is checked and named). Tests run in the order above; the first
// failure gives its message.
CheckResult checkRuntimeFiles(const RuntimeDistribution &dist, const std::string &programFolder,
                              const std::string &localesDirPath, const std::string &runtimeVersion);

// Breaks `text` into lines of at most `width` characters, joined by '\n'.
std::string wrapText(const std::string &text, std::size_t width = 50);

// Heading, empty line, sentence, line break, then the folder wrapped at 50 (no folder for Version,
// whose sentence names supportedVersion instead).
std::string failureMessage(CheckFailure failure, const std::string &folder,
                           const std::string &supportedVersion = {});

// The line that follows each of those messages in the program: what to reinstall to repair it, the
// program's own package and `runtimePackages` (the runtime's, separated by spaces; may be empty).
std::string repairAdvice(const std::string &runtimePackages);

}  // namespace rules
