/*
 * Checks the rules behind the settings dialogs without opening one: memory choices and the frame
 * counts they allow, gain texts turned into numbers, and folder paths. Most cases are pairs of
 * input and expected result, with edge values for input that is unreadable, out of range or too
 * long.
 */
#include "app/SettingsDialogRules.h"

#include "platform/Folders.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsDialogRulesTest, MemoryChoicesAndFrameCounts)
{
    ASSERT_EQ(MEMORY_CHOICES.size(), 7u);
    EXPECT_STREQ(MEMORY_CHOICES[0].text, " 32M");
    EXPECT_STREQ(MEMORY_CHOICES[5].text, "  1G");
    EXPECT_EQ(MEMORY_CHOICES[6].megabytes, 2048);
    EXPECT_EQ(MemoryChoiceIndex(256), 3);
    EXPECT_EQ(MemoryChoiceIndex(300), -1);

    struct Case {
        int mb;
        std::size_t row;
        std::int64_t frames;
    };
    const Case cases[] = {
        {256, 0, 10485},                                    // "Sarnex" 100 x 100
        {256, 1, 21845},                                    // 96 x 64
        {256, 3, 1365},    {32, 5, 546}, {2048, 0, 83886},  // 2 GB does not overflow
        {2048, 1, 174762},
    };
    // The count is the memory in bytes divided by the frame's bytes, cut to a whole number. For 96
    // x 64 pixels of 2 bytes, 268435456 / 12288 = 21845.33 gives 21845. 2048 MB is 2147483648
    // bytes, one more than a 32-bit int holds.
    for (const Case& c : cases)
        EXPECT_EQ(MaxFrames(c.mb, FRAME_COUNT_ROWS[c.row].bytesPerFrame), c.frames)
            << c.mb << " MB row " << c.row;
    EXPECT_STREQ(FRAME_COUNT_ROWS[0].kind, "Sarnex");
    EXPECT_STREQ(FRAME_COUNT_ROWS[1].size, "96 x 64");
    // A frame size of zero gives no frames instead of a division by zero.
    EXPECT_EQ(MaxFrames(256, 0), 0);

    EXPECT_EQ(Hx02MemoryIndex(512), 0);
    EXPECT_EQ(Hx02MemoryIndex(1024), 1);
    EXPECT_EQ(Hx02MemoryIndex(0), -1);
    EXPECT_EQ(Hx02MemoryForIndex(0), 512);
    EXPECT_EQ(Hx02MemoryForIndex(1), 1024);
}

TEST(SettingsDialogRulesTest, GainFields)
{
    struct Mon {
        const char* text;
        std::optional<std::int16_t> value;
    };
    const Mon mons[] = {
        {"2.55", 25},          {"1", 10},          {" 0.1", 1},           {"-1.29", -12},
        {"abc", std::nullopt}, {"", std::nullopt}, {"1e9", std::nullopt},
    };
    // The value is kept in tenths and cut towards zero: 2.55 becomes 25 and -1.29 becomes -12.
    // Text without a number, or a number too large for 16 bits, gives no value.
    for (const Mon& m : mons) EXPECT_EQ(ParseMonitorGainTimes10(m.text), m.value) << m.text;
    EXPECT_EQ(FormatMonitorGain(25), "2.5");
    EXPECT_EQ(FormatMonitorGain(10), "1.0");

    struct Gain {
        const char* text;
        std::int16_t value;
    };
    const Gain gains[] = {{"12", 12}, {"-5", 0}, {"x", 0}, {"", 0}, {" 7", 7}, {"40000", 32767}};
    // Unlike the monitor gain, this always yields a number: unreadable or negative text becomes 0,
    // and 40000 is held at 32767.
    for (const Gain& g : gains) EXPECT_EQ(ParseUnsignedGain(g.text), g.value) << g.text;
}

TEST(SettingsDialogRulesTest, FolderChainAndInitialFolder)
{
    using V = std::vector<std::string>;
    // The chain runs from the folder itself up to the root; a trailing slash adds no entry.
    EXPECT_EQ(FolderChain("/data/exp"), (V{"/data/exp", "/data", "/"}));
    EXPECT_EQ(FolderChain("/data/exp/"), (V{"/data/exp", "/data", "/"}));
    EXPECT_EQ(FolderChain("/"), (V{"/"}));
    EXPECT_EQ(FolderChain("C:\\a\\b"), (V{"C:\\a\\b", "C:\\a", "C:"}));
    EXPECT_EQ(FolderChain(""), V{});

    testenv::ScopedDataRoot root;
    EXPECT_EQ(InitialFolderFor(""), folders::DataRoot());
    EXPECT_EQ(InitialFolderFor("/tmp/x"), std::filesystem::path("/tmp/x"));
    EXPECT_EQ(InitialFolderFor("c:\\Quorivantel\\data"),
              folders::MapWindowsPath("c:\\Quorivantel\\data"));
    EXPECT_EQ(InitialFolderFor("D:\\Exp"), folders::MapWindowsPath("D:\\Exp"));
}

TEST(SettingsDialogRulesTest, BrowseForFolderResult)
{
    std::string buffer = "old";
    // 2 means cancelled and 1 chosen; a cancelled dialog must leave the buffer alone.
    EXPECT_EQ(BrowseForFolderResult(std::nullopt, buffer, 260), 2);
    EXPECT_EQ(buffer, "old");
    EXPECT_EQ(BrowseForFolderResult(std::string("/home/u/data"), buffer, 260), 1);
    EXPECT_EQ(buffer, "/home/u/data");
    // A path that does not fit the buffer: chosen, but the buffer stays.
    EXPECT_EQ(BrowseForFolderResult(std::string(300, 'a'), buffer, 260), 1);
    EXPECT_EQ(buffer, "/home/u/data");
    // The longest path taken is 259 characters for a size of 260, which leaves room for a
    // terminating zero.
    EXPECT_EQ(BrowseForFolderResult(std::string(260, 'b'), buffer, 260), 1);
    EXPECT_EQ(buffer, "/home/u/data");
    EXPECT_EQ(BrowseForFolderResult(std::string(259, 'c'), buffer, 260), 1);
    EXPECT_EQ(buffer, std::string(259, 'c'));
}

}  // namespace
