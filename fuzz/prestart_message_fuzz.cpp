// The pre-start failure messages and the folder wrapping in them.
//
// Input: the first byte picks the failure; the rest is the folder up to the first NUL byte, then
// the supported version. The folder is any bytes, as a Linux path may be.
#include "check.h"
#include "rules/prestart_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using rules::CheckFailure;

namespace {

constexpr std::size_t LineWidth = 50;

struct FolderMessage { CheckFailure failure; std::string_view heading; std::string_view sentence; };

constexpr FolderMessage FolderMessages[] = {
    {CheckFailure::LibraryFiles, "CEF framework files missing !",
     "Make sure all the CEF framework files can be found in this directory :"},
    {CheckFailure::ResourceFiles, "CEF resources missing !",
     "Make sure all the CEF resources can be found in this directory :"},
    {CheckFailure::LocaleFiles, "CEF locale files missing !",
     "Make sure all the CEF locale files can be found in this directory :"},
};

constexpr std::string_view VersionHeading = "Unsupported CEF version !";

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Characters of UTF-8 text; a stray continuation byte counts with the character before it.
std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    for (char byte : text)
        count += !isContinuation(byte);
    return count;
}

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> found;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        found.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return found;
        start = end + 1;
    }
}

std::string withoutLineBreaks(std::string_view text)
{
    std::string kept;
    for (char byte : text) {
        if (byte != '\n')
            kept += byte;
    }
    return kept;
}

void checkWrapped(const std::string &folder)
{
    const std::string wrapped = rules::wrapText(folder, LineWidth);
    const std::vector<std::string_view> wrappedLines = lines(wrapped);
    for (std::string_view line : wrappedLines)
        FUZZ_CHECK(characters(line) <= LineWidth, "a wrapped line is longer than 50 characters");
    FUZZ_CHECK(withoutLineBreaks(wrapped) == withoutLineBreaks(folder),
               "wrapping lost, added or reordered bytes of the folder");

    if (folder.find('\n') != std::string::npos)
        return;  // then a break in the output may be the folder's own
    FUZZ_CHECK(withoutLineBreaks(wrapped) == folder, "the lines joined are not the folder");
    for (std::size_t i = 0; i + 1 < wrappedLines.size(); ++i)
        FUZZ_CHECK(characters(wrappedLines[i]) == LineWidth, "a line broke before it was full");
    for (std::size_t i = 1; i < wrappedLines.size(); ++i)
        FUZZ_CHECK(!wrappedLines[i].empty() && !isContinuation(wrappedLines[i].front()),
                   "a break fell inside a character");
}

void checkMessage(CheckFailure failure, const std::string &folder, const std::string &version)
{
    const std::string message = rules::failureMessage(failure, folder, version);
    if (failure == CheckFailure::None) {
        FUZZ_CHECK(message.empty(), "no failure, yet a message");
        return;
    }
    if (failure == CheckFailure::Version) {
        const std::string start = std::string(VersionHeading) + "\n\n";
        FUZZ_CHECK(message.starts_with(start),
                   "the version message does not start with its heading");
        FUZZ_CHECK(message.find(version, start.size()) != std::string::npos,
                   "the version message does not name the supported version");
        FUZZ_CHECK(message == rules::failureMessage(failure, {}, version),
                   "the version message shows a folder");
        return;
    }
    for (const FolderMessage &expected : FolderMessages) {
        if (expected.failure != failure)
            continue;
        const std::string start =
            std::string(expected.heading) + "\n\n" + std::string(expected.sentence) + "\n";
        FUZZ_CHECK(message.starts_with(start),
                   "the message does not start with its heading and sentence");
        FUZZ_CHECK(message.substr(start.size()) == rules::wrapText(folder, LineWidth),
                   "the message does not end with the wrapped folder");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto failure = static_cast<CheckFailure>(data[0] % 5);
    const std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string folder = rest.substr(0, nul);
    const std::string version = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

    checkWrapped(folder);
    checkMessage(failure, folder, version);
    return 0;
}
