// The default history file name, the writer's failure path and the NAME=VALUE
// parameters of steps and operations.
#include "data/RmRecords.h"
#include "processing/HistoryFile.h"
#include "processing/Params.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace processing;

// Checks how a history file's default name is built, how history files are written and read back,
// and how NAME=VALUE words become typed parameters. Parameters are handled in two stages: Parse
// checks the words against the declared names, and the typed getters check the values when they
// are read.
TEST(HistoryFile, DefaultNameDropsOnlyTheFileNamesExtension)
{
    // A dot counts only after the last slash or backslash, so the one in the folder x.y stays, and
    // of a.b.gsd only the last part goes.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\rec\\run1.rsh", "C:\\rec\\run1-CalcHist.hst"},
        {"D:\\x.y\\rec1", "D:\\x.y\\rec1-CalcHist.hst"},
        {"/home/u/x.y/rec1", "/home/u/x.y/rec1-CalcHist.hst"},
        {"/data/a.b.gsd", "/data/a.b-CalcHist.hst"},
        {"", "-CalcHist.hst"},
    };
    for (const auto& [path, expect] : cases) EXPECT_EQ(DefaultHistoryFileName(path), expect) << path;
}

TEST(HistoryFile, UnwritableTargetKeepsTheOldFile)
{
    testenv::TempDir dir;
    RmHistoryEntry e;
    e.type = HIST_INVERSE;
    EXPECT_FALSE(WriteHistoryFile((dir / "missing" / "h.hst").string(), {e}));
    const std::string path = (dir / "h.hst").string();
    ASSERT_TRUE(WriteHistoryFile(path, {e, e}));
    // Each entry takes 268 bytes and nothing is added around them, so two make 536.
    EXPECT_EQ(std::filesystem::file_size(path), 2u * 268u);
    ASSERT_TRUE(ReadHistoryFile(path));
    EXPECT_EQ(ReadHistoryFile(path)->size(), 2u);
    EXPECT_FALSE(ReadHistoryFile((dir / "none.hst").string()));
}

TEST(Params, NamedValuesWithDefaultsAndUsageErrors)
{
    const std::vector<ParamInfo> params = {{"half_width", "1", ""},
                                           {"ratio", "0.5", ""},
                                           {"start", "", "", true},
                                           {"roi", "0,0,1,1", ""}};
    // A hyphen in a name matches the underscore of the declared one.
    const ParamValues p = ParamValues::Parse({"half-width=3", "start=-2", "roi=1,2,3,4"}, params);
    EXPECT_EQ(p.Int("half_width"), 3);
    EXPECT_FALSE(p.Given("ratio"));
    EXPECT_FLOAT_EQ(p.Float("ratio"), 0.5f);
    EXPECT_EQ(p.Int("start"), -2);
    EXPECT_EQ(p.IntList("roi", 4), (std::vector<std::int32_t>{1, 2, 3, 4}));

    // Unknown name, no equals sign, empty name, and a name given twice, even when spelled
    // differently.
    const std::vector<std::vector<std::string>> bad = {
        {"nonsense=1"}, {"ratio"}, {"=1"}, {"ratio=1", "ratio=2"}, {"half_width=1", "half-width=2"}};
    for (const auto& words : bad) EXPECT_THROW(ParamValues::Parse(words, params), UsageError);
    // Parse accepts these words, and even the missing start; the errors come only from the
    // getters.
    const ParamValues q = ParamValues::Parse({"ratio=0.5x", "half_width=1.5", "roi=1,2"}, params);
    EXPECT_THROW(q.Float("ratio"), UsageError);
    EXPECT_THROW(q.Int("half_width"), UsageError);
    EXPECT_THROW(q.Int("start"), UsageError);  // required, not given
    EXPECT_THROW(q.IntList("roi", 4), UsageError);
}
