#include "rules/prestart_check.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using rules::CheckFailure;

namespace {

const std::string Version = "6.4.2";

const rules::RuntimeDistribution Distribution = {
    {"libQt6WebEngineCore.so.6", "QtWebEngineProcess"},
    {"qtwebengine_resources.pak", "icudtl.dat"},
    {"en-US.pak", "zh-CN.pak"},
    Version,
};

}  // namespace

// A program folder holding the whole distribution, with its locales in "cef/locales".
class PrestartCheck : public testing::Test {
protected:
    void SetUp() override
    {
        for (const auto &name : Distribution.libraryFiles)
            writeFile(program.path() / name);
        for (const auto &name : Distribution.resourceFiles)
            writeFile(program.path() / name);
        for (const auto &name : Distribution.localeFiles)
            writeFile(locales() / name);
    }
    fs::path locales() const { return program.path() / "cef/locales"; }
    rules::CheckResult check(const std::string &version = Version) const
    {
        return rules::checkRuntimeFiles(Distribution, program.withSeparator(), locales().string(), version);
    }

    TempFolder program;
};

TEST_F(PrestartCheck, CompleteDistributionPasses)
{
    const rules::CheckResult result = check();
    EXPECT_EQ(result.failure, CheckFailure::None);
    EXPECT_EQ(result.message, "");
}

TEST_F(PrestartCheck, FirstFailingTestGivesItsMessage)
{
    const std::string folder = program.withSeparator();
    fs::remove(program.path() / "icudtl.dat");
    fs::remove(locales() / "zh-CN.pak");
    fs::remove(program.path() / "QtWebEngineProcess");

    rules::CheckResult result = check("1.0");
    EXPECT_EQ(result.failure, CheckFailure::LibraryFiles);
    EXPECT_EQ(result.message, rules::failureMessage(CheckFailure::LibraryFiles, folder));

    writeFile(program.path() / "QtWebEngineProcess");
    result = check("1.0");
    EXPECT_EQ(result.failure, CheckFailure::ResourceFiles);
    EXPECT_EQ(result.message, rules::failureMessage(CheckFailure::ResourceFiles, folder));

    writeFile(program.path() / "icudtl.dat");
    result = check("1.0");
    EXPECT_EQ(result.failure, CheckFailure::LocaleFiles);
    EXPECT_EQ(result.message, rules::failureMessage(CheckFailure::LocaleFiles, locales().string() + "/"));

    writeFile(locales() / "zh-CN.pak");
    result = check("1.0");
    EXPECT_EQ(result.failure, CheckFailure::Version);
    EXPECT_EQ(result.message,
              "Unsupported CEF version !\n\nUse only the Qt WebEngine build 6.4.2 that Kelvora was built for.");
}

TEST_F(PrestartCheck, LocaleFolderWithItsOwnSeparatorIsNamedWithOne)
{
    fs::remove(locales() / "en-US.pak");
    const rules::CheckResult result =
        rules::checkRuntimeFiles(Distribution, program.withSeparator(), locales().string() + "/", Version);
    EXPECT_EQ(result.message, rules::failureMessage(CheckFailure::LocaleFiles, locales().string() + "/"));
}

TEST_F(PrestartCheck, AFolderIsNotAFile)
{
    fs::remove(program.path() / "icudtl.dat");
    fs::create_directory(program.path() / "icudtl.dat");
    EXPECT_EQ(check().failure, CheckFailure::ResourceFiles);
}

TEST_F(PrestartCheck, EmptyLocaleSettingChecksAndNamesLocalesInTheProgramFolder)
{
    const std::string programFolder = program.withSeparator();
    const rules::CheckResult missing = rules::checkRuntimeFiles(Distribution, programFolder, "", Version);
    EXPECT_EQ(missing.failure, CheckFailure::LocaleFiles);
    EXPECT_EQ(missing.message, "CEF locale files missing !\n\n"
                               "Make sure all the CEF locale files can be found in this directory :\n"
                               + rules::wrapText(programFolder + "locales/"));

    for (const auto &name : Distribution.localeFiles)
        writeFile(program.path() / "locales" / name);
    EXPECT_EQ(rules::checkRuntimeFiles(Distribution, programFolder, "", Version).failure, CheckFailure::None);
}

TEST(PrestartMessage, HeadingSentenceAndWrappedFolder)
{
    const std::string folder = "/opt/kelvora/";
    EXPECT_EQ(rules::failureMessage(CheckFailure::LibraryFiles, folder),
              "CEF framework files missing !\n\n"
              "Make sure all the CEF framework files can be found in this directory :\n/opt/kelvora/");
    EXPECT_EQ(rules::failureMessage(CheckFailure::ResourceFiles, folder),
              "CEF resources missing !\n\n"
              "Make sure all the CEF resources can be found in this directory :\n/opt/kelvora/");
    EXPECT_EQ(rules::failureMessage(CheckFailure::LocaleFiles, folder + "locales/"),
              "CEF locale files missing !\n\n"
              "Make sure all the CEF locale files can be found in this directory :\n/opt/kelvora/locales/");
    const std::string longFolder = "/" + std::string(59, 'a') + "/";
    EXPECT_EQ(rules::failureMessage(CheckFailure::ResourceFiles, longFolder),
              "CEF resources missing !\n\n"
              "Make sure all the CEF resources can be found in this directory :\n"
              + longFolder.substr(0, 50) + "\n" + longFolder.substr(50));
}

TEST(PrestartMessage, WrapsAtFiftyCharacters)
{
    const std::string a50(50, 'a'), b50(50, 'b'), c20(20, 'c');
    const std::string e10 = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";  // two bytes each
    std::string e50;
    for (int i = 0; i < 5; ++i)
        e50 += e10;
    struct Row { std::string text; std::string wrapped; };
    const std::vector<Row> table = {
        {a50 + b50 + c20, a50 + "\n" + b50 + "\n" + c20},
        {a50, a50},
        {a50 + "b", a50 + "\nb"},
        {"", ""},
        {e50 + e10, e50 + "\n" + e10},  // characters, not bytes, and never a split character
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(rules::wrapText(row.text), row.wrapped);
    }
    EXPECT_EQ(rules::wrapText("abcdefg", 3), "abc\ndef\ng");
}

TEST(RepairAdvice, NamesTheProgramsPackageAndTheRuntimes)
{
    EXPECT_EQ(rules::repairAdvice("libqt6webenginecore6 libqt6webenginecore6-bin"),
              "To repair: sudo apt-get install --reinstall kelvora libqt6webenginecore6 libqt6webenginecore6-bin");
    EXPECT_EQ(rules::repairAdvice(""), "To repair: sudo apt-get install --reinstall kelvora");
}
