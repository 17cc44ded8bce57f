// Deleting a folder tree on Windows, by path through Win32: a reparse point (a symbolic link, a
// junction, a mounted volume) is removed as a link and never entered.
#include "files/folder_deletion.h"
#include "files/folder_path.h"

#include <windows.h>

#include <vector>

namespace fs = std::filesystem;

namespace files {

namespace {

// Absolute, with the \\?\ prefix that lifts the limit of MAX_PATH characters.
std::wstring extendedPath(const fs::path &path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    std::wstring text = (error ? path : absolute).lexically_normal().wstring();
    for (wchar_t &c : text)
        if (c == L'/')
            c = L'\\';
    if (text.starts_with(L"\\\\?\\"))
        return text;
    if (text.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + text.substr(2);
    return L"\\\\?\\" + text;
}

// Deleting a read-only file or folder fails until the attribute is cleared. The attribute belongs to
// the file, so one hard-linked from outside loses it there too.
void clearReadOnly(const std::wstring &path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool isRealFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes anything but a real folder: a file, or a link of either kind as a link.
void removeEntry(const std::wstring &path, DWORD attributes)
{
    clearReadOnly(path, attributes);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
    else
        DeleteFileW(path.c_str());
}

// Depth first without recursion, so that no depth of tree exhausts the stack.
void removeFolder(const std::wstring &top, DWORD topAttributes)
{
    struct Pending {
        std::wstring path;
        DWORD attributes;
        bool emptied;
    };
    std::vector<Pending> pending{{top, topAttributes, false}};
    while (!pending.empty()) {
        if (pending.back().emptied) {
            const Pending folder = std::move(pending.back());
            pending.pop_back();
            clearReadOnly(folder.path, folder.attributes);
            RemoveDirectoryW(folder.path.c_str());
            continue;
        }
        pending.back().emptied = true;
        const std::wstring folder = pending.back().path;
        WIN32_FIND_DATAW entry;
        const HANDLE listing = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (listing == INVALID_HANDLE_VALUE)
            continue;
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L'\\' + name;
            if (isRealFolder(entry.dwFileAttributes))
                pending.push_back({path, entry.dwFileAttributes, false});
            else
                removeEntry(path, entry.dwFileAttributes);
        } while (FindNextFileW(listing, &entry));
        FindClose(listing);
    }
}

}  // namespace

void deleteFolderTree(const fs::path &folder)
{
    fs::path parent;
    std::string name;
    if (!splitLastName(folder, parent, name))
        return;
    const std::wstring target = extendedPath(parent / fs::path(name));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;  // nothing there, or a file, which stays
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        removeEntry(target, attributes);  // a link to a folder loses only the link
    else
        removeFolder(target, attributes);
}

}  // namespace files
