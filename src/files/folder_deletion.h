#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>

namespace files {

// Deletes `folder` with everything in it, depth first. Read-only files and folders go too. A symbolic link
// is removed as a link; what it points to is never touched. What cannot be deleted is skipped silently.
// An empty path or a folder that does not exist: nothing happens. A file in the folder's place, or a link
// to one, stays; a link to a folder loses only the link. A path that ends in "." or ".." is left alone.
//
// The walk is safe in a tree that someone else changes while it runs:
// - every folder is opened by descriptor from the folder above it, never through a link, so a folder
//   swapped for a link between listing and opening is removed as a link;
// - it never crosses onto another mount (another device, or a bind mount of the same one);
// - permissions are changed only on folders it holds open, never on a file, so a file hard-linked
//   from outside keeps its mode;
// - it holds a handful of descriptors at any depth and never builds a full path, so trees deeper
//   than PATH_MAX go too.
// On Windows (folder_deletion_win32.cpp) links, junctions and mounted volumes are removed as links and
// never entered, read-only files and folders go too, and paths may be of any length; but the walk goes
// by path, so it is not safe against someone who changes the tree while it runs.
void deleteFolderTree(const std::filesystem::path &folder);

#ifndef _WIN32
// Removes the entry `name` of the folder open as `folderFd`, whatever it is: a folder as above, anything
// else (a link included) unlinked. Stops early, leaving the rest, once `stop` is requested.
void removeEntryAt(int folderFd, const char *name, std::stop_token stop = {});

// Calls `visit` with the name of each entry of the folder open as `folderFd` but "." and "..", and
// whether it is a folder (a link never is), until `visit` returns false. `folderFd` stays open; the
// folder may be changed while it is listed.
void forEachEntryOf(int folderFd, const std::function<bool(const char *name, bool isFolder)> &visit);
#endif

}  // namespace files
