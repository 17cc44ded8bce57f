#include "rules/folder_deletion.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

// Runs `check` where permission bits count: as root it would pass without them, so a forked child
// drops to an unprivileged user first. The folder is handed over to that user.
bool runUnprivileged(const fs::path &folder, const std::function<bool()> &check)
{
    if (geteuid() != 0)
        return check();
    if (chown(folder.c_str(), Nobody, Nobody) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        bool passed = false;
        try {
            passed = setgid(Nobody) == 0 && setuid(Nobody) == 0 && check();
        } catch (...) {
            // The child must never return into the test runner.
        }
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void makeReadOnly(const fs::path &entry)
{
    fs::permissions(entry, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

}  // namespace

class FolderDeletion : public testing::Test {
protected:
    fs::path cache() const { return work.path() / "cef/cache"; }

    TempFolder work;
    TempFolder outside;
};

TEST_F(FolderDeletion, RemovesNestedTreeWithReadOnlyEntries)
{
    const bool removed = runUnprivileged(work.path(), [this] {
        writeFile(cache() / "index");
        writeFile(cache() / "a/b/c/deep.bin");
        writeFile(cache() / "locked/inside.txt");
        writeFile(cache() / "a/readonly.txt");
        fs::create_directories(cache() / "locked/empty");
        makeReadOnly(cache() / "a/readonly.txt");
        makeReadOnly(cache() / "locked/empty");
        makeReadOnly(cache() / "locked");
        writeFile(work.path() / "cef/User Data/keep");
        rules::deleteFolderTree(cache());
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
    fs::create_symlink(outside.path() / "gone", cache() / "dangling");

    rules::deleteFolderTree(cache());

    EXPECT_FALSE(fs::exists(fs::symlink_status(cache())));
    EXPECT_TRUE(fs::exists(outside.path() / "folder/kept.txt"));
    EXPECT_TRUE(fs::exists(outside.path() / "file.txt"));
    EXPECT_EQ(fs::file_size(outside.path() / "folder/kept.txt"), 4u);
}

TEST_F(FolderDeletion, FolderThatIsALinkLosesOnlyTheLink)
{
    writeFile(outside.path() / "target/kept.txt");
    fs::create_directories(work.path() / "cef");
    fs::create_directory_symlink(outside.path() / "target", cache());

    rules::deleteFolderTree(cache());

    EXPECT_FALSE(fs::exists(fs::symlink_status(cache())));
    EXPECT_TRUE(fs::exists(outside.path() / "target/kept.txt"));
}

TEST_F(FolderDeletion, MissingFolderEmptyPathOrFileDoNothing)
{
    writeFile(work.path() / "cef/cookies/kept");
    EXPECT_NO_THROW(rules::deleteFolderTree(cache()));
    EXPECT_NO_THROW(rules::deleteFolderTree(fs::path()));
    EXPECT_TRUE(fs::exists(work.path() / "cef/cookies/kept"));

    // Only a folder is deleted: a file in its place, or a link to one, stays.
    writeFile(outside.path() / "file.txt");
    fs::create_symlink(outside.path() / "file.txt", work.path() / "cef/link-to-file");
    rules::deleteFolderTree(work.path() / "cef/cookies/kept");
    rules::deleteFolderTree(work.path() / "cef/link-to-file");
    EXPECT_TRUE(fs::exists(work.path() / "cef/cookies/kept"));
    EXPECT_TRUE(fs::is_symlink(work.path() / "cef/link-to-file"));
}
