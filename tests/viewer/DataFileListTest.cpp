/*
 * Checks the data file list from a folder on disk to its rows, their sorting and their CSV export,
 * and the table of data kinds behind it. The listing tests write small recordings into a temporary
 * folder and compare the rows ListFolder makes of them. The sorting and CSV tests build their rows
 * by hand, so they depend on no reader. Where a failure is expected, a message capture is set up
 * before the call, and its messages are checked as well.
 */
#include "viewer/DataFileList.h"

#include "platform/MessageReport.h"
#include "viewer/DataKind.h"
#include "support/TestEnv.h"
#include "ViewerFixtures.h"

#include <gtest/gtest.h>

using namespace viewer;
using testenv::TempDir;

namespace {

std::vector<std::string> Names(const std::vector<DataListRow>& rows)
{
    std::vector<std::string> n;
    for (const auto& r : rows)
        n.push_back(r.name);
    return n;
}

// Fills just the name and frame columns; the other texts stay empty.
DataListRow Row(const std::string& name, const std::string& frm)
{
    DataListRow r;
    r.name = name;
    r.texts[kColName] = name;
    r.texts[kColFrm] = frm;
    return r;
}

}  // namespace

TEST(DataFileList, ListsByKindPatternOrderWithoutCase)
{
    TempDir dir;
    viewerfx::WriteDml(dir / "b.dml", 3, 0, 1, 0, "");
    viewerfx::WriteDml(dir / "A.DML", 3, 0, 1, 0, "");
    viewerfx::WriteDml(dir / "c.dmh", 3, 0, 1, 0, "");
    viewerfx::WriteFrm(dir / "z.frm", 0, 1, "");
    viewerfx::WriteFrm(dir / "y.afm", 0, 1, "");
    testenv::WriteFile(dir / "notes.txt", "x");
    // A folder with a matching extension is no recording: kind 6 below gives five rows, not six.
    std::filesystem::create_directory(dir / "folder.dml");

    EXPECT_EQ(Names(ListFolder(dir.Path(), 1)), (std::vector<std::string>{"A.DML", "b.dml", "c.dmh"}));
    // The order goes by pattern first and by name second, so z.frm stands before y.afm.
    EXPECT_EQ(Names(ListFolder(dir.Path(), 4)), (std::vector<std::string>{"z.frm", "y.afm"}));
    EXPECT_TRUE(ListFolder(dir.Path(), 7).empty());
    EXPECT_TRUE(ListFolder(dir.Path(), -1).empty());
    const auto all = ListFolder(dir.Path(), 6);
    ASSERT_EQ(all.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(all[std::size_t(i)].index, i);
    EXPECT_EQ(all[0].texts[kColSize], "(96,64)");
    EXPECT_EQ(all[0].texts[kColFrm], "3");
    EXPECT_EQ(all[0].texts[kColAve], "1.00");
    EXPECT_EQ(all[0].texts[kColDate].size(), 17u);  // yy/mm/dd hh:mm:ss
}

TEST(DataFileList, FailedReaderLeavesNumbersEmpty)
{
    TempDir dir;
    // Two bytes are too short for a header, yet the file keeps its row, with empty numbers and one
    // message.
    testenv::WriteFile(dir / "bad.dml", "ab");
    msg::ScopedMessageCapture capture;
    const auto rows = ListFolder(dir.Path(), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].texts[kColSize], "");
    EXPECT_EQ(rows[0].texts[kColFrm], "");
    EXPECT_EQ(rows[0].texts[kColAve], "");
    EXPECT_EQ(rows[0].texts[kColComment], " ");
    EXPECT_EQ(capture.Messages().size(), 1u);
}

