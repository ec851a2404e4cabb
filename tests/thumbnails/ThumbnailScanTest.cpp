/*
 * Checks, without a window, the arithmetic and file selection behind the thumbnail grid: file
 * count to grid size, pixel to tile index, and filter number to file names.
 */
#include "thumbnails/ThumbnailScan.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace thumbs;

TEST(ThumbnailScan, GridSizes)
{
    struct Case {
        int n, columns, rows;
    };
    // Columns are int(sqrt(n) + 0.5) + 1 and rows are n / columns rounded up: 7 gives int(3.15) +
    // 1 = 4 columns and 2 rows.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 2, 1}, Case{2, 2, 1}, Case{4, 3, 2}, Case{100, 11, 10},
                          Case{5, 3, 2}, Case{7, 4, 2}})
    {
        const GridSize g = GridFor(c.n);
        EXPECT_EQ(g.columns, c.columns) << c.n;
        EXPECT_EQ(g.rows, c.rows) << c.n;
    }
}

TEST(ThumbnailScan, HitTestOffTheGrid)
{
    const GridSize g = GridFor(4);  // 3 x 2, the last row holds one tile
    EXPECT_EQ(HitTest(10, 10, g, 4), 0);
    EXPECT_EQ(HitTest(2 * kTile + 5, 10, g, 4), 2);
    EXPECT_EQ(HitTest(kTile - 1, kTile, g, 4), 3);
    EXPECT_EQ(HitTest(3 * kTile, 10, g, 4), -1);       // right of the last column
    EXPECT_EQ(HitTest(10, 2 * kTile, g, 4), -1);       // below the last row
    // Column 1 of row 1 would be index 1 * 3 + 1 = 4, which is not below the count of 4.
    EXPECT_EQ(HitTest(kTile + 5, kTile + 5, g, 4), -1);  // empty place of the last row
    // Integer division truncates -1 / kTile to column 0, so negative positions need their own
    // check.
    EXPECT_EQ(HitTest(-1, 5, g, 4), -1);
}

TEST(ThumbnailScan, FilterTable)
{
    testenv::TempDir dir;
    for (const char* n : {"a.gsd", "B.GSD", "c.rsh", "d.dmh", "e.dml", "f.DMM", "g.frm", "h.AFM",
                          "i.tif", "j.tiff", "noext", "k.txt", "l.FRM"})
        testenv::WriteFile(dir / n, "x");
    // A folder is not listed, even when its name ends in a matching extension.
    std::filesystem::create_directory(dir / "m.gsd");
    using V = std::vector<std::string>;
    EXPECT_EQ(ScanFolder(dir.Path(), 0),
              (V{"B.GSD", "a.gsd", "c.rsh", "d.dmh", "e.dml", "f.DMM", "g.frm", "h.AFM", "i.tif",
                 "l.FRM"}));
    EXPECT_EQ(ScanFolder(dir.Path(), 1), (V{"B.GSD", "a.gsd"}));
    EXPECT_EQ(ScanFolder(dir.Path(), 3), (V{"d.dmh", "e.dml"}));
    // Names are grouped by extension here, .frm before .afm, whereas filter 0 sorts all names
    // together, capitals first.
    EXPECT_EQ(ScanFolder(dir.Path(), 5), (V{"g.frm", "l.FRM", "h.AFM"}));
    EXPECT_EQ(ScanFolder(dir.Path(), 6), (V{"i.tif"}));
    EXPECT_TRUE(ScanFolder(dir / "missing", 0).empty());
    EXPECT_STREQ(FilterText(4), "Zive02");
    EXPECT_STREQ(FilterPrompt(3), "HOLVEX01");
}
