#include "rules/prestart_check.h"

#include <filesystem>
#include <system_error>

namespace rules {

namespace {

bool allPresent(const std::vector<std::string> &fileNames, const std::string &folder)
{
    for (const std::string &name : fileNames) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(folder + name, error))
            return false;
    }
    return true;
}

std::string withTrailingSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// UTF-8 continuation bytes belong to the character before them.
bool startsCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

CheckResult checkRuntimeFiles(const RuntimeDistribution &dist, const std::string &programFolder,
                              const std::string &localesDirPath, const std::string &runtimeVersion)
{
    if (!allPresent(dist.libraryFiles, programFolder))
        return {CheckFailure::LibraryFiles, failureMessage(CheckFailure::LibraryFiles, programFolder)};
    if (!allPresent(dist.resourceFiles, programFolder))
        return {CheckFailure::ResourceFiles, failureMessage(CheckFailure::ResourceFiles, programFolder)};
    const std::string localeFolder =
        withTrailingSeparator(localesDirPath.empty() ? programFolder + "locales" : localesDirPath);
    if (!allPresent(dist.localeFiles, localeFolder))
        return {CheckFailure::LocaleFiles, failureMessage(CheckFailure::LocaleFiles, localeFolder)};
    if (runtimeVersion != dist.supportedVersion)
        return {CheckFailure::Version, failureMessage(CheckFailure::Version, {}, dist.supportedVersion)};
    return {};
}

std::string wrapText(const std::string &text, std::size_t width)
{
    if (width == 0)
        return text;
    std::string wrapped;
    std::size_t lineLength = 0;
    for (char byte : text) {
        if (startsCharacter(byte)) {
            if (lineLength == width) {
                wrapped += '\n';
                lineLength = 0;
            }
            ++lineLength;
        }
        wrapped += byte;
    }
    return wrapped;
}

std::string failureMessage(CheckFailure failure, const std::string &folder,
                           const std::string &supportedVersion)
{
    const auto withFolder = [&folder](const char *heading, const char *sentence) {
        return std::string(heading) + "\n\n" + sentence + "\n" + wrapText(folder);
    };
    switch (failure) {
    case CheckFailure::None:
        return {};
    case CheckFailure::LibraryFiles:
        return withFolder("CEF framework files missing !",
                          "Make sure all the CEF framework files can be found in this directory :");
    case CheckFailure::ResourceFiles:
        return withFolder("CEF resources missing !",
                          "Make sure all the CEF resources can be found in this directory :");
    case CheckFailure::LocaleFiles:
        return withFolder("CEF locale files missing !",
                          "Make sure all the CEF locale files can be found in this directory :");
    case CheckFailure::Version:
        return "Unsupported CEF version !\n\nUse only the Qt WebEngine build " + supportedVersion
             + " that Kelvora was built for.";
    }
    return {};
}

std::string repairAdvice(const std::string &runtimePackages)
{
    return "To repair: sudo apt-get install --reinstall kelvora" + (runtimePackages.empty() ? "" : " " + runtimePackages);
}

}  // namespace rules
