#include "app/session_folders.h"

#include "files/folder_deletion.h"

SessionFolders::SessionFolders(const rules::RuntimeSettings &settings)
{
    if (settings.deleteCache)
        folders_.emplace_back(settings.cache);
    if (settings.deleteCookies)
        folders_.emplace_back(settings.cookies);
}

void SessionFolders::clearAtStart()
{
    for (const std::filesystem::path &folder : folders_)
        sweep_.moveAside(folder);
    sweep_.start();
}

void SessionFolders::clearAtEnd()
{
    sweep_.finish();  // what earlier runs left goes first
    for (const std::filesystem::path &folder : folders_)
        files::deleteFolderTree(folder);
}