TEST(DataFileList, SortingDirectionsAndTruncation)
{
    // The frame column sorts by value; as text, "100" would come before "20" and "20" before "3".
    std::vector<DataListRow> rows = {Row("b", "20"), Row("Z", "3"), Row("a", "100")};
    ListSorter sorter;
    sorter.Click(rows, kColFrm);  // direction 2: smallest first
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Z", "b", "a"}));
    sorter.Click(rows, kColFrm);  // direction 1: largest first
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"a", "b", "Z"}));
    sorter.Click(rows, kColName);  // descending bytes ("a" > "Z")
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"b", "a", "Z"}));
    sorter.Click(rows, kColName);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Z", "a", "b"}));
    // Directions are kept per column: after four clicks on two other columns this one is still at
    // 0.
    EXPECT_EQ(sorter.Direction(kColComment), 0);
    sorter.Click(rows, kColComment);
    EXPECT_EQ(sorter.Direction(kColComment), 1);

    // Text is compared over 29 characters: after 29 equal ones a differing 30th is ignored, after
    // 28 a differing 29th still counts.
    const std::string base(29, 'x');
    EXPECT_EQ(CompareItemText(base + "a", base + "b", 1), 0);
    EXPECT_LT(CompareItemText(base.substr(1) + "a", base.substr(1) + "b", 1), 0);
    EXPECT_GT(CompareItemText("abc", "ab", 1), 0);
    EXPECT_LT(CompareItemText("abc", "ab", 2), 0);
    // Empty text counts as 0, and reading stops at the first character that is no digit, so "12x"
    // against "2" gives 12 - 2 = 10 in direction 2.
    EXPECT_EQ(CompareItemNumber("", "0", 1), 0);
    EXPECT_EQ(CompareItemNumber("12x", "2", 2), 10);
}

TEST(DataFileList, CsvBytes)
{
    DataListRow r;
    // The size text is split into Width and Height, so six texts make seven fields. An empty size
    // is written as 0,0, while empty frames and averaging stay empty.
    r.texts = {"run.dml", "24/01/02 03:04:05", "(192,128)", "300", "8.00", "a, b"};
    DataListRow failed;
    failed.texts = {"bad.dml", "24/01/02 03:04:05", "", "", "", " "};
    TempDir dir;
    ASSERT_TRUE(ExportListCsv(dir / "list.csv", {r, failed}));
    EXPECT_EQ(testenv::ReadFile(dir / "list.csv"),
              " Name, Date, Width, Height, Frame, Averaging, Comment\r\n"
              "run.dml,24/01/02 03:04:05,192,128,300,8.00,a, b\r\n"
              "bad.dml,24/01/02 03:04:05,0,0,,, \r\n");
    msg::ScopedMessageCapture capture;
    EXPECT_FALSE(ExportListCsv(dir / "no" / "such" / "list.csv", {r}));
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"Error: File can not open! " +
                                       (dir / "no" / "such" / "list.csv").string()});
}

TEST(DataKind, TextsExtensionsAndDropFilter)
{
    EXPECT_STREQ(DataKindText(3), "Unified Form");
    EXPECT_STREQ(DataKindText(7), "");
    EXPECT_EQ(DataKindExtensions(6).size(), 9u);
    struct Case {
        int kind;
        const char* path;
        bool accepted;
    };
    // The drop filter heeds case, unlike the listing: kind 1 refuses x.DML, though ListFolder
    // lists A.DML. A kind outside the table, such as 9, accepts nothing.
    for (const Case& c : {Case{1, "/a/x.dml", true}, Case{1, "/a/x.dmh", true},
                          Case{1, "/a/x.dmm", false}, Case{1, "/a/x.DML", false},
                          Case{4, "/a/xS.FRM", true}, Case{4, "/a/x.frm", false},
                          Case{5, "/a/x.txt", true}, Case{6, "/a/x.tif", false},
                          Case{6, "/a/x.gsd", true}, Case{9, "/a/x.gsd", false}})
        EXPECT_EQ(DropAccepts(c.kind, c.path), c.accepted) << c.kind << " " << c.path;
}
