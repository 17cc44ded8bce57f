/*
 * Builds folder trees on disk, calls files::deleteFolderTree on them and checks both what is gone
 * and what has to survive beside or outside them. The fixture keeps the tree in one temporary
 * folder and the targets of links and mounts in another. Cases that depend on permission bits, a
 * low descriptor limit or mounts run through the helpers of child_process.h, whose result carries
 * the child's failures back to the test.
 */
#include "files/folder_deletion.h"

#include "child_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Takes away the write bits and leaves the others. On a folder this stops an unprivileged user
// from adding or removing entries until the mode is changed back.
void makeReadOnly(const fs::path &entry)
{
    fs::permissions(entry, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// Looks at the entry itself: fs::exists on the plain path would follow a link and report a
// dangling one as gone.
bool gone(const fs::path &entry)
{
    return !fs::exists(fs::symlink_status(entry));
}

// The permission bits as octal text, so mode 0444 gives "444". A link is followed to its target.
std::string modeOf(const fs::path &entry)
{
    std::ostringstream text;
    text << std::oct << static_cast<unsigned>(fs::status(entry).permissions());
    return text.str();
}

// A file that can't be opened gives an empty string and no exception, so a comparison with the
// expected content fails as it should.
std::string readFile(const fs::path &file)
{
    std::ostringstream content;
    content << std::ifstream(file).rdbuf();
    return content.str();
}

// A chain of `depth` folders with long names below `top`, made one level at a time from the level above,
// since its full path is longer than the system takes. A read-only file in every level.
bool makeDeepTree(const fs::path &top, int depth)
{
    // 200 characters stay below the usual limit of 255 for one name; only the whole path gets too
    // long.
    const std::string name(200, 'd');
    fs::create_directories(top);
    int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; folder >= 0 && level < depth; ++level) {
        // The mode 0444 applies to later opens, so creating the file for writing still succeeds.
        close(openat(folder, "file", O_CREAT | O_WRONLY | O_CLOEXEC, 0444));
        const int below = mkdirat(folder, name.c_str(), 0755) == 0
                              ? openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        // The level above is closed once the one below is open, so the chain never holds more than
        // two folders open. A failed step leaves -1 here, which ends the loop and makes the
        // function return false.
        close(folder);
        folder = below;
    }
    if (folder < 0)
        return false;
    close(folder);
    return true;
}

}  // namespace

// `work` holds the tree to delete and its neighbours, `outside` what links and mounts point to.
// The cache folder doesn't exist until a test makes it.
class FolderDeletion : public testing::Test {
protected:
    fs::path cache() const { return work.path() / "cef/cache"; }

    TempFolder work;
    TempFolder outside;
};

// Runs unprivileged because root could remove entries from a read-only folder without changing its
// mode first.
TEST_F(FolderDeletion, RemovesNestedTreeWithReadOnlyEntries)
{
    const bool removed = runUnprivileged(work.path(), [this] {
        writeFile(cache() / "index");
        writeFile(cache() / "a/b/c/deep.bin");
        writeFile(cache() / "locked/inside.txt");
        writeFile(cache() / "a/readonly.txt");
        fs::create_directories(cache() / "locked/empty");
        // The write bits go only after the content is in place: nothing could be created in
        // `locked` afterwards.
        makeReadOnly(cache() / "a/readonly.txt");
        makeReadOnly(cache() / "locked/empty");
        makeReadOnly(cache() / "locked");
        writeFile(work.path() / "cef/User Data/keep");
        files::deleteFolderTree(cache());
        return !fs::exists(cache()) && fs::exists(work.path() / "cef/User Data/keep");
    });
    EXPECT_TRUE(removed);
}

TEST_F(FolderDeletion, LinksInsideAreRemovedWithoutTouchingTheirTargets)
{
    writeFile(outside.path() / "folder/kept.txt", "kept");
    writeFile(outside.path() / "file.txt", "kept");
    fs::create_directories(cache() / "sub");
    fs::create_directory_symlink(outside.path() / "folder", cache() / "sub/to-folder");
    fs::create_symlink(outside.path() / "file.txt", cache() / "to-file");
    // The target is never created, so a walk that asks about the target would take this link for a
    // missing entry and then fail to remove its folder.
    fs::create_symlink(outside.path() / "gone", cache() / "dangling");

    files::deleteFolderTree(cache());

    EXPECT_FALSE(fs::exists(fs::symlink_status(cache())));
    EXPECT_TRUE(fs::exists(outside.path() / "folder/kept.txt"));
    EXPECT_TRUE(fs::exists(outside.path() / "file.txt"));
    // Four bytes are "kept": the file wasn't emptied through the link either.
    EXPECT_EQ(fs::file_size(outside.path() / "folder/kept.txt"), 4u);
}

