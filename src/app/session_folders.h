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
    // The folders that `settings` asks to delete, the cache first.
    explicit SessionFolders(const rules::RuntimeSettings &settings);

    // Moves the old folders aside at once, so that however much they hold the runtime starts
    // without them, and removes them, with what earlier runs left, on a thread of its own. A removal
    // still running when this object goes is cut short and finished at the next start.
    void clearAtStart();

    // Waits for the removal that the start began, then deletes the folders the session has filled.
    void clearAtEnd();

private:
    std::vector<std::filesystem::path> folders_;
    files::FolderSweep sweep_;
};
