// The administrator's settings on Windows, read from the machine's own policy key and %ProgramData%:
// the policy value wins over the file and keeps the file's rules. Changes HKEY_LOCAL_MACHINE, so it
// runs as an administrator (as in wine's prefix) and puts back no earlier value: for test machines only.
#include "files/administrator_settings.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string BuiltIn = "http://classroom.kelvora.test";
// The same key as SubKey, in the form in which origins and error messages show it; the two must
// change together.
const std::string Key = "HKLM\\Software\\Policies\\Kelvora";
const wchar_t *const SubKey = L"Software\\Policies\\Kelvora";

// %ProgramData% as the environment names it: the file's place is asked of Windows another way.
fs::path settingsFile()
{
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
    return fs::path(folder) / "Kelvora" / "kelvora.conf";
}

// Each test begins and ends with neither policy key nor settings folder. Clearing beforehand as
// well removes what an interrupted run left behind.
class AdministratorSettings : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        // Takes the key's values with it. The result is ignored because the key is often not
        // there.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, SubKey, KEY_WOW64_64KEY, 0);
        std::error_code error;
        // Removes the whole Kelvora folder, not just the file. With the error argument a failure
        // doesn't throw out of SetUp or TearDown.
        fs::remove_all(settingsFile().parent_path(), error);
    }
    static void writeFile(const std::string &text)
    {
        fs::create_directories(settingsFile().parent_path());
        // Binary mode keeps the line ends exactly as the test wrote them. The temporary stream
        // closes at the end of the statement, so the text is on disk before the settings are read.
        std::ofstream(settingsFile(), std::ios::binary) << text;
    }
    // Null data creates the key without the value. The size is in bytes, and an existing value is
    // replaced together with its type. A failed ASSERT leaves only this helper, not the calling
    // test.
    static void setPolicy(DWORD type, const void *data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, SubKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (data)
            EXPECT_EQ(RegSetValueExW(key, L"ServiceBaseAddress", 0, type, static_cast<const BYTE *>(data), size),
                      ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void setPolicy(const std::wstring &value)
    {
        // The size includes the terminating null, as REG_SZ requires: 29 characters make (29 + 1)
        // * 2 = 60 bytes.
        setPolicy(REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
};

}  // namespace

TEST_F(AdministratorSettings, FileInProgramDataWhenThereIsNoPolicy)
{
    rules::Settings setting = files::readAdministratorSettings(BuiltIn);
    EXPECT_FALSE(setting.error);
    EXPECT_EQ(setting.address, BuiltIn);
    EXPECT_EQ(rules::originOf(setting), "built in");

    writeFile("# c\r\nServiceBaseAddress=https://file.example\r\n");
    setting = files::readAdministratorSettings(BuiltIn);
    EXPECT_FALSE(setting.error);
    EXPECT_EQ(setting.address, "https://file.example");
    EXPECT_EQ(rules::originOf(setting), settingsFile().string() + ", line 2");
    // The expected origin comes from settingsFile() itself, so this pins down the end of the path
    // independently.
    EXPECT_NE(settingsFile().string().find("\\Kelvora\\kelvora.conf"), std::string::npos);

    // The policy key without the value leaves the file to decide.
    setPolicy(REG_SZ, nullptr, 0);
    EXPECT_EQ(files::readAdministratorSettings(BuiltIn).address, "https://file.example");

    writeFile("ServiceBaseAddress=https://file.example/school\n");
    setting = files::readAdministratorSettings(BuiltIn);
    ASSERT_TRUE(setting.error);
    EXPECT_EQ(rules::settingsFailureMessage(*setting.error),
              "Invalid configuration !\n\n" + settingsFile().string() +
                  ":1: ServiceBaseAddress has the path \"/school\"; give only the scheme and the host, with an "
                  "optional port");
}

TEST_F(AdministratorSettings, PolicyValueIsPreferredToTheFile)
{
    writeFile("ServiceBaseAddress=https://file.example\n");
    // The surrounding spaces are dropped from the address and the port is kept.
    setPolicy(L" https://policy.example:8443 ");
    const rules::Settings setting = files::readAdministratorSettings(BuiltIn);
    EXPECT_FALSE(setting.error);
    EXPECT_EQ(setting.address, "https://policy.example:8443");
    EXPECT_EQ(rules::originOf(setting), Key);
}

// A bad policy value doesn't fall back to the file: the error is set and the address stays the
// built-in one, not the file's.
TEST_F(AdministratorSettings, RefusedPolicyValueStopsTheStartEvenWithAGoodFile)
{
    writeFile("ServiceBaseAddress=https://file.example\n");
    struct Row {
        const char *name;
        DWORD type;
        std::wstring data;
        std::string reason;
    };
    // The last row's address is acceptable in itself, so only its type can be the reason for the
    // refusal. The empty row still stores two bytes, the terminating null.
    const Row table[] = {
        {"path", REG_SZ, L"https://policy.example/school",
         "ServiceBaseAddress has the path \"/school\"; give only the scheme and the host, with an optional port"},
        {"empty", REG_SZ, L"", "ServiceBaseAddress is empty"},
        {"keyword", REG_SZ, L"https://evaluation.example",
         "ServiceBaseAddress contains \"evaluation\" (in some letter case), which the program watches addresses for"},
        {"expandable string", REG_EXPAND_SZ, L"https://policy.example",
         "ServiceBaseAddress must be a string value (REG_SZ)"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        // Overwrites the previous row's value, so the rows need no clearing between them.
        setPolicy(row.type, row.data.c_str(), DWORD((row.data.size() + 1) * sizeof(wchar_t)));
        const rules::Settings setting = files::readAdministratorSettings(BuiltIn);
        ASSERT_TRUE(setting.error);
        EXPECT_EQ(rules::describe(*setting.error), Key + ": " + row.reason);
        EXPECT_EQ(setting.address, BuiltIn);
    }
    // A number takes the same refusal as the expandable string: the type is judged, not the data.
    const DWORD number = 1;
    setPolicy(REG_DWORD, &number, sizeof number);
    const rules::Settings setting = files::readAdministratorSettings(BuiltIn);
    ASSERT_TRUE(setting.error);
    EXPECT_EQ(rules::describe(*setting.error), Key + ": ServiceBaseAddress must be a string value (REG_SZ)");
}
