/*
 * Takes configuration text through parsing, reading from disk, a policy value and rewriting, and
 * checks what each gives. A failure comes back inside the result, as an optional error with file,
 * line and reason, next to the address to use. The larger tests are tables whose rows hold the
 * input and the expected result, an empty error text meaning success. Two of the tests for written
 * text parse it again, so writer and parser have to agree on the format.
 */
#include "rules/settings_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

const std::string BuiltIn = "http://classroom.kelvora.test";
// For the parser this is only the name to put in errors and origins; the text is passed beside it.
const std::string File = "/etc/kelvora/kelvora.conf";

// Must match the wording in the service address test, since the same clause is expected here after
// the name of the setting.
std::string pathProblem(const std::string &path)
{
    return "has the path \"" + path + "\"; give only the scheme and the host, with an optional port";
}

}  // namespace

TEST(SettingsFile, ReadsTheAddressOrSaysWhereAndWhyNot)
{
    struct Row {
        std::string name, text;
        std::string address;  // the address in use
        // Counted from 1, with CR LF as one line end; 0 means that no line sets the address, as in
        // the file with comments only.
        int line;             // where it is set, or where the error is
        std::string error;    // the reason, or empty
    };
    // The UTF-8 mark is three bytes before the first key. Unless the parser drops it, that key
    // would differ from ServiceBaseAddress and be refused as unknown.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string carriageReturn = "a carriage return without a line feed (old Mac line ends); save the file "
                                       "with Unix (LF) or Windows (CR LF) line ends";
    const Row table[] = {
        {"empty file", "", BuiltIn, 0, ""},
        {"comments only", "# Kelvora\n; settings\n\n   \n", BuiltIn, 0, ""},
        {"commented out", "#ServiceBaseAddress=https://a.example\n", BuiltIn, 0, ""},
        {"plain", "ServiceBaseAddress=https://a.example\n", "https://a.example", 1, ""},
        {"blanks and CRLF", "# c\r\n\r\n \tServiceBaseAddress =  https://a.example:8443 \t\r\n", "https://a.example:8443", 3, ""},
        {"byte-order mark", bom + "ServiceBaseAddress=https://a.example", "https://a.example", 1, ""},
        {"no final line break", "# c\nServiceBaseAddress=https://a.example", "https://a.example", 2, ""},

        {"section", "[General]\nServiceBaseAddress=https://a.example\n", BuiltIn, 1,
         "sections are not used; write ServiceBaseAddress=<address> without a [section] line"},
        {"no equals sign", "\nServiceBaseAddress https://a.example\n", BuiltIn, 2,
         "expected ServiceBaseAddress=<address>, a comment (# or ;) or an empty line"},
        {"key in another case", "serviceBaseAddress=https://a.example\n", BuiltIn, 1,
         "unknown setting \"serviceBaseAddress\"; the settings are ServiceBaseAddress, ProxyServer and ProxyAutoConfigAddress"},
        {"misspelt key", "# c\nServiceBaseAdress=https://a.example\n", BuiltIn, 2,
         "unknown setting \"ServiceBaseAdress\"; the settings are ServiceBaseAddress, ProxyServer and ProxyAutoConfigAddress"},
        {"set twice", "ServiceBaseAddress=https://a.example\n# c\nServiceBaseAddress=https://b.example\n",
         "https://a.example", 3, "ServiceBaseAddress is set again (first on line 1)"},
        {"path", "\n\nServiceBaseAddress=https://a.example/school\n", BuiltIn, 3,
         "ServiceBaseAddress " + pathProblem("/school")},
        {"empty value", "ServiceBaseAddress=\n", BuiltIn, 1, "ServiceBaseAddress is empty"},
        {"quoted value", "ServiceBaseAddress=\"https://a.example\"\n", BuiltIn, 1, "ServiceBaseAddress contains a quote"},
        {"comment after the value", "ServiceBaseAddress=https://a.example # school\n", BuiltIn, 1,
         "ServiceBaseAddress contains a space"},
        {"keyword", "ServiceBaseAddress=https://qrlogin.example\n", BuiltIn, 1,
         "ServiceBaseAddress contains \"qrlogin\" (in some letter case), which the program watches addresses for"},
        // Read by line feeds alone, the setting would be part of the comment.
        {"old Mac line ends", "# c\rServiceBaseAddress=https://a.example\r", BuiltIn, 1, carriageReturn},
        {"carriage return alone after good lines", "# c\r\nServiceBaseAddress=https://a.example\r\r\n", BuiltIn, 2,
         carriageReturn},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        const rules::Settings setting = rules::parseSettings(row.text, File, BuiltIn);
        EXPECT_EQ(setting.address, row.address);
        if (row.error.empty()) {
            // The streamed text is evaluated only when the expectation fails, which is when there
            // is an error to dereference.
            EXPECT_FALSE(setting.error) << rules::describe(*setting.error);
            EXPECT_EQ(setting.line, row.line);
        } else {
            // The lines below dereference the error, so without one the test has to stop here, and
            // the remaining rows are not run.
            ASSERT_TRUE(setting.error);
            EXPECT_EQ(setting.error->file, File);
            EXPECT_EQ(setting.error->line, row.line);
            EXPECT_EQ(setting.error->reason, row.error);
        }
    }
}

