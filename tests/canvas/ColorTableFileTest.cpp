// The colour-table file: reading rules, writing, the application's current
// table with its fall-back and backups, and the map palettes.
#include "CanvasTestData.h"
#include "canvas/ColorTableFile.h"

#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testenv::ReadFile;
using testenv::TempDir;
using testenv::WriteFile;

namespace {

// Serves as a sentinel: tests fill a table with a value the file text does not give, so an entry
// the reader skipped still shows that value.
ColorTable Filled(std::uint8_t v)
{
    ColorTable t;
    t.bytes.fill(v);
    return t;
}

// A table whose entry i is red i, green 255 - i, blue i / 2.
using canvastest::Ramp;

std::string Lines(int n, const char* end = "\r\n")
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::to_string(i % 256) + "," + std::to_string((i + 1) % 256) + "," +
             std::to_string((i + 2) % 256) + end;
    return s;
}

// Goes through the colour accessors rather than raw bytes, so callers state red, green, blue
// whatever the order in memory. EXPECT rather than ASSERT lets one run report all three components
// of a wrong entry.
void ExpectEntry(const ColorTable& t, int i, int r, int g, int b)
{
    EXPECT_EQ(t.Red(i), r) << "entry " << i;
    EXPECT_EQ(t.Green(i), g) << "entry " << i;
    EXPECT_EQ(t.Blue(i), b) << "entry " << i;
}

}  // namespace