TEST_F(FolderDeletion, FolderThatIsALinkLosesOnlyTheLink)
{
    writeFile(outside.path() / "target/kept.txt");
    fs::create_directories(work.path() / "cef");
    fs::create_directory_symlink(outside.path() / "target", cache());

    files::deleteFolderTree(cache());

    EXPECT_FALSE(fs::exists(fs::symlink_status(cache())));
    EXPECT_TRUE(fs::exists(outside.path() / "target/kept.txt"));
}

TEST_F(FolderDeletion, MissingFolderEmptyPathOrFileDoNothing)
{
    writeFile(work.path() / "cef/cookies/kept");
    EXPECT_NO_THROW(files::deleteFolderTree(cache()));
    EXPECT_NO_THROW(files::deleteFolderTree(fs::path()));
    EXPECT_TRUE(fs::exists(work.path() / "cef/cookies/kept"));

    // Only a folder is deleted: a file in its place, or a link to one, stays.
    writeFile(outside.path() / "file.txt");
    fs::create_symlink(outside.path() / "file.txt", work.path() / "cef/link-to-file");
    files::deleteFolderTree(work.path() / "cef/cookies/kept");
    files::deleteFolderTree(work.path() / "cef/link-to-file");
    EXPECT_TRUE(fs::exists(work.path() / "cef/cookies/kept"));
    EXPECT_TRUE(fs::is_symlink(work.path() / "cef/link-to-file"));
}

TEST_F(FolderDeletion, FoldersOfEveryModeGoWithTheirContent)
{
    // Each mode lacks at least one of the owner's read, write and search bits, so listing,
    // entering or emptying the folder fails until its mode is changed.
    const mode_t modes[] = {0000, 0100, 0200, 0300, 0400, 0500, 0600};
    const bool removed = runUnprivileged(work.path(), [&] {
        for (const mode_t mode : modes) {
            // The number in the name is decimal: mode 0100 becomes "mode64". The check below
            // builds the names the same way.
            const fs::path folder = cache() / ("mode" + std::to_string(mode));
            writeFile(folder / "file");
            writeFile(folder / "sub/file");
            // The inner folder comes first, since its path can't be resolved once the outer one
            // has lost its search bit.
            chmod((folder / "sub").c_str(), mode);
            chmod(folder.c_str(), mode);
        }
        // Without write permission on the top, its subfolders can't be removed even when they are
        // empty. It has to follow the loop, which still creates folders here.
        chmod(cache().c_str(), 0500);
        files::deleteFolderTree(cache());
        for (const mode_t mode : modes)
            EXPECT_TRUE(gone(cache() / ("mode" + std::to_string(mode)))) << "a folder of mode " << std::oct << mode;
        return gone(cache());
    });
    EXPECT_TRUE(removed);
}

// A hard link shares its inode with the original, so making the link writable before deleting it
// would change the outside file too.
TEST(FolderDeletionOfLinks, HardLinkToAnOutsideReadOnlyFileKeepsItsModeAndContent)
{
    // Without root both passes run as the current user, because runUnprivileged then calls the
    // lambda directly.
    for (const bool asRoot : {true, false}) {
        SCOPED_TRACE(asRoot ? "as root" : "as an unprivileged user");
        TempFolder work;
        TempFolder outside;
        const fs::path cache = work.path() / "cef/cache";
        const fs::path original = outside.path() / "read-only.txt";
        writeFile(original, "outside");
        chmod(original.c_str(), 0444);
        if (!asRoot && geteuid() == 0) {
            // The user's own file elsewhere, which a change of mode would reach.
            ASSERT_EQ(chown(outside.path().c_str(), Nobody, Nobody), 0);
            // Linux can also refuse a hard link to a file that the user neither owns nor may
            // write.
            ASSERT_EQ(chown(original.c_str(), Nobody, Nobody), 0);
        }

        const auto linkAndDelete = [&] {
            writeFile(cache / "sub/own.txt");
            fs::create_hard_link(original, cache / "sub/link");
            fs::create_directories(cache / "locked");
            fs::create_hard_link(original, cache / "locked/link");
            // Removing the link from this folder takes a change of the folder's mode, which must
            // not spread to the file in it.
            chmod((cache / "locked").c_str(), 0555);
            files::deleteFolderTree(cache);
            return gone(cache);
        };
        EXPECT_TRUE(asRoot ? linkAndDelete() : runUnprivileged(work.path(), linkAndDelete));

        EXPECT_EQ(modeOf(original), "444");
        EXPECT_EQ(readFile(original), "outside");
        // From three names back to one: both links are gone and the original is left.
        EXPECT_EQ(fs::hard_link_count(original), 1u);
    }
}

TEST_F(FolderDeletion, OddNamesGo)
{
    // Includes bytes that are not UTF-8, names that look like options or patterns, "..." which
    // unlike "." and ".." is an ordinary name, and one of 255 characters, the usual maximum.
    const std::string names[] = {"line\nbreak", "\xff\xfe not UTF-8", "-rf", "--", "-", " leading space",
                                 "trailing space ", "*?[a]", "back\\slash", "...", ".hidden", std::string(255, 'n')};
    for (const std::string &name : names) {
        writeFile(cache() / name, name);
        writeFile(cache() / "folders" / name / name, name);
        makeReadOnly(cache() / "folders" / name);
    }

    files::deleteFolderTree(cache());

    EXPECT_TRUE(gone(cache()));
}

