/*
 * Checks the text file helpers against real files in a temporary folder: lines written with a
 * chosen ending, then files read back whole, up to a bound, or one line at a time. Tables of cases
 * set the input beside the expected result, and the loops write a case's file before reading it.
 * The later tests need no file and cover number formatting and parsing, trimming and integer
 * scanning. The number test changes the locale of the whole process, so it has to put the old one
 * back before it ends.
 */
#include "platform/TextFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <optional>

using namespace text;

TEST(TextFile, WritesExactLineEndings)
{
    testenv::TempDir dir;
    // An empty line still gets its ending, which is why "one" is followed by two CR LF pairs in
    // the file.
    ASSERT_TRUE(WriteLines(dir / "a.txt", {"one", "", "x=1"}, LineEnd::CrLf));
    EXPECT_EQ(testenv::ReadFile(dir / "a.txt"), "one\r\n\r\nx=1\r\n");
    ASSERT_TRUE(WriteLines(dir / "b.txt", {"k=0", "v"}, LineEnd::CrCrLf));
    EXPECT_EQ(testenv::ReadFile(dir / "b.txt"), "k=0\r\r\nv\r\r\n");
    // Replacing keeps no temporary file behind.
    ASSERT_TRUE(WriteLines(dir / "a.txt", {"new"}, LineEnd::CrLf));
    EXPECT_EQ(testenv::ReadFile(dir / "a.txt"), "new\r\n");
    // Two names were written, a.txt twice, so a temporary file left by any of the three writes
    // would raise the count to 3.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path()))
        (void)e, ++files;
    EXPECT_EQ(files, 2);
}

TEST(TextFile, WriteIntoMissingFolderFails)
{
    testenv::TempDir dir;
    // The writer does not create the parent folder; it reports failure.
    EXPECT_FALSE(WriteLines(dir / "missing" / "a.txt", {"x"}, LineEnd::CrLf));
}

TEST(TextFile, ReadersStripEveryTrailingCr)
{
    testenv::TempDir dir;
    // The five lines end in CR CR LF, CR LF, LF, CR LF with nothing before it, and no ending at
    // all. The fourth must come back as an empty line, and the last must count although no LF
    // closes it.
    testenv::WriteFile(dir / "r.txt", "a\r\r\nb\r\nc\n\r\nlast");
    auto lines = ReadLines(dir / "r.txt");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"a", "b", "c", "", "last"}));
    EXPECT_FALSE(ReadLines(dir / "none.txt"));
    // A final line end does not open another line, so "x\r\n" is one line and an empty text is
    // none.
    EXPECT_EQ(SplitLines("x\r\n"), std::vector<std::string>{"x"});
    EXPECT_TRUE(SplitLines("").empty());
}

// A header text is its file's first kHeaderTextMax bytes, whatever follows:
// a hole of gigabytes (taking no room) or millions of empty lines is not read.
TEST(TextFile, HeaderTextsEndAtTheBound)
{
    testenv::TempDir dir;
    const std::string head = "k=1\r\nData-File-List\r\n";
    // The head takes 21 bytes (5 and 16), so this is the room left for the third line before the
    // bound.
    const std::size_t rest = kHeaderTextMax - head.size();
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t holeTo;  // the file is extended to this size (0: not)
        std::vector<std::string> expect;
    };
    std::vector<std::string> emptyLines{"k=1", "Data-File-List"};
    // Each LF after the head is one empty line. Only the first `rest` of them lie within the
    // bound, though the file holds three times kHeaderTextMax.
    emptyLines.resize(2 + rest);
    // In the cut case the x's stop one byte short of the bound: "y" takes the last byte, while "z"
    // and the line end fall outside.
    const Case cases[] = {
        {"short.rsh", head + "last", 0, {"k=1", "Data-File-List", "last"}},
        {"hole.rsh", head, std::uint64_t(2) << 30, {"k=1", "Data-File-List", std::string(rest, '\0')}},
        {"lines.gsh", head + std::string(3 * kHeaderTextMax, '\n'), 0, emptyLines},
        {"cut.gsh", head + std::string(rest - 1, 'x') + "yz\r\n", 0,
         {"k=1", "Data-File-List", std::string(rest - 1, 'x') + "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::WriteFile(dir / c.name, c.bytes);
        // The bytes added by extending a file read as zeros, so the hole case expects one third
        // line of `rest` NUL characters.
        if (c.holeTo)
            std::filesystem::resize_file(dir / c.name, c.holeTo);
        const auto text = ReadHeaderText(dir / c.name);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->size(), std::min<std::uint64_t>(std::max<std::uint64_t>(c.bytes.size(), c.holeTo), kHeaderTextMax));
        const auto lines = ReadHeaderLines(dir / c.name);
        ASSERT_TRUE(lines);
        EXPECT_TRUE(*lines == c.expect) << lines->size() << " lines";
    }
    // A smaller bound given reads no further.
    EXPECT_EQ(ReadHeaderText(dir / "short.rsh", 7), std::optional<std::string>("k=1\r\nDa"));
    // A folder exists under its name but holds no text; both readers must give no value for it, as
    // for a missing file, not an empty text.
    std::filesystem::create_directory(dir / "folder.gsh");
    for (const char* bad : {"none.gsh", "folder.gsh"}) {
        EXPECT_FALSE(ReadHeaderText(dir / bad)) << bad;
        EXPECT_FALSE(ReadHeaderLines(dir / bad)) << bad;
    }
}

