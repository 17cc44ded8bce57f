/*
 * Drives files::FolderSweep the way a start-up does: moveAside for each folder, then start, then
 * finish. Moving aside frees the folder's name at once and leaves the old tree beside it under a
 * name with FolderSweep::Prefix; the removal follows after start, and finish waits for it. The
 * tests look at the parent folder between and after these steps, also when a run was cut short or
 * the folder can't be renamed.
 */
#include "files/folder_sweep.h"

#include "child_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A link counts as present even when its target is missing.
bool gone(const fs::path &entry)
{
    return !fs::exists(fs::symlink_status(entry));
}

// Sorted, because a directory iterator gives no fixed order and the result is compared with a
// list.
std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Finds the trees moved aside by their prefix alone, so the tests don't depend on the rest of the
// name.
std::vector<fs::path> sweptIn(const fs::path &folder)
{
    std::vector<fs::path> swept;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(files::FolderSweep::Prefix))
            swept.push_back(entry.path());
    return swept;
}

}  // namespace

class FolderSweep : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *folder : {"cache", "cookies"}) {
            writeFile(cef() / folder / "old-run.txt", "old");
            writeFile(cef() / folder / "nested/deeper/old-run.txt", "old");
            // Read-only entries make the removal deal with modes as well when the tests don't run
            // as root.
            chmod((cef() / folder / "old-run.txt").c_str(), 0444);
            chmod((cef() / folder / "nested/deeper").c_str(), 0555);
        }
        writeFile(cef() / "User Data/keep.txt", "keep");
        // A hidden entry without the prefix, which the search for leftovers must not take.
        writeFile(cef() / ".not-ours", "keep");
    }

    fs::path cef() const { return work.path() / "cef"; }

    // Both folders taken and removed as start-up does it.
    void sweepAtStart()
    {
        files::FolderSweep sweep;
        sweep.moveAside(cef() / "cache");
        sweep.moveAside(cef() / "cookies");
        sweep.start();
        sweep.finish();
    }

    void expectOnlyKeptEntries()
    {
        // The exact list catches a leftover tree as well as a lost neighbour.
        EXPECT_EQ(namesIn(cef()), (std::vector<std::string>{".not-ours", "User Data"}));
        EXPECT_TRUE(fs::exists(cef() / "User Data/keep.txt"));
    }

    TempFolder work;
};

TEST_F(FolderSweep, FoldersLeaveTheirPlaceAtOnceAndGoOnTheThread)
{
    files::FolderSweep sweep;
    sweep.moveAside(cef() / "cache");
    sweep.moveAside(cef() / "cookies");

    // Before the removal starts, nothing is left where the runtime looks; the old trees wait aside.
    EXPECT_TRUE(gone(cef() / "cache"));
    EXPECT_TRUE(gone(cef() / "cookies"));
    const std::vector<fs::path> swept = sweptIn(cef());
    ASSERT_EQ(swept.size(), 2u);
    // The deepest file is still there, so the tree was moved whole and nothing has been removed
    // yet.
    for (const fs::path &tree : swept)
        EXPECT_TRUE(fs::exists(tree / "nested/deeper/old-run.txt")) << tree;

    sweep.start();
    sweep.finish();
    expectOnlyKeptEntries();
}

TEST_F(FolderSweep, WhatStandsInAFolderPlace)
{
    TempFolder outside;
    writeFile(outside.path() / "folder/kept.txt");
    writeFile(outside.path() / "file.txt");
    // Clears what SetUp made, so each case alone decides what stands at `cache`. `cookies` stays
    // missing, which gives every sweep a missing folder too.
    fs::remove_all(cef() / "cache");
    fs::remove_all(cef() / "cookies");

    struct Case {
        const char *what;
        std::function<void(const fs::path &)> plant;
        // Whether the planted entry is still in its place after the sweep: a file or a link to one
        // is, a link to a folder isn't.
        bool stays;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path &) {}, false},
        {"a file", [](const fs::path &place) { writeFile(place); }, true},
        {"a link to a file", [&](const fs::path &place) { fs::create_symlink(outside.path() / "file.txt", place); },
         true},
        {"a link to a folder",
         [&](const fs::path &place) { fs::create_directory_symlink(outside.path() / "folder", place); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path place = cef() / "cache";
        c.plant(place);
        sweepAtStart();
        EXPECT_EQ(!gone(place), c.stays);
        EXPECT_TRUE(sweptIn(cef()).empty());
        EXPECT_TRUE(fs::exists(outside.path() / "folder/kept.txt"));
        EXPECT_TRUE(fs::exists(outside.path() / "file.txt"));
        // Makes room for the next case; removing a missing entry is no error.
        fs::remove(place);
    }

    files::FolderSweep sweep;
    // Neither an empty path nor the root has a last name that could be moved aside.
    EXPECT_NO_THROW(sweep.moveAside(fs::path()));
    EXPECT_NO_THROW(sweep.moveAside("/"));
    EXPECT_TRUE(sweptIn(cef()).empty());
}