TEST_F(FolderDeletion, TreeDeeperThanPathMaxGoesWithAFewDescriptors)
{
    // With PATH_MAX at 4096 this is 8192 / 200 = 40 levels, and 40 names with their slashes make
    // 8040 characters.
    constexpr int Depth = 2 * PATH_MAX / 200;  // twice PATH_MAX characters to the bottom
    ASSERT_TRUE(makeDeepTree(cache(), Depth));
    writeFile(work.path() / "cef/User Data/keep");

    // With fewer descriptors to spare than there are levels, a walk that kept one open per level would stop early.
    const auto deleteWithFewDescriptors = [this] {
        // Leaves only the three standard streams open. It runs in the child, so the test runner
        // keeps its own descriptors and limit.
        closefrom(3);
        // Descriptors 0 to 9 are allowed and three are taken, which leaves seven for 40 levels.
        const rlimit few{10, 10};
        setrlimit(RLIMIT_NOFILE, &few);
        files::deleteFolderTree(cache());
        return gone(cache());
    };
    EXPECT_TRUE(passesInChild(deleteWithFewDescriptors));
    EXPECT_TRUE(fs::exists(work.path() / "cef/User Data/keep"));
}

TEST_F(FolderDeletion, LinksThatLoopGoAsLinks)
{
    writeFile(work.path() / "cef/User Data/keep");
    writeFile(cache() / "sub/file");
    // `self` can't be resolved at all, `dot` and `sub/back` lead into the tree again, and `up` and
    // `sub/upper` both lead to `cef`, where the kept file stands.
    const std::pair<const char *, const char *> links[] = {
        {"self", "self"}, {"dot", "."}, {"up", ".."}, {"sub/back", "../sub"}, {"sub/upper", "../.."}};
    for (const auto &[link, target] : links)
        fs::create_symlink(target, cache() / link);

    files::deleteFolderTree(cache());

    EXPECT_TRUE(gone(cache()));
    // "x" is what writeFile puts in a file when no content is given.
    EXPECT_EQ(readFile(work.path() / "cef/User Data/keep"), "x");
}

TEST_F(FolderDeletion, MountsInsideAreLeftAlone)
{
    SKIP_WITHOUT_PRIVATE_MOUNTS();
    writeFile(outside.path() / "folder/kept.txt", "kept");
    writeFile(outside.path() / "folder/sub/kept.txt", "kept");
    writeFile(outside.path() / "file.txt", "kept");
    writeFile(cache() / "a/loose.txt");
    writeFile(cache() / "b/c/loose.txt");
    // A bind mount needs an existing target of the same kind, so a file is made for the file and
    // folders for the folders.
    writeFile(cache() / "a/file-mount");
    fs::create_directories(cache() / "a/same-device");
    fs::create_directories(cache() / "a/other-device");

    const auto mountAndDelete = [&] {
        // Has to come before the first mount: without a namespace of its own the child would mount
        // over the folders the test runner sees.
        if (!enterPrivateMounts())
            return false;
        // A bind mount of the same file system shares the device: only its mount tells it apart.
        EXPECT_EQ(mount((outside.path() / "folder").c_str(), (cache() / "a/same-device").c_str(), nullptr, MS_BIND,
                        nullptr), 0);
        EXPECT_EQ(mount("none", (cache() / "a/other-device").c_str(), "tmpfs", 0, nullptr), 0);
        // Written after the mount, so the file lies in the tmpfs and not in the folder beneath it.
        writeFile(cache() / "a/other-device/kept.txt", "kept");
        EXPECT_EQ(mount((outside.path() / "file.txt").c_str(), (cache() / "a/file-mount").c_str(), nullptr, MS_BIND,
                        nullptr), 0);

        files::deleteFolderTree(cache());

        EXPECT_EQ(readFile(cache() / "a/same-device/kept.txt"), "kept");
        EXPECT_EQ(readFile(cache() / "a/same-device/sub/kept.txt"), "kept");
        EXPECT_EQ(readFile(cache() / "a/other-device/kept.txt"), "kept");
        EXPECT_EQ(readFile(cache() / "a/file-mount"), "kept");
        // The mounts keep `a` in place, but its loose file and the whole of `b`, which holds no
        // mount, still go.
        EXPECT_TRUE(gone(cache() / "a/loose.txt"));
        EXPECT_TRUE(gone(cache() / "b"));
        return true;
    };
    EXPECT_TRUE(passesInChild(mountAndDelete));
    // Checked once more from the test runner, where the originals are seen without the child's
    // mounts.
    EXPECT_EQ(readFile(outside.path() / "folder/sub/kept.txt"), "kept");
    EXPECT_EQ(readFile(outside.path() / "file.txt"), "kept");
}
