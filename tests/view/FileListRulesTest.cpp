// The File List rules on a temporary folder tree with set times: kinds and
// patterns, listing by name and by date, tree levels, volumes and chains.
#include "view/FileListRules.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace view::filelist;

void Touch(const fs::path& p, int minutesAgo)
{
    std::ofstream(p) << "x";
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

TEST(FileListRules, AllByNameAndByDate)
{
    testenv::TempDir dir;
    // Written in an order unlike both listings; ages in minutes.
    const std::pair<const char*, int> files[] = {
        {"b.avi", 1}, {"a.lsm", 9}, {"z.tif", 3}, {"m.AFM", 7}, {"k.frm", 2},
        {"c.dmm", 8}, {"y.gsd", 4}, {"x.rsh", 6}, {"e.dmh", 5}, {"d.dml", 10},
        {"a.gsd", 11}, {"notes.txt", 0},
    };
    for (const auto& [name, age] : files) Touch(dir / name, age);
    fs::create_directory(dir / "x.rsh.d");
    fs::create_directory(dir / "dir.rsh");  // a folder named like data is never listed
    fs::create_symlink(dir / "dir.rsh", dir / "link.gsd");

    const std::vector<std::string> byName = {"d.dml", "e.dmh", "x.rsh", "a.gsd", "y.gsd", "c.dmm",
                                             "k.frm", "m.AFM", "z.tif", "a.lsm", "b.avi"};
    EXPECT_EQ(ListDataFiles(dir.Path().string(), 7, false), byName);
    const std::vector<std::string> byDate = {"b.avi", "k.frm", "z.tif", "y.gsd", "e.dmh", "x.rsh",
                                             "m.AFM", "c.dmm", "a.lsm", "d.dml", "a.gsd"};
    EXPECT_EQ(ListDataFiles(dir.Path().string(), 7, true), byDate);
    EXPECT_EQ(ListDataFiles(dir.Path().string(), 0, false), std::vector<std::string>{"x.rsh"});
    EXPECT_EQ(ListDataFiles(dir.Path().string(), 4, false),
              (std::vector<std::string>{"k.frm", "m.AFM"}));
    EXPECT_TRUE(ListDataFiles((dir / "missing").string(), 7, false).empty());
    EXPECT_TRUE(ListDataFiles(dir.Path().string(), 9, false).empty());
}

TEST(FileListRules, TreeLevelsVolumesAndChains)
{
    testenv::TempDir dir;
    for (const char* d : {"b", "a", ".hidden", "c"}) fs::create_directory(dir / d);
    fs::create_directory_symlink(dir.Path(), dir / "loop");  // a link back up is no level
    fs::last_write_time(dir / "a", fs::file_time_type::clock::now() - std::chrono::minutes(30));
    fs::last_write_time(dir / "c", fs::file_time_type::clock::now() - std::chrono::minutes(20));
    fs::last_write_time(dir / "b", fs::file_time_type::clock::now() - std::chrono::minutes(10));
    EXPECT_EQ(SubFolders(dir.Path().string(), false), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SubFolders(dir.Path().string(), true), (std::vector<std::string>{"b", "c", "a"}));

    const std::vector<std::string> roots = {"/", "/home", "/home/u/mnt", "/ho"};
    EXPECT_EQ(VolumeOf("/home/u/mnt/data", roots), "/home/u/mnt");
    EXPECT_EQ(VolumeOf("/home/u/data", roots), "/home");
    EXPECT_EQ(VolumeOf("/hom/x", roots), "/");  // "/ho" is no prefix at a "/"
    EXPECT_EQ(FolderChain("/home/u/data", "/home"),
              (std::vector<std::string>{"/home/u/data", "/home/u", "/home"}));
    EXPECT_EQ(FolderChain("/a/b", "/"), (std::vector<std::string>{"/a/b", "/a", "/"}));
    EXPECT_EQ(FolderChain("/", "/"), std::vector<std::string>{"/"});
    EXPECT_EQ(VolumeText("/home"), "[- /home -]");
    EXPECT_EQ(ChildPath("/", "a"), "/a");
    EXPECT_EQ(ChildPath("/a", "b"), "/a/b");
    EXPECT_TRUE(MatchesPattern("X.FRM", "*.frm"));
    EXPECT_FALSE(MatchesPattern(".rsh", "*.rsh"));  // the dot name alone is no data file
}

}  // namespace