TEST(SettingsFile, ReadsTheProxyOrSaysWhereAndWhyNot)
{
    struct Row {
        std::string name, text;
        rules::Proxy proxy;
        int line;           // where the error is
        std::string error;  // the reason, or empty
    };
    const std::string address = "ServiceBaseAddress=https://a.example\n";
    const Row table[] = {
        {"none", address, {}, 0, ""},
        {"empty values", "ProxyServer=\nProxyAutoConfigAddress= \n", {}, 0, ""},
        {"fixed", address + "ProxyServer = proxy.example:3128\n", {"proxy.example:3128", ""}, 0, ""},
        {"auto-config", "ProxyAutoConfigAddress=http://wpad.example/proxy.pac\n" + address,
         {"", "http://wpad.example/proxy.pac"}, 0, ""},
        {"one of them empty", "ProxyServer=\nProxyAutoConfigAddress=http://wpad.example/proxy.pac\n",
         {"", "http://wpad.example/proxy.pac"}, 0, ""},

        {"no port", address + "ProxyServer=proxy.example\n", {}, 2,
         "ProxyServer has no port; write host:port, such as proxy.example.edu:3128"},
        {"bad auto-config", "ProxyAutoConfigAddress=wpad.example/proxy.pac\n", {}, 1,
         "ProxyAutoConfigAddress does not begin with http:// or https://"},
        {"set again", "ProxyServer=a.example:1\n\nProxyServer=b.example:2\n", {"a.example:1", ""}, 3,
         "ProxyServer is set again (first on line 1)"},
        {"both", "ProxyServer=a.example:1\nProxyAutoConfigAddress=http://wpad.example/p.pac\n",
         {"a.example:1", "http://wpad.example/p.pac"}, 2,
         "ProxyServer and ProxyAutoConfigAddress cannot both be set; keep one of the two"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        const rules::Settings settings = rules::parseSettings(row.text, File, BuiltIn);
        // Compared before the branch on errors, so the rows also fix what a failed parse leaves in
        // the proxy fields.
        EXPECT_EQ(settings.proxy.server, row.proxy.server);
        EXPECT_EQ(settings.proxy.autoConfigAddress, row.proxy.autoConfigAddress);
        if (row.error.empty()) {
            EXPECT_FALSE(settings.error) << rules::describe(*settings.error);
        } else {
            ASSERT_TRUE(settings.error);
            EXPECT_EQ(settings.error->line, row.line);
            EXPECT_EQ(settings.error->reason, row.error);
        }
    }
}

TEST(SettingsFile, AbsentFileGivesTheBuiltInAddressAndAnUnreadableOneAnError)
{
    TempFolder folder;
    const std::string absent = (folder.path() / "kelvora.conf").string();
    const rules::Settings none = rules::readSettings(absent, BuiltIn);
    EXPECT_EQ(none.address, BuiltIn);
    EXPECT_EQ(none.line, 0);
    EXPECT_FALSE(none.error);

    // Written to the path that was absent a moment ago, so only the presence of the file separates
    // the two readings.
    writeFile(folder.path() / "kelvora.conf", "# c\nServiceBaseAddress=https://a.example:8443\n");
    const rules::Settings read = rules::readSettings(absent, BuiltIn);
    EXPECT_EQ(read.address, "https://a.example:8443");
    EXPECT_EQ(read.line, 2);
    EXPECT_FALSE(read.error);

    const std::string notAFile = folder.path().string();
    const rules::Settings unreadable = rules::readSettings(notAFile, BuiltIn);
    ASSERT_TRUE(unreadable.error);
#ifdef _WIN32
    // Windows refuses to open a folder as a file, and calls a path below a file absent.
    EXPECT_EQ(rules::describe(*unreadable.error), notAFile + ": Permission denied");
#else
    // The failure concerns the whole file, so no line number stands between the name and the
    // reason.
    EXPECT_EQ(rules::describe(*unreadable.error), notAFile + ": a folder, not a file");
    // A regular file stands where the path needs a folder. POSIX reports that as ENOTDIR, not as a
    // missing file, and it has to count as an error instead of an absent file.
    const std::string underAFile = (folder.path() / "kelvora.conf/kelvora.conf").string();
    ASSERT_TRUE(rules::readSettings(underAFile, BuiltIn).error);
#endif
}

TEST(SettingsFile, PolicyValueKeepsTheFilesRules)
{
    // Takes the place of the file name in errors and in the origin, with no line number after it.
    const std::string key = "HKLM\\Software\\Policies\\Kelvora";
    struct Row {
        std::string value, address, error;  // the error as the message box shows it, or empty
    };
    // Blanks around the value are trimmed as in the file. A line break inside it is refused, so
    // two addresses in one value never lead to the first being used in silence.
    const Row table[] = {
        {"https://a.example:8443", "https://a.example:8443", ""},
        {" \thttps://a.example  ", "https://a.example", ""},
        {"", BuiltIn, key + ": ServiceBaseAddress is empty"},
        {"https://a.example/school", BuiltIn, key + ": ServiceBaseAddress " + pathProblem("/school")},
        {"https://QRLogin.example", BuiltIn, key + ": ServiceBaseAddress contains \"qrlogin\" (in some letter "
                                                   "case), which the program watches addresses for"},
        {"https://a.example\nhttps://b.example", BuiltIn,
         key + ": ServiceBaseAddress contains a line break; give the whole address on one line"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.value);
        const rules::Settings setting = rules::parsePolicyValue(row.value, key, BuiltIn);
        EXPECT_EQ(setting.address, row.address);
        EXPECT_EQ(setting.error ? rules::describe(*setting.error) : "", row.error);
        // A refused value leaves the built-in address in use, so the origin must not name the key
        // then.
        EXPECT_EQ(rules::originOf(setting), row.error.empty() ? key : "built in");
    }
}

TEST(SettingsFile, OriginNamesTheFileAndLineOrTheBuiltInAddress)
{
    EXPECT_EQ(rules::originOf(rules::parseSettings("# c\nServiceBaseAddress=https://a.example\n", File, BuiltIn)),
              File + ", line 2");
    EXPECT_EQ(rules::originOf(rules::parseSettings("# c\n", File, BuiltIn)), "built in");
}

#ifndef _WIN32
// What stands at the file's place but is no file is refused at once, never waited on.
TEST(SettingsFile, OnlyRegularFilesAreRead)
{
    TempFolder folder;
    const auto file = folder.path() / "kelvora.conf";
    const auto good = folder.path() / "good.conf";
    writeFile(good, "ServiceBaseAddress=https://a.example\n");
    struct Row {
        std::string name;
        // A plain function pointer: a lambda converts to it only when it captures nothing, so the
        // two paths come as arguments.
        void (*make)(const std::filesystem::path &file, const std::filesystem::path &good);
        std::string error;  // empty: the address of `good` is read
    };
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never comes to an end,
    // so a reader that did not check the kind of file would hang here. Links are followed: the
    // last row reads good.conf through one, and the device row is judged by its target.
    const Row table[] = {
        {"named pipe", [](const auto &f, const auto &) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         "a named pipe (FIFO), not a regular file"},
        {"link to nothing", [](const auto &f, const auto &) { std::filesystem::create_symlink("/nowhere/kelvora.conf", f); },
         "a symbolic link to /nowhere/kelvora.conf, which does not exist"},
        {"device", [](const auto &f, const auto &) { std::filesystem::create_symlink("/dev/zero", f); },
         "not a regular file"},
        {"link to a file", [](const auto &f, const auto &g) { std::filesystem::create_symlink(g, f); }, ""},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        // Clears what the row before made. For a link this removes the link and not its target,
        // and on the first pass finding nothing is no error.
        std::filesystem::remove(file);
        row.make(file, good);
        const rules::Settings read = rules::readSettings(file.string(), BuiltIn);
        if (row.error.empty()) {
            EXPECT_FALSE(read.error);
            EXPECT_EQ(read.address, "https://a.example");
        } else {
            ASSERT_TRUE(read.error);
            EXPECT_EQ(rules::describe(*read.error), file.string() + ": " + row.error);
            EXPECT_EQ(read.address, BuiltIn);
        }
    }
}
#endif

TEST(SettingsFile, MessageNamesFileLineAndReason)
{
    // The literal spells out the path in File and has to change with it.
    EXPECT_EQ(rules::settingsFailureMessage({File, 3, "ServiceBaseAddress is empty"}),
              "Invalid configuration !\n\n/etc/kelvora/kelvora.conf:3: ServiceBaseAddress is empty");
}

TEST(SettingsFile, SettingTheAddressKeepsEveryOtherLine)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string set = "ServiceBaseAddress=https://b.example";
    struct Row { std::string name, text, result; };
    // The first line with the key is rewritten as a whole, so blanks around it go, and later ones
    // are removed, because the parser refuses a second. A missing line end stays missing when the
    // last line is replaced. When the setting is added after an unfinished comment, a line end has
    // to come first, or the setting would become part of the comment.
    const Row table[] = {
        {"empty file", "", set + "\n"},
        {"comments kept, value replaced in place",
         "# mine\nServiceBaseAddress=https://a.example\n; also mine\n", "# mine\n" + set + "\n; also mine\n"},
        {"blanks around the key", "  ServiceBaseAddress =https://a.example  \n", set + "\n"},
        {"commented-out setting stays, setting added", "#ServiceBaseAddress=https://a.example",
         "#ServiceBaseAddress=https://a.example\n" + set + "\n"},
        {"later settings go", "ServiceBaseAddress=x\n# c\nServiceBaseAddress=y\n", set + "\n# c\n"},
        {"bad value replaced", "ServiceBaseAddress=https://a.example/path\n", set + "\n"},
        {"CRLF kept", "# c\r\nServiceBaseAddress=https://a.example\r\n", "# c\r\n" + set + "\r\n"},
        {"byte-order mark kept", bom + "ServiceBaseAddress=https://a.example\n", bom + set + "\n"},
        {"no final line break", "# c\nServiceBaseAddress=https://a.example", "# c\n" + set},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        const std::string result = rules::withSetting(row.text, rules::ServiceAddressKey, "https://b.example");
        EXPECT_EQ(result, row.result);
        // Reads the result back: a second setting left further down would show here as an error.
        const rules::Settings read = rules::parseSettings(result, File, BuiltIn);
        EXPECT_FALSE(read.error) << rules::describe(*read.error);
        EXPECT_EQ(read.address, "https://b.example");
    }
}

