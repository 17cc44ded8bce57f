#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace files {

// Clears folders that must be gone before the browser runtime starts, in the same time however much
// they hold. Start-up calls, before the runtime starts:
//
//     files::FolderSweep sweep;
//     sweep.moveAside("cef/cache");
//     sweep.moveAside("cef/cookies");
//     sweep.start();
//
// moveAside renames the folder at once to a hidden name of the program's own in the same parent folder
// (see Prefix), so the runtime never sees an old file; start() then removes the renamed trees on a thread
// of its own, with the same safe walk as deleteFolderTree. Where a folder cannot be renamed (it is a mount
// point, or its parent is not writable) it is deleted in place at once instead. Nothing is reported:
// what cannot be deleted is skipped.
//
// A removal cut short (the program closed early, a crash, a power cut) leaves renamed trees behind; the
// first moveAside for a parent folder finds them by their prefix and start() removes them too.
//
// On Windows (folder_sweep_win32.cpp) nothing is moved aside yet: moveAside deletes the folder in place at
// once, and start() and finish() have nothing to do.
class FolderSweep {
public:
    // Every name this class gives starts with this, followed by the folder's own name and a random part.
    static constexpr std::string_view Prefix = ".kelvora-sweep-";

    FolderSweep() = default;
    // Stops the removal at its next entry and waits for it: the rest goes at the next start.
    ~FolderSweep();
    FolderSweep(const FolderSweep &) = delete;
    FolderSweep &operator=(const FolderSweep &) = delete;

    // Takes `folder` out of its place, as above. An empty path or a missing folder: nothing is moved
    // (leftovers are still collected). Like deleteFolderTree, a file in its place, or a link to one, stays,
    // and a link to a folder is moved and removed as a link.
    void moveAside(const std::filesystem::path &folder);

    // Starts removing what was moved aside and what earlier runs left, once an earlier removal has
    // ended. Later moveAside calls are for a later start().
    void start();

    // Waits until the removal started last has ended: for an orderly end that leaves nothing behind.
    void finish();

private:
    struct Parent {
        int fd = -1;
        std::vector<std::string> names;  // of trees to remove in it
    };

    Parent *parentOf(const std::filesystem::path &folder);
    static void removeAll(const std::vector<Parent> &parents, const std::stop_token &stop);
    static void closeAll(std::vector<Parent> &parents);

    std::vector<Parent> parents_;   // for the next start()
    std::vector<Parent> removing_;  // the worker's, until finish()
    std::jthread worker_;
};

}  // namespace files