TEST_F(FolderSweep, RemovalCutShortIsFinishedAtTheNextStart)
{
    // 100 files in each of 30 subfolders, file 31 being `1/31`, so that the removal has some work
    // to do.
    for (int more = 0; more < 3000; ++more)
        writeFile(cef() / "cache" / std::to_string(more % 30) / std::to_string(more));

    // A crash (or power cut) right after the folders were moved aside: nothing removed, nothing cleaned up.
    const auto crashAfterMoving = [this] {
        // Never deleted, so its destructor can't tidy up, and the child ends with _exit.
        auto *sweep = new files::FolderSweep;
        sweep->moveAside(cef() / "cache");
        sweep->moveAside(cef() / "cookies");
        return true;
    };
    ASSERT_TRUE(passesInChild(crashAfterMoving));
    ASSERT_EQ(sweptIn(cef()).size(), 2u);

    // The next run's runtime filled new folders; that run is closed while it is removing.
    writeFile(cef() / "cache/second-run.txt");
    writeFile(cef() / "cookies/second-run.txt");
    {
        // finish isn't called here: the sweep is destroyed right after its start. It also meets
        // the two trees of the crashed run, and what it leaves is up to the next sweep.
        files::FolderSweep sweep;
        sweep.moveAside(cef() / "cache");
        sweep.moveAside(cef() / "cookies");
        sweep.start();
    }

    writeFile(cef() / "cache/third-run.txt");
    sweepAtStart();
    expectOnlyKeptEntries();
}

TEST_F(FolderSweep, ParentWithoutWritePermissionEmptiesTheFolderInPlace)
{
    const auto sweepInReadOnlyParent = [this] {
        // Created by the unprivileged user, who then owns the tree and may empty it.
        writeFile(cef() / "cache/mine/old.txt");
        // Renaming `cache` needs write permission on its parent, so the folder can't be moved
        // aside and has to stay, emptied.
        chmod(cef().c_str(), 0555);
        sweepAtStart();
        EXPECT_TRUE(fs::is_directory(cef() / "cache"));
        EXPECT_TRUE(fs::is_empty(cef() / "cache"));
        EXPECT_TRUE(sweptIn(cef()).empty());
        return true;
    };
    // SetUp's folders belong to the user running the tests, and runUnprivileged hands over only
    // the top folder, not what is below it.
    fs::remove_all(cef());
    EXPECT_TRUE(runUnprivileged(work.path(), sweepInReadOnlyParent));
}

TEST_F(FolderSweep, FolderThatIsAMountPointIsEmptiedInPlace)
{
    SKIP_WITHOUT_PRIVATE_MOUNTS();
    const auto sweepMountedCache = [this] {
        // The namespace has to come first, or the tmpfs would be mounted for the test runner too.
        // A mount point can't be renamed, so `cache` can't be moved aside.
        if (!enterPrivateMounts() || mount("none", (cef() / "cache").c_str(), "tmpfs", 0, nullptr) != 0)
            return false;
        writeFile(cef() / "cache/nested/old.txt");
        sweepAtStart();
        EXPECT_TRUE(fs::is_directory(cef() / "cache"));
        EXPECT_TRUE(fs::is_empty(cef() / "cache"));
        // Its neighbour is an ordinary folder and goes completely in the same sweep.
        EXPECT_TRUE(gone(cef() / "cookies"));
        EXPECT_TRUE(sweptIn(cef()).empty());
        return true;
    };
    EXPECT_TRUE(passesInChild(sweepMountedCache));
}