// Each case starts from a table of 99s, and the number of lines returned is also the index of the
// first entry that must still be 99. That catches a reader that counts correctly but writes one
// entry too many.
TEST(ColorTableFile, ParseLineCases)
{
    struct Case {
        const char* name;
        std::string file;
        // The expected return value. It counts the pieces the reader takes, which can exceed the
        // number of line ends in the text.
        int lines;
        std::vector<std::array<int, 4>> entries;  // index, red, green, blue
    };
    // With CR LF this is 102 characters. The reader takes at most 80 at a time, line end included,
    // so it makes a piece of 80 and one of 22. The second has only blanks left and therefore
    // repeats 1,2,3 as entry 1.
    const std::string hundred = "1,2,3" + std::string(95, ' ') + "\r\n";  // 100 characters
    // Values are cut to their lowest 8 bits: 300 is 256 + 44 and gives 44, -1 gives 255, and
    // 4294967553 is 2^32 + 257 and gives 1. A component that cannot be read keeps the value of the
    // line before, so "4,5" after 9,2,3 gives 4,5,3. The length limit shows at 80 characters: 78
    // plus CR LF just fits, while 79 plus CR LF leaves the LF behind as a line of its own.
    const std::vector<Case> cases = {
        {"lowest 8 bits", "300,-1,7\r\n", 1, {{0, 44, 255, 7}}},
        {"blanks before numbers", " 10,\t20, 30\n", 1, {{0, 10, 20, 30}}},
        {"missing numbers keep the line before",
         "1,2,3\r\n9\r\n\r\n4,5\r\n",
         4,
         {{0, 1, 2, 3}, {1, 9, 2, 3}, {2, 9, 2, 3}, {3, 4, 5, 3}}},
        {"blank before a comma stops the line", "1,2,3\n7 ,8,9\n", 2, {{1, 7, 2, 3}}},
        {"first line without numbers gives zeros", "x\n5,6,7\n", 2, {{0, 0, 0, 0}, {1, 5, 6, 7}}},
        {"100 characters are two lines",
         hundred + "4,5,6\r\n",
         3,
         {{0, 1, 2, 3}, {1, 1, 2, 3}, {2, 4, 5, 6}}},
        {"79 characters and the line end are two lines",
         "1,2,3" + std::string(74, ' ') + "\r\n7,8,9\n",
         3,
         {{1, 1, 2, 3}, {2, 7, 8, 9}}},
        {"78 characters and the line end are one line",
         "1,2,3" + std::string(73, ' ') + "\r\n7,8,9\n",
         2,
         {{1, 7, 8, 9}}},
        {"last line without line end", "1,2,3\n4,5,6", 2, {{1, 4, 5, 6}}},
        {"huge numbers keep their lowest bits", "4294967553,-257,65543\n", 1, {{0, 1, 255, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorTable t = Filled(99);
        EXPECT_EQ(ColorTableFile::Parse(c.file, t), c.lines);
        for (const auto& e : c.entries) ExpectEntry(t, e[0], e[1], e[2], e[3]);
        ExpectEntry(t, c.lines, 99, 99, 99);  // the first entry not read keeps its value
    }
}

// One table runs through all three reads, so the order matters: the 7s checked after the ten-line
// read are those of the first line of the test, which the empty read left in place.
TEST(ColorTableFile, LineCountRules)
{
    ColorTable t = Filled(7);
    EXPECT_EQ(ColorTableFile::Parse("", t), 0);
    EXPECT_EQ(t, Filled(7));  // an empty file changes nothing

    // Ten lines fill entries 0 to 9 only. A short file overlays the table and does not clear the
    // remainder, so what a caller sees beyond the count depends on what was there before.
    EXPECT_EQ(ColorTableFile::Parse(Lines(10), t), 10);
    ExpectEntry(t, 9, 9, 10, 11);
    ExpectEntry(t, 10, 7, 7, 7);  // the rest keeps what it held
    ExpectEntry(t, 255, 7, 7, 7);

    EXPECT_EQ(ColorTableFile::Parse(Lines(300), t), 256);  // only the first 256 lines
    ExpectEntry(t, 255, 255, 0, 1);
}

// The text is red, green, blue in both cases; the order argument only decides where the bytes
// land. "10,20,30" puts blue 30 in byte 0 for Bgr and red 10 there for Rgb, with green in the
// middle either way.
TEST(ColorTableFile, ByteOrders)
{
    ColorTable bgr, rgb;
    ColorTableFile::Parse("10,20,30\n", bgr, ColorByteOrder::Bgr);
    ColorTableFile::Parse("10,20,30\n", rgb, ColorByteOrder::Rgb);
    EXPECT_EQ(bgr.Entry(0)[0], 30);
    EXPECT_EQ(bgr.Entry(0)[2], 10);
    EXPECT_EQ(rgb.Entry(0)[0], 10);
    EXPECT_EQ(rgb.Entry(0)[2], 30);
}

// Fixes the written form byte by byte, then checks that reading restores the same table. Entry 255
// of the ramp is 255, 0 and 255 / 2 = 127, which gives the last eleven bytes with their CR LF.
TEST(ColorTableFile, WritesExactly256CrLfLinesAndReadsThemBack)
{
    TempDir dir;
    const fs::path file = dir / "table.csv";
    const ColorTable ramp = Ramp();
    ASSERT_TRUE(ColorTableFile::Write(file, ramp));
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(bytes.substr(0, 14), "0,255,0\r\n1,254");
    // Equal counts of CR and LF, together with the checked ends of the text, show that the last
    // line is terminated too and that no extra line follows it.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 256);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 256);
    EXPECT_EQ(bytes.substr(bytes.size() - 11), "255,0,127\r\n");
    ColorTable back;
    EXPECT_EQ(ColorTableFile::Read(file, back), 256);
    EXPECT_EQ(back, ramp);
    // A file that cannot be opened gives no value at all, which callers must tell apart from the 0
    // of a file that opens but holds no line.
    EXPECT_FALSE(ColorTableFile::Read(dir / "missing.csv", back).has_value());
}

// A table padded with zeros to 2 GiB (a hole, no room on disk) reads its 256
// lines within a data memory far below the file's size: no more of it is
// read than those lines can take.
TEST(ColorTableFile, ATableOfGigabytesReadsOnlyWhatItsLinesTake)
{
    TempDir dir;
    const fs::path file = dir / "table.csv";
    const ColorTable ramp = Ramp();
    ASSERT_TRUE(ColorTableFile::Write(file, ramp));
    // Growing a file this way appends zero bytes, so the 256 written lines stay at the front and
    // everything after them is padding.
    fs::resize_file(file, std::uintmax_t(2) << 30);
    ColorTable back;
    // Declared outside the inner block so that the result outlives the limit; the comparisons then
    // run without it.
    std::optional<int> lines;
    {
        // 1 GiB is half the file's size, so a reader that first loaded the whole file into memory
        // could not get through this block.
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        lines = ColorTableFile::Read(file, back);
    }
    EXPECT_EQ(lines, 256);
    EXPECT_EQ(back, ramp);
}

// The first backup has no number, later ones have at least two digits: "back", "back02", "back99",
// "back100".
TEST(ColorTableFile, BackupNamesChangeOnlyTheFileName)
{
    struct Case {
        const char* file;
        int n;
        const char* backup;
    };
    // Each ".csv" within the file name gets "back" in front of it, so "x.csv.csv" becomes
    // "xback.csvback.csv", while a folder called "data.csv" stays as it is. A name without any
    // extension gets the suffix at its end.
    const Case cases[] = {
        {"/a/setup/color.csv", 1, "/a/setup/colorback.csv"},
        {"/a/setup/color.csv", 2, "/a/setup/colorback02.csv"},
        {"/a/setup/color.csv", 99, "/a/setup/colorback99.csv"},
        {"/a/setup/color.csv", 100, "/a/setup/colorback100.csv"},
        {"/data.csv/tables/my.csv", 1, "/data.csv/tables/myback.csv"},  // folders untouched
        {"/t/x.csv.csv", 1, "/t/xback.csvback.csv"},
        {"/t/colours.txt", 1, "/t/coloursback.txt"},  // no ".csv": before the extension
        {"/t/colours", 3, "/t/coloursback03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorTableStore::BackupName(c.file, c.n).string(), c.backup) << c.file;
}

// Gives each test its own folder, profile file and message capture, so that settings and messages
// of one test cannot reach the next. The members initialise in the order they are declared: the
// paths and the profile are built from dir and must stay below it.
class ColorTableStoreTest : public ::testing::Test {
protected:
    testenv::ScopedDataRoot root;
    TempDir dir;
    fs::path profileFile = dir / "profile.ini";
    platform::Profile profile = platform::Profile::AtFile(profileFile);
    msg::ScopedMessageCapture messages;
    // Only a path: the file does not exist until a test writes it. Tests of a missing default rely
    // on that.
    fs::path defaultFile = dir / "setup" / "color.csv";

    // Stores made within one test share the fixture's profile by pointer. A second store therefore
    // sees what the first one saved, which is how the tests imitate a restart of the program.
    ColorTableStore MakeStore()
    {
        ColorTableStore s(&profile);
        s.SetDefaultFile(defaultFile.string());
        return s;
    }
};

// The current path is set to a different name first, so the check at the end can tell "left alone"
// from "set to the file just read".
TEST_F(ColorTableStoreTest, LoadReadsTheFileWithoutChangingTheCurrentPath)
{
    WriteFile(dir / "mine.csv", "1,2,3\r\n4,5,6\r\n");
    ColorTableStore s = MakeStore();
    s.SetCurrentFilePath("/somewhere/else.csv");
    s.LoadColorTable((dir / "mine.csv").string());
    ExpectEntry(s.Table(), 1, 4, 5, 6);
    ExpectEntry(s.Table(), 2, 0, 0, 0);  // all zeros before the first file
    EXPECT_EQ(s.CurrentFile(), "/somewhere/else.csv");
    EXPECT_TRUE(messages.Messages().empty());
}

// The fall-back has three effects beyond the message: the default's colours are loaded, the
// current path moves to the default, and "ColorName" is rewritten to match. A later start then
// goes to the default directly.
TEST_F(ColorTableStoreTest, MissingFileFallsBackToTheDefault)
{
    WriteFile(defaultFile, Lines(256));
    ColorTableStore s = MakeStore();
    const std::string missing = (dir / "gone.csv").string();
    s.SetCurrentFilePath(missing);
    s.LoadColorTable(missing);
    ASSERT_EQ(messages.Messages().size(), 1u);
    // The text is compared character for character, including the leading blank and the path on
    // its second line.
    EXPECT_EQ(messages.Messages()[0],
              " Error[APP 0105]: con not open Color table file.\n " + missing);
    ExpectEntry(s.Table(), 5, 5, 6, 7);
    EXPECT_EQ(s.CurrentFile(), defaultFile.string());
    EXPECT_EQ(profile.GetString("Tarqo", "ColorName", ""), defaultFile.string());
}

// Only failure to open a file counts as an error. Content that makes no sense as a colour table is
// still read by the line rules, and the store neither reports it nor replaces the user's choice.
TEST_F(ColorTableStoreTest, AnyFileThatOpensIsReadByTheRulesWithoutAMessage)
{
    WriteFile(defaultFile, Lines(256));
    std::string random;
    // A fixed sequence, so a failure repeats on every run. The values run through 0 to 250, which
    // includes zero bytes and line feeds, and recur after 251 steps.
    for (int i = 0; i < 600; ++i) random.push_back(char((i * 131 + 7) % 251));
    struct Case {
        const char* what;
        std::string bytes;
        int lines;
        // Entries 0 and 1 (red, green, blue) after the read over a table of 3s.
        std::array<int, 3> entry0, entry1;
    };
    // The table starts with 3s but unread components come out as 0, so the first line falls back
    // to zeros and not to the table's contents. The canvas bytes contain no line feed: 8 + 300 =
    // 308 characters split into 80, 80, 80 and 68, hence four lines. Their length of 8 is given
    // explicitly because the literal contains zero bytes.
    const Case cases[] = {
        // A number that does not parse keeps the one of the line before (0
        // before the first line).
        {"numbers but never three", "12\r\n4,5\r\n", 2, {12, 0, 0}, {4, 5, 0}},
        {"no number at all", "red;green\r\n\r\n", 2, {0, 0, 0}, {0, 0, 0}},
        {"a canvas file", std::string("RMG\0\x01\0\0\0", 8) + std::string(300, '\xff'), 4,
         {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "odd.csv";
        WriteFile(file, c.bytes);
        ColorTable read = Filled(3);
        EXPECT_EQ(ColorTableFile::Read(file, read), c.lines);
        ExpectEntry(read, 0, c.entry0[0], c.entry0[1], c.entry0[2]);
        ExpectEntry(read, 1, c.entry1[0], c.entry1[1], c.entry1[2]);
        ExpectEntry(read, c.lines, 3, 3, 3);
        // The program's table: read as well, no message, no fall-back.
        messages.Clear();
        // The setting already names the file, so the check at the end of the loop shows that it
        // was not replaced by the default's path.
        profile.WriteString("Tarqo", "ColorName", file.string());
        ColorTableStore s = MakeStore();
        s.SetColorTableFile(file.string());
        EXPECT_TRUE(messages.Messages().empty());
        ExpectEntry(s.Table(), 0, c.entry0[0], c.entry0[1], c.entry0[2]);
        ExpectEntry(s.Table(), 1, c.entry1[0], c.entry1[1], c.entry1[2]);
        EXPECT_EQ(s.CurrentFile(), file.string());
        EXPECT_EQ(profile.GetString("Tarqo", "ColorName", ""), file.string());
    }
    // Random bytes read by the same rules: 256 lines at most, no message.
    WriteFile(dir / "random.csv", random);
    ColorTable any;
    const std::optional<int> lines = ColorTableFile::Read(dir / "random.csv", any);
    ASSERT_TRUE(lines.has_value());
    // Just the bounds are checked here, since the exact count depends on where line feeds fall in
    // the sequence.
    EXPECT_GT(*lines, 0);
    EXPECT_LE(*lines, 256);
}

// The default file exists and holds usable colours, so a store that wrongly fell back to it would
// show in the table, the path and the setting.
TEST_F(ColorTableStoreTest, AnEmptyFileChangesNothing)
{
    WriteFile(defaultFile, Lines(256));
    WriteFile(dir / "mine.csv", "1,2,3\r\n4,5,6\r\n");
    const fs::path empty = dir / "empty.csv";
    WriteFile(empty, "");
    ColorTable untouched = Filled(3);
    // The result is 0 and not an absent value: the file did open. That difference is what keeps
    // the store from falling back.
    EXPECT_EQ(ColorTableFile::Read(empty, untouched), 0);
    EXPECT_EQ(untouched, Filled(3));
    // At start-up with the profile naming the empty file: no message, the
    // table as it was (all zeros), the file and "ColorName" kept.
    profile.WriteString("Tarqo", "ColorName", empty.string());
    {
        ColorTableStore s = MakeStore();
        s.LoadAtStartup();
        EXPECT_TRUE(messages.Messages().empty());
        EXPECT_EQ(s.Table(), ColorTable{});
        EXPECT_EQ(s.CurrentFile(), empty.string());
        EXPECT_EQ(profile.GetString("Tarqo", "ColorName", ""), empty.string());
    }
    // Chosen after another file: that file's table stays.
    ColorTableStore s = MakeStore();
    // Loads a table that is not all zeros, so that "unchanged" can be told from "cleared" once the
    // empty file is chosen.
    s.SetColorTableFile((dir / "mine.csv").string());
    const ColorTable before = s.Table();
    s.SetColorTableFile(empty.string());
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(s.Table(), before);
    EXPECT_EQ(s.CurrentFile(), empty.string());
    EXPECT_EQ(profile.GetString("Tarqo", "ColorName", ""), empty.string());
}

// Neither load finds a file to read, so the store has to keep its state: path and setting move to
// the default only when the default could really be read.
TEST_F(ColorTableStoreTest, MissingDefaultLeavesTheTableUnchanged)
{
    ColorTableStore s = MakeStore();
    // Missing default named directly: one message, nothing read.
    s.LoadColorTable(defaultFile.string());
    // Another missing file whose default is missing too: still one message.
    s.SetCurrentFilePath((dir / "other.csv").string());
    s.LoadColorTable((dir / "other.csv").string());
    // One message for each load. The second load also fails on the default, but that failure is
    // not reported separately.
    EXPECT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(s.Table(), ColorTable{});
    EXPECT_EQ(s.CurrentFile(), (dir / "other.csv").string());
    EXPECT_FALSE(profile.Contains("Tarqo", "ColorName"));
}

TEST_F(ColorTableStoreTest, StartupAndSetFileUseColorName)
{
    WriteFile(defaultFile, Lines(3));
    WriteFile(dir / "user.csv", "9,9,9\n");
    {
        // The inner block ends this store before the next is made, so the user's choice can reach
        // the second one only through the profile.
        ColorTableStore s = MakeStore();
        s.LoadAtStartup();  // no "ColorName" yet: the default file
        EXPECT_EQ(s.CurrentFile(), defaultFile.string());
        ExpectEntry(s.Table(), 2, 2, 3, 4);
        s.SetColorTableFile((dir / "user.csv").string());
        EXPECT_EQ(profile.GetString("Tarqo", "ColorName", ""), (dir / "user.csv").string());
        ExpectEntry(s.Table(), 0, 9, 9, 9);
    }
    ColorTableStore again = MakeStore();
    again.LoadAtStartup();
    EXPECT_EQ(again.CurrentFile(), (dir / "user.csv").string());
    ExpectEntry(again.Table(), 0, 9, 9, 9);
}

// Backups are never overwritten: with the unnumbered name and 02 taken, the old file goes to 03.
TEST_F(ColorTableStoreTest, SaveKeepsTheOldFileInTheFirstFreeBackup)
{
    const fs::path setup = dir / "setup";
    // Not a valid table on purpose: the backup must hold the old file's bytes as they were, not a
    // table read and written again.
    WriteFile(defaultFile, "old table\r\n");
    WriteFile(setup / "colorback.csv", "first backup");
    WriteFile(setup / "colorback02.csv", "second backup");
    ColorTableStore s = MakeStore();
    s.SetCurrentFilePath(defaultFile.string());
    const ColorTable ramp = Ramp();
    const std::string status = s.SaveColorTable(ramp);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(s.Table(), ramp);
    EXPECT_EQ(ReadFile(setup / "colorback03.csv"), "old table\r\n");
    EXPECT_EQ(ReadFile(setup / "colorback.csv"), "first backup");
    EXPECT_EQ(ReadFile(setup / "colorback02.csv"), "second backup");
    EXPECT_EQ(ReadFile(defaultFile), ColorTableFile::Format(ramp));
    EXPECT_EQ(status, "new color table file saved :" + defaultFile.string() +
                          " old table :" + (setup / "colorback03.csv").string());
    // The next save keeps this table in the next free name.
    s.SaveColorTable(Filled(1));
    // The file saved first has become the old one, so its ramp, not the table of 1s, is what the
    // fourth backup holds.
    EXPECT_EQ(ReadFile(setup / "colorback04.csv"), ColorTableFile::Format(ramp));
}

// With no old file to keep, the backup step reports its message but does not stop the save. The
// returned status still names the backup path that was tried, so it is no proof that such a file
// exists.
TEST_F(ColorTableStoreTest, SaveWithoutCurrentFileStillWritesIt)
{
    ColorTableStore s = MakeStore();
    const fs::path file = dir / "tables.csv" / "new.csv";  // a folder named like a table
    fs::create_directories(file.parent_path());
    s.SetCurrentFilePath(file.string());
    const std::string status = s.SaveColorTable(Ramp());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[APP 0106]: cannot save backup color table file");
    EXPECT_EQ(ReadFile(file), ColorTableFile::Format(Ramp()));
    // The ".csv" in the folder's name must not be touched when the backup name is formed.
    EXPECT_FALSE(fs::exists(dir / "tablesback.csv"));
    EXPECT_EQ(status, "new color table file saved :" + file.string() +
                          " old table :" + (file.parent_path() / "newback.csv").string());
}

// The parent folder does not exist and saving does not create it. Failure shows as an empty status
// and a single message, the one for the new file rather than the one for the backup.
TEST_F(ColorTableStoreTest, SaveThatCannotWriteReportsIt)
{
    ColorTableStore s = MakeStore();
    s.SetCurrentFilePath((dir / "no folder" / "color.csv").string());
    const std::string status = s.SaveColorTable(Ramp());
    EXPECT_EQ(status, "");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[APP 0107]: cannnot create new color table file ");
    EXPECT_EQ(s.Table(), Ramp());  // the application already holds the new table
    EXPECT_FALSE(fs::exists(dir / "no folder"));
}

// A failed save must leave the old file under its own name with its content, and no backup beside
// it, or the user would be left without a current table.
TEST_F(ColorTableStoreTest, SaveThatCannotWriteKeepsTheOldFile)
{
    const fs::path locked = dir / "locked";
    WriteFile(locked / "color.csv", "old\r\n");
    ::chmod(locked.c_str(), 0500);
    // Some accounts, such as root, can write despite mode 0500, and then the failure cannot be
    // provoked. The permissions are put back before skipping, because GTEST_SKIP leaves the test
    // at once.
    if (::access(locked.c_str(), W_OK) == 0) {
        ::chmod(locked.c_str(), 0700);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    ColorTableStore s = MakeStore();
    s.SetCurrentFilePath((locked / "color.csv").string());
    // Permissions are restored right after this call and before the first ASSERT, which could end
    // the test early; files cannot be removed from a folder without write permission.
    const std::string status = s.SaveColorTable(Ramp());
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(status, "");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[APP 0107]: cannnot create new color table file ");
    EXPECT_EQ(ReadFile(locked / "color.csv"), "old\r\n");
    EXPECT_FALSE(fs::exists(locked / "colorback.csv"));
}

// Without a key, the activation and shared rows take the application's own table while timing
// takes the ramp. A file that cannot be opened gives the ramp in all three. A file that opens sets
// the count to its lines, even to 0, and brings no fall-back. Where no file is read, activation
// and timing set the count to 30 and shared keeps the one it had.
TEST(MapColorTable, RowsAndFallBacks)
{
    TempDir dir;
    WriteFile(dir / "map.csv", "10,20,30\n40,50,60\n70,80,90\n");
    const std::string file = (dir / "map.csv").string();
    const std::string missing = (dir / "none.csv").string();
    WriteFile(dir / "empty.csv", "");
    const std::string empty = (dir / "empty.csv").string();
    // Bytes but no line of three numbers: (12, 0, 0) and (4, 5, 0).
    WriteFile(dir / "partial.csv", "12\r\n4,5\r\n");
    const std::string partial = (dir / "partial.csv").string();
    const ColorTable own = Ramp();

    struct Case {
        const char* name;
        MapColorRow row;
        ColorByteOrder order;
        std::string key;
        std::int32_t countBefore;
        std::int32_t countAfter;
        // One byte tells the sources apart: from the file's "10,20,30" it is 30 for Bgr and 10 for
        // Rgb, the ramp starts with 15, and an untouched entry shows 77.
        int firstByte0;  // first byte of entry 0
        int firstByte1;  // first byte of entry 1
        int rampEnd;     // last ramp entry (-1: none), entry after it keeps 77
    };
    const Case cases[] = {
        {"activation, key empty", MapColorRow::ActivationMap, ColorByteOrder::Bgr, "", 5, 30,
         own.Entry(0)[0], own.Entry(1)[0], -1},
        {"activation, file", MapColorRow::ActivationMap, ColorByteOrder::Bgr, file, 5, 3, 30, 60,
         -1},
        {"activation, missing", MapColorRow::ActivationMap, ColorByteOrder::Bgr, missing, 5, 30, 15,
         23, 30},
        {"activation, empty file", MapColorRow::ActivationMap, ColorByteOrder::Bgr, empty, 5, 0, 77, 77,
         -1},
        {"timing, key empty", MapColorRow::TimeMap, ColorByteOrder::Rgb, "", 5, 30, 15, 23, 30},
        {"timing, file (red first)", MapColorRow::TimeMap, ColorByteOrder::Rgb, file, 5, 3, 10, 40,
         -1},
        {"timing, missing", MapColorRow::TimeMap, ColorByteOrder::Rgb, missing, 5, 30, 15, 23, 30},
        {"timing, empty file", MapColorRow::TimeMap, ColorByteOrder::Rgb, empty, 5, 0, 77, 77, -1},
        {"timing, no colour line", MapColorRow::TimeMap, ColorByteOrder::Rgb, partial, 5, 2, 12, 4,
         -1},
        {"activation, no colour line", MapColorRow::ActivationMap, ColorByteOrder::Bgr, partial, 5,
         2, 0, 0, -1},
        {"shared, key empty", MapColorRow::SharedMap, ColorByteOrder::Bgr, "", 12, 12,
         own.Entry(0)[0], own.Entry(1)[0], -1},
        {"shared, file", MapColorRow::SharedMap, ColorByteOrder::Bgr, file, 12, 3, 30, 60, -1},
        {"shared, missing", MapColorRow::SharedMap, ColorByteOrder::Bgr, missing, 12, 12, 15, 23,
         12},
        {"shared, empty file", MapColorRow::SharedMap, ColorByteOrder::Bgr, empty, 12, 0, 77, 77, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapPalette map;
        map.order = c.order;
        map.palette = Filled(77);
        map.colorCount = c.countBefore;
        LoadMapColorTable(map, c.row, c.key, own);
        EXPECT_EQ(map.colorCount, c.countAfter);
        EXPECT_EQ(map.palette.Entry(0)[0], c.firstByte0);
        EXPECT_EQ(map.palette.Entry(1)[0], c.firstByte1);
        // The ramp includes the entry at the count itself, so a count of 30 fills 31 entries.
        // Entry i is 15 + 8 * i in its first byte, whichever colour that byte stands for: entry 12
        // gives 111 and entry 30 gives exactly 255.
        if (c.rampEnd >= 0) {
            EXPECT_EQ(map.palette.Entry(c.rampEnd)[0], std::uint8_t(15 + 8 * c.rampEnd));
            EXPECT_EQ(map.palette.Entry(c.rampEnd)[1], 0);
            EXPECT_EQ(map.palette.Entry(c.rampEnd)[2], 0);
            EXPECT_EQ(map.palette.Entry(c.rampEnd + 1)[0], 77);
        }
    }
}

// A count above the table's size must not make the ramp write past entry 255. The count itself is
// not cut down, so code using it as an index needs its own bound.
TEST(MapColorTable, RampStopsAtTheLastEntry)
{
    MapPalette map;
    map.palette = Filled(77);
    map.colorCount = 300;
    LoadMapColorTable(map, MapColorRow::SharedMap, "/no/such/file.csv", ColorTable{});
    // 15 + 8 * 255 = 2055, whose lowest 8 bits are 7; the ramp wraps rather than stopping at 255.
    EXPECT_EQ(map.palette.Entry(255)[0], std::uint8_t((15 + 8 * 255) & 0xFF));
    EXPECT_EQ(map.colorCount, 300);
}

TEST(MapColorTable, BeforeAnyReadTheRampFillsTheWholeTable)
{
    // A window's palette that no file has been read into: a key naming a
    // file that cannot be opened gives the ramp on all 256 entries, none of
    // them black (after a read it runs to that read's count, see above).
    TempDir dir;
    const std::string missing = (dir / "missing.csv").string();
    MapPalette map;
    LoadMapColorTable(map, MapColorRow::SharedMap, missing, ColorTable{});
    // The shared row leaves the count alone, so this is the value a new MapPalette starts with. As
    // the ramp includes the entry at the count, 255 covers all 256 entries.
    EXPECT_EQ(map.colorCount, 255);
    for (int i = 0; i < 256; ++i) {
        // The ramp wraps after entry 30: entry 31 is 263, stored as 7. An odd start plus multiples
        // of 8 stays odd, so no entry can become 0.
        ASSERT_EQ(map.palette.Entry(i)[0], std::uint8_t((15 + 8 * i) & 0xFF)) << i;
        ASSERT_EQ(map.palette.Entry(i)[1], 0) << i;
        ASSERT_EQ(map.palette.Entry(i)[2], 0) << i;
    }
}

// The return value only says whether the file was read, 1 or 0; the number of lines goes into
// colorCount. After a failure the count of the last successful read, here 40, remains.
TEST(MapColorTable, ReadColorTableFileCountsLines)
{
    TempDir dir;
    WriteFile(dir / "m.csv", Lines(40));
    MapPalette map;
    map.colorCount = 5;
    EXPECT_EQ(ReadColorTableFile(map, (dir / "m.csv").string()), 1);
    EXPECT_EQ(map.colorCount, 40);
    EXPECT_EQ(ReadColorTableFile(map, (dir / "nope.csv").string()), 0);
    EXPECT_EQ(map.colorCount, 40);
}

TEST(ColorTableFile, ShippedDefaultTableIsComplete)
{
    const fs::path file = testenv::SourceDir() / "setup" / "color.csv";
    const std::string bytes = ReadFile(file);
    ColorTable t;
    // Stops here if lines are lacking, since the comparisons below would then mix file colours
    // with the initial table.
    ASSERT_EQ(ColorTableFile::Parse(bytes, t), 256);
    // Written as this program writes tables: 256 lines "%d,%d,%d" with CR LF.
    EXPECT_EQ(ColorTableFile::Format(t), bytes);
    // The two sides of the signed display differ: blues below 128, reds above.
    EXPECT_GT(t.Blue(10), t.Red(10));
    EXPECT_GT(t.Red(250), t.Blue(250));
}