// The line reader gives the lines SplitLines gives, piece by piece (lines
// that cross the reader's 64 KiB pieces included); a line past its bound
// gives its first bytes and the next line follows; with the ends kept, the
// lines keep their CRs and a last line of CRs alone counts.
TEST(TextFile, LineReaderGivesTheLinesOfTheFileOneAtATime)
{
    testenv::TempDir dir;
    // The CR after the 65535 a's is the last byte of the first 64 KiB piece and its LF the first
    // byte of the second, so the ending itself is split. The b's are longer than a whole piece.
    const std::string across = std::string(65535, 'a') + "\r\n" + std::string(70000, 'b') + "\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t maxLine;
        LineReader::Ends ends;
        std::vector<std::string> expect;
        // Left empty where the case does not check the cut flags.
        std::vector<bool> cut;
    };
    const auto stripped = LineReader::Ends::Stripped, kept = LineReader::Ends::Kept;
    // With a bound of 4, the ten digits give "0123" and the rest of that line is skipped, so "xy"
    // comes next and uncut. In "cr-last" the two CRs strip to nothing and add no line.
    const Case cases[] = {
        {"plain", "a\r\n\r\nb\r\r\nlast", 100, stripped, {"a", "", "b", "last"}, {}},
        {"lf-last", "a\n", 100, stripped, {"a"}, {}},
        {"cr-last", "a\n\r\r", 100, stripped, {"a"}, {}},
        {"empty", "", 100, stripped, {}, {}},
        {"across", across, kHeaderTextMax, stripped, SplitLines(across), {}},
        {"cut", "0123456789\r\nxy\n" + std::string(200000, 'z'), 4, stripped,
         {"0123", "xy", "zzzz"}, {true, false, true}},
        {"kept", "a\r\n\r\nb\n\r", 100, kept, {"a\r", "\r", "b", "\r"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::WriteFile(dir / c.name, c.bytes);
        LineReader reader(c.maxLine, c.ends);
        ASSERT_TRUE(reader.Open(dir / c.name));
        std::vector<std::string> lines;
        std::vector<bool> cut;
        std::string line;
        while (reader.Next(line)) {
            lines.push_back(line);
            // Asked straight after Next, because it tells about the line just given.
            cut.push_back(reader.LastCut());
        }
        EXPECT_TRUE(lines == c.expect) << lines.size() << " lines";
        if (c.ends == stripped) {
            EXPECT_TRUE(c.maxLine < kHeaderTextMax || lines == SplitLines(c.bytes));
        }
        if (!c.cut.empty()) {
            EXPECT_EQ(cut, c.cut);
        }
    }
    LineReader none;
    EXPECT_FALSE(none.Open(dir / "none.csv"));
    std::string line;
    // A reader whose Open failed gives no lines, so a loop over it ends at once.
    EXPECT_FALSE(none.Next(line));
}

TEST(TextFile, NumbersUseTheCLocaleWhateverTheUserLocale)
{
    const char* german[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "C.UTF-8"};
    // Copied into a string, since later setlocale calls may overwrite the text it points to.
    std::string old = std::setlocale(LC_ALL, nullptr);
    bool haveGerman = false;
    for (const char* l : german)
        if (std::setlocale(LC_ALL, l)) {
            // C.UTF-8 is the last resort and has no decimal comma; with it the checks still run,
            // but the test ends as skipped.
            haveGerman = std::string(l).rfind("de", 0) == 0;
            break;
        }
    // Under a German locale plain printf would write "3,14". The exact tie 2.25 rounds to the even
    // digit, 2.2, padded to five characters.
    EXPECT_EQ(FormatC("%.2f|%d|%5.1f|%s", 3.14159, -7, 2.25, "z"), "3.14|-7|  2.2|z");
    EXPECT_EQ(ParseDoubleC("  2.5xyz").value(), 2.5);
    EXPECT_EQ(AtoiC("42abc"), 42);
    EXPECT_EQ(AtoiC("abc"), 0);
    EXPECT_FALSE(ParseDoubleC("x"));
    EXPECT_EQ(AtofC("1,5"), 1.0);  // a comma ends the number in the C locale
    // Restored before the skip below, which leaves the test at once.
    std::setlocale(LC_ALL, old.c_str());
    if (!haveGerman)
        GTEST_SKIP() << "no German locale installed; checked under the default locale only";
}

TEST(TextFile, LongFormattedTextIsComplete)
{
    const std::string big(1000, 'q');
    EXPECT_EQ(FormatC("<%s>", big.c_str()), "<" + big + ">");
}

TEST(TextFile, TrimTakesOnlyTheGivenBlanksFromBothEnds)
{
    struct Case {
        const char* in;
        const char* blanks;
        const char* out;
    };
    for (const Case c : {Case{"  a b\t", " \t", "a b"}, Case{" \t ", " \t", ""}, Case{"", " \t", ""},
                         Case{"x\r\n", " \t", "x\r\n"}, Case{"\v x \f\r\n", " \t\r\n\v\f", "x"},
                         Case{"\"path\"", "\"", "path"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::Trim(c.in, c.blanks), c.out);
    }
    EXPECT_EQ(text::Trim("\t default \t"), "default");
}

// sscanf's "%d,%d,...": blanks before a number, a sign, a comma right after
// it; the count read up to the first missing number, the rest untouched; a
// number beyond int's range held at its end.
TEST(TextFile, ScanIntsReadsAsSscanfWithNumbersHeldInRange)
{
    struct Case {
        const char* text;
        std::size_t read;
        std::array<int, 3> values;
    };
    // "7 ,8,9" stops after one number because a blank stands where the comma must be, and "- 1"
    // gives none because a sign must touch its digits. 4294967301 is 2^32 + 5: keeping just the
    // low 32 bits would give 5, not the expected 2147483647.
    const Case cases[] = {
        {"1,2,3", 3, {1, 2, 3}},
        {" -4, +5,\t6 tail", 3, {-4, 5, 6}},
        {"7 ,8,9", 1, {7, -1, -1}},
        {"7,,9", 1, {7, -1, -1}},
        {"x,1,2", 0, {-1, -1, -1}},
        {"- 1", 0, {-1, -1, -1}},
        {"", 0, {-1, -1, -1}},
        {"2147483647,-2147483648,1", 3, {2147483647, -2147483648, 1}},
        {"2147483648,-2147483649,4294967301", 3, {2147483647, -2147483648, 2147483647}},
        {"99999999999999999999999,-99999999999999999999999", 2, {2147483647, -2147483648, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled with -1 so that a slot the scan left alone can be told from one it set to 0.
        std::array<int, 3> v{-1, -1, -1};
        EXPECT_EQ(ScanIntsC(c.text, v), c.read);
        EXPECT_EQ(v, c.values);
    }
}
