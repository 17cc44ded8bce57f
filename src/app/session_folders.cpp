#include "app/session_folders.h"

#include "files/folder_deletion.h"

SessionFolders::SessionFolders(const rules::RuntimeSettings &settings, const std::filesystem::path &workingFolder)
    : workingFolder_(workingFolder)
{
    if (settings.deleteCache)
        folders_.emplace_back(settings.cache);
    if (settings.deleteCookies)
        folders_.emplace_back(settings.cookies);
}

void SessionFolders::clearAtStart()
{
    for (const std::filesystem::path &folder : folders_)
        sweep_.moveAside(workingFolder_ / folder);
    sweep_.start();
}

void SessionFolders::clearAtEnd()
{
    deleteSessionFolders();
    sweep_.finish();
}

void SessionFolders::deleteSessionFolders()
{
    for (const std::filesystem::path &folder : folders_)
        files::deleteFolderTree(workingFolder_ / folder);
    // The program never changes its working folder, so "." is still the one it started in.
    std::error_code error;
    if (!std::filesystem::equivalent(workingFolder_, ".", error) || error)
        for (const std::filesystem::path &folder : folders_)
            files::deleteFolderTree(folder);
}
