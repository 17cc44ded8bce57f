// Which folder a path names for deletion, and which paths name none.
#include "files/folder_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(FolderPath, TheLastNameAndTheFolderAboveIt)
{
    struct Row { const char *path; const char *parent; const char *name; };
    const Row named[] = {
        {"cef/cache", "cef", "cache"},
        {"cef/cache/", "cef", "cache"},
        {"cache", ".", "cache"},
        {"cef/./cache", "cef", "cache"},
        {"other/../cef/cache", "cef", "cache"},
    };
    for (const Row &row : named) {
        SCOPED_TRACE(row.path);
        std::filesystem::path parent;
        std::string name;
        ASSERT_TRUE(files::splitLastName(row.path, parent, name));
        EXPECT_EQ(parent, std::filesystem::path(row.parent));
        EXPECT_EQ(name, row.name);
    }
    // No last name of their own: "cef/cache/.." must not name "cef".
    for (const char *path : {"", "/", ".", "..", "cef/cache/.", "cef/cache/..", "cef/cache/../"}) {
        SCOPED_TRACE(path);
        std::filesystem::path parent;
        std::string name;
        EXPECT_FALSE(files::splitLastName(path, parent, name));
    }
}