TEST(SettingsFile, SettingAProxyKeepsTheOtherLinesAndAnEmptyOneRemovesIt)
{
    const std::string text = "# mine\nServiceBaseAddress=https://a.example\nProxyServer=old.example:1\n";
    EXPECT_EQ(rules::withSetting(text, rules::ProxyServerKey, "new.example:2"),
              "# mine\nServiceBaseAddress=https://a.example\nProxyServer=new.example:2\n");
    // An empty value takes the whole line out and leaves no ProxyServer= behind; a key that is not
    // in the text, as below, changes nothing.
    EXPECT_EQ(rules::withSetting(text, rules::ProxyServerKey, ""), "# mine\nServiceBaseAddress=https://a.example\n");
    EXPECT_EQ(rules::withSetting(text, rules::ProxyAutoConfigKey, ""), text);
    // The mark belongs to the file and not to its first line, so it stays when that line goes.
    EXPECT_EQ(rules::withSetting("\xEF\xBB\xBFProxyServer=a.example:1\n# c\n", rules::ProxyServerKey, ""),
              "\xEF\xBB\xBF# c\n");
}

TEST(SettingsFile, NewFileSetsTheAddress)
{
    const rules::Settings read =
        rules::parseSettings(rules::newSettingsFile(rules::ServiceAddressKey, "https://b.example"), File, BuiltIn);
    EXPECT_FALSE(read.error) << rules::describe(*read.error);
    EXPECT_EQ(read.address, "https://b.example");
    // Something stands above the setting in a new file, and since the parser accepts it, those
    // lines are comments or empty.
    EXPECT_GT(read.line, 1);
}
