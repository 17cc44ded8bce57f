// The browser's cache and cookie folders, which hold one teacher's session. The browser process
// clears them as it starts, before the runtime can see them, and again at its orderly end, so that
// nothing of a session stays behind on a shared computer.
#pragma once

#include "files/folder_sweep.h"
#include "rules/runtime_switches.h"

#include <filesystem>
#include <vector>

class SessionFolders {
public:
    // The folders that `settings` asks to delete, the cache first, below `workingFolder`: where the
    // program was started, as an absolute path, which the profile's folders lie below too.
    SessionFolders(const rules::RuntimeSettings &settings, const std::filesystem::path &workingFolder);

    // Moves the old folders aside at once, so that however much they hold the runtime starts
    // without them, and removes them, with what earlier runs left, on a thread of its own. A removal
    // still running when this object goes is cut short and finished at the next start.
    void clearAtStart();

    // Deletes the folders the session has filled, then waits for the removal that the start began:
    // an end cut short (a session manager's time-out) leaves at most what earlier runs left, which
    // the next start removes.
    void clearAtEnd();

    // The folders the session has filled, at once. Where the working folder was replaced while the
    // program ran, the ones in the folder it started in go too: the profile wrote there before.
    void deleteSessionFolders();

private:
    std::filesystem::path workingFolder_;
    std::vector<std::filesystem::path> folders_;  // relative to the working folder
    files::FolderSweep sweep_;
};
