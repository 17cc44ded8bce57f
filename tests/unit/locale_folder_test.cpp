#include "rules/locale_folder.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

class LocaleFolder : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(program.path() / "cef/locales");
        writeFile(program.path() / "cef/notafolder");
        fs::create_directories(elsewhere.path() / "locales");
    }

    TempFolder program;
    TempFolder elsewhere;
};

TEST_F(LocaleFolder, ResolvesOnlyExistingFolders)
{
    const std::string programFolder = program.withSeparator();
    const std::string absolute = (elsewhere.path() / "locales").string();
    struct Row { std::string value; std::string resolved; };
    const Row table[] = {
        {"", ""},
        {"cef/locales", programFolder + "cef/locales"},
        {"cef/missing", ""},
        {absolute, absolute},
        {(elsewhere.path() / "missing").string(), ""},
        {"cef/notafolder", ""},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(rules::resolveLocalesDirPath(row.value, programFolder), row.resolved);
    }
}

TEST_F(LocaleFolder, RelativeValueIgnoresTheWorkingFolder)
{
    // The working folder has the relative folder too; only the program's folder may count.
    const fs::path previous = fs::current_path();
    fs::current_path(elsewhere.path());
    const std::string resolved = rules::resolveLocalesDirPath("locales", program.withSeparator());
    fs::current_path(previous);
    EXPECT_EQ(resolved, "");
}
