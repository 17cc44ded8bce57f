// Deletion while someone changes the tree under it. Runs with the attack library preloaded, which
// makes each change at the moment the walk opens a folder (see attack_shim.cpp).

#include "files/folder_deletion.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Arm = void (*)(const char *kind, const char *at, const char *target, const char *away);
using Count = int (*)();

std::string readFile(const fs::path &file)
{
    std::ostringstream content;
    content << std::ifstream(file).rdbuf();
    return content.str();
}

struct Attack {
    const char *what;
    std::vector<const char *> tree;  // files below the cache folder
    const char *kind;
    const char *at;                  // the name whose opening sets it off
    bool cacheGone;                  // whether the deletion can still finish
};

}  // namespace

TEST(FolderDeletionUnderAttack, NothingOutsideTheTreeIsTouched)
{
    const auto arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "kelvora_attack_arm"));
    const auto attacksMade = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "kelvora_attacks_made"));
    ASSERT_TRUE(arm && attacksMade) << "needs the attack library preloaded (LD_PRELOAD=libkelvora_attack_shim.so)";

    const Attack attacks[] = {
        {"a folder inside swapped for a link to an outside folder", {"a/victim/x.txt", "a/y.txt"}, "link", "victim",
         true},
        {"the folder itself swapped for a link", {"x.txt"}, "link", "cache", true},
        // The way back up then leads outside, where folders of the same names as those still to go wait.
        {"the folder being emptied moved out of the tree", {"p/s1/x.txt", "p/s2/x.txt"}, "move-out", "..", false},
    };
    for (const Attack &attack : attacks) {
        SCOPED_TRACE(attack.what);
        TempFolder work;
        TempFolder outside;
        const fs::path cache = work.path() / "cef/cache";
        for (const char *file : attack.tree)
            writeFile(cache / file);
        for (const char *kept : {"target/kept.txt", "s1/kept.txt", "s2/kept.txt"})
            writeFile(outside.path() / kept, "kept");
        const fs::path away = outside.path() / "away";
        const int before = attacksMade();

        arm(attack.kind, attack.at, (outside.path() / "target").c_str(), away.c_str());
        files::deleteFolderTree(cache);
        arm("", "", "", "");

        ASSERT_EQ(attacksMade(), before + 1) << "the attack never happened";
        EXPECT_TRUE(fs::exists(fs::symlink_status(away)));
        for (const char *kept : {"target/kept.txt", "s1/kept.txt", "s2/kept.txt"})
            EXPECT_EQ(readFile(outside.path() / kept), "kept") << kept;
        if (attack.cacheGone)
            EXPECT_FALSE(fs::exists(fs::symlink_status(cache)));
    }
}
