// Deleting a folder tree on Windows: read-only entries, paths longer than MAX_PATH, and links,
// junctions included, removed as links without touching what they point to.
#include "files/folder_deletion.h"
#include "files/folder_sweep.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The `\\?\` prefix lifts the MAX_PATH limit but also turns off the system's own path parsing, so
// the path has to be absolute first: `C:\t` becomes `\\?\C:\t`.
std::wstring extended(const fs::path &path)
{
    return L"\\\\?\\" + fs::absolute(path).wstring();
}

// Adds the attribute to those already set. Windows refuses to delete a file or remove a folder
// that carries it.
void setReadOnly(const fs::path &entry)
{
    const std::wstring path = extended(entry);
    SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_READONLY);
}

// The attributes are those of the entry itself, so a junction counts as present whatever has
// become of its target.
bool present(const fs::path &entry)
{
    return GetFileAttributesW(extended(entry).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A junction, as mklink /J makes one: a folder whose reparse point names `target`. Needs no privilege.
bool makeJunction(const fs::path &junction, const fs::path &target)
{
    // Fails when the name is taken, so the reparse point always goes on a new, empty folder, as
    // Windows demands.
    if (!CreateDirectoryW(junction.wstring().c_str(), nullptr))
        return false;
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const std::wstring print = fs::absolute(target).wstring();
    // Lengths count bytes, not characters, and leave out the closing 0.
    const USHORT substituteBytes = USHORT(substitute.size() * sizeof(wchar_t));
    const USHORT printBytes = USHORT(print.size() * sizeof(wchar_t));
    // The layout of a mount point's reparse data: tag, lengths, then both names, each ending in a 0.
    struct Header {
        DWORD tag;
        USHORT dataLength;
        USHORT reserved;
        USHORT substituteOffset, substituteLength, printOffset, printLength;
    };
    // For the target `C:\out` the names take 20 and 12 bytes, so the buffer has 16 + 20 + 12 + 4 =
    // 52. The vector starts zeroed, which supplies both closing zeros.
    std::vector<char> buffer(sizeof(Header) + substituteBytes + printBytes + 2 * sizeof(wchar_t));
    auto *header = reinterpret_cast<Header *>(buffer.data());
    header->tag = IO_REPARSE_TAG_MOUNT_POINT;
    // The first 8 bytes, from the tag to `reserved`, don't count: 52 gives 44.
    header->dataLength = USHORT(buffer.size() - 8);
    header->substituteOffset = 0;
    header->substituteLength = substituteBytes;
    // Just behind the substitute name and its 0: 20 + 2 = 22 in the same example.
    header->printOffset = USHORT(substituteBytes + sizeof(wchar_t));
    header->printLength = printBytes;
    char *names = buffer.data() + sizeof(Header);
    std::memcpy(names, substitute.data(), substituteBytes);
    std::memcpy(names + header->printOffset, print.data(), printBytes);

    // Backup semantics are needed to open a folder at all, and the reparse flag opens the folder
    // itself rather than what it may point to.
    const HANDLE folder = CreateFileW(junction.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    // `returned` isn't used, but the call requires it when no OVERLAPPED is given.
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), DWORD(buffer.size()), nullptr,
                                      0, &returned, nullptr);
    CloseHandle(folder);
    return made && (GetFileAttributesW(junction.wstring().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

TEST(FolderDeletionWindows, ReadOnlyEntriesAndLongPathsGo)
{
    TempFolder temp;
    const fs::path top = temp.path() / "cef" / "cache";
    writeFile(top / "index");
    writeFile(top / "a" / "b" / "data");
    setReadOnly(top / "index");
    setReadOnly(top / "a" / "b" / "data");
    setReadOnly(top / "a");
    // Below the top, a path of about 700 characters, far beyond MAX_PATH.
    fs::path deep = top;
    for (int level = 0; level < 7; ++level) {
        // Seven different names, from 100 times `k` to 100 times `q`. Each level is created by
        // itself, because CreateDirectoryW makes only the last folder of a path.
        deep /= std::string(100, char('k' + level));
        ASSERT_TRUE(CreateDirectoryW(extended(deep).c_str(), nullptr)) << "level " << level;
    }
    const HANDLE file = CreateFileW(extended(deep / "file").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The handle shares nothing, so the deletion would fail while it is open.
    CloseHandle(file);

    files::deleteFolderTree(top);
    EXPECT_FALSE(present(top));
    EXPECT_TRUE(present(temp.path() / "cef"));
}

// None of these paths names a folder to delete. Following `keep\..` would take the whole temporary
// folder, so both files are checked after each call.
TEST(FolderDeletionWindows, NothingOutsideTheFolderGoes)
{
    TempFolder temp;
    writeFile(temp.path() / "file-in-place");
    writeFile(temp.path() / "keep" / "x");
    for (const fs::path &folder : {fs::path(), temp.path() / "missing", temp.path() / "file-in-place",
                                   temp.path() / "keep" / ".", temp.path() / "keep" / ".."}) {
        SCOPED_TRACE(folder.string());
        files::deleteFolderTree(folder);
        EXPECT_TRUE(present(temp.path() / "file-in-place"));
        EXPECT_TRUE(present(temp.path() / "keep" / "x"));
    }
}

TEST(FolderDeletionWindows, JunctionsGoAsLinks)
{
    TempFolder temp;
    const fs::path outside = temp.path() / "outside";
    writeFile(outside / "precious");
    const fs::path top = temp.path() / "cache";
    writeFile(top / "x");
    // A file system without junctions skips the test instead of failing it.
    if (!makeJunction(top / "inner", outside) || !makeJunction(temp.path() / "cookies", outside))
        GTEST_SKIP() << "this system makes no junctions (error " << GetLastError() << ")";

    // One inside the tree, and one in the folder's own place.
    files::deleteFolderTree(top);
    files::deleteFolderTree(temp.path() / "cookies");
    EXPECT_FALSE(present(top));
    EXPECT_FALSE(present(temp.path() / "cookies"));
    // Both junctions lead here, so a walk that entered either one would have deleted this file.
    EXPECT_TRUE(present(outside / "precious"));
}

TEST(FolderDeletionWindows, SweepDeletesInPlaceAtOnce)
{
    TempFolder temp;
    writeFile(temp.path() / "cef" / "cache" / "x");
    writeFile(temp.path() / "cef" / "cookies" / "y");
    files::FolderSweep sweep;
    sweep.moveAside(temp.path() / "cef" / "cache");
    sweep.moveAside(temp.path() / "cef" / "cookies");
    // Both places have to be free before start() is called.
    EXPECT_FALSE(present(temp.path() / "cef" / "cache"));
    EXPECT_FALSE(present(temp.path() / "cef" / "cookies"));
    sweep.start();
    sweep.finish();
    // Nothing may be left under another name either.
    EXPECT_TRUE(fs::is_empty(temp.path() / "cef"));
}
