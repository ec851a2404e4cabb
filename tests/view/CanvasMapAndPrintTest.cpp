// The canvas map's geometry and clicks, and the layout of printed pages.
#include "view/CanvasMapLayout.h"
#include "view/PrintLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CanvasMapLayout, ScaleSizeAndPlaceOnTheScreen)
{
    const struct {
        int w, h, sw, sh;
        view::CanvasMapGeometry g;
    } cases[] = {
        {1024, 2400, 1920, 1080, {10, 102, 275, 1920 - 122, 755}},
        {2048, 16000, 1920, 1080, {20, 102, 835, 1920 - 122, 1080 - 835 - 50}},
        {1024, 800, 1280, 1024, {10, 102, 115, 1280 - 122, 1024 - 115 - 50}},
        // 1600 x 10300: 1030 + 50 is not below 1080.
        {1600, 10300, 1920, 1080, {20, 80, 550, 1920 - 100, 1080 - 550 - 50}},
    };
    for (const auto& c : cases) {
        const view::CanvasMapGeometry g = view::ComputeCanvasMap(c.w, c.h, c.sw, c.sh);
        EXPECT_EQ(g.scale, c.g.scale) << c.w << "x" << c.h;
        EXPECT_EQ(g.width, c.g.width) << c.w << "x" << c.h;
        EXPECT_EQ(g.height, c.g.height) << c.w << "x" << c.h;
        EXPECT_EQ(g.left, c.g.left) << c.w << "x" << c.h;
        EXPECT_EQ(g.top, c.g.top) << c.w << "x" << c.h;
    }
}

TEST(CanvasMapLayout, AClickBringsThePointToTheMiddleWhereTheCanvasAllows)
{
    const QSize client(800, 600);
    EXPECT_EQ(view::CanvasMapScroll(QPoint(0, 0), 10, client, 1024, 2400), QPoint(0, 0));
    EXPECT_EQ(view::CanvasMapScroll(QPoint(60, 100), 10, client, 1024, 2400), QPoint(200, 700));
    // Beyond the far end: canvas extent less half the client.
    EXPECT_EQ(view::CanvasMapScroll(QPoint(110, 250), 10, client, 1024, 2400),
              QPoint(1024 - 400, 2400 - 300));
}

view::PrintMetrics Metrics(int w, int h, int lineH, int charW)
{
    view::PrintMetrics m;
    m.width = w;
    m.height = h;
    m.lineHeight = lineH;
    m.textWidth = [charW](const std::string& s) { return int(s.size()) * charW; };
    return m;
}

TEST(PrintLayout, PagesOfACanvas)
{
    EXPECT_EQ(view::PrintPageCount(800, 3), 1);
    EXPECT_EQ(view::PrintPageCount(3 * 1024, 3), 3);
    EXPECT_EQ(view::PrintPageCount(10 * 1600, 10), 10);
    EXPECT_EQ(view::PrintPageCount(801, 0), 1);
}

TEST(PrintLayout, LandscapeLeavesALineForEveryMeasurement)
{
    // 3 pages of 800 on a 1024-wide canvas, four measurements, printed on
    // 2000 x 1000 with lines of 20.
    std::vector<view::PrintedData> data = {{QPoint(10, 10), "a", "/a.gsd", {}},
                                           {QPoint(10, 900), "b", "/b.gsd", {}},
                                           {QPoint(500, 100), "c", "/c.gsd", {}},
                                           {QPoint(10, 2000), "d", "/d.gsd", {}}};
    const view::PrintPage p = view::LayoutPrintPage(1, Metrics(2000, 1000, 20, 8), 1024, 2400, 3,
                                                    data);
    EXPECT_EQ(p.pageHeight, 800);
    EXPECT_EQ(p.source, QRect(0, 0, 1024, 800));
    // sx = 2000 / 1024, sy = (1000 - 80) / 800 = 1.15: the height decides.
    EXPECT_EQ(p.dest, QRect((2000 - 1177) / 2, 0, 1177, 920));
    EXPECT_EQ(p.label, (view::PrintText{1177, 900, "Page 1"}));
    // Upwards from 50 above the bottom, one step per measurement of the canvas.
    EXPECT_EQ(p.legend, (std::vector<view::PrintText>{{50, 950, "a = /a.gsd "},
                                                      {50, 910, "c = /c.gsd "}}));
    const view::PrintPage p2 = view::LayoutPrintPage(2, Metrics(2000, 1000, 20, 8), 1024, 2400,
                                                     3, data);
    EXPECT_EQ(p2.source, QRect(0, 800, 1024, 800));
    EXPECT_EQ(p2.legend, (std::vector<view::PrintText>{{50, 930, "b = /b.gsd "}}));
}

TEST(PrintLayout, PortraitFlowsHeaderLinesAndDropsTheRestAtItsRowLimit)
{
    // One page of 800 on 1000 x 1400: scale 1000 / 1024, picture 1000 x 781.
    // maxRows = ((1400 - 781 - 20) / 20) / 1 = 29.
    std::vector<std::string> header = {"abc   ", "defgh", "ij"};
    std::vector<view::PrintedData> data = {{QPoint(0, 0), "n", "/p.gsd", header}};
    const view::PrintPage p =
        view::LayoutPrintPage(1, Metrics(1000, 1400, 20, 100), 1024, 800, 3, data);
    EXPECT_EQ(p.dest, QRect(0, 0, 1000, 781));
    // Pieces of 5, 7 and 4 characters (100 each): 50 + 500 fits, 550 + 700
    // does not (new row), 750 + 400 does not (new row).
    EXPECT_EQ(p.legend, (std::vector<view::PrintText>{{50, 781, "n = /p.gsd "},
                                                      {50, 801, "abc  "},
                                                      {50, 821, "defgh  "},
                                                      {50, 841, "ij  "}}));

    // Few rows left per measurement: the header stops at the first row
    // that reaches maxRows - 2 (here maxRows = 2, so at the first new row).
    std::vector<view::PrintedData> crowded(14, data[0]);
    const view::PrintPage q =
        view::LayoutPrintPage(1, Metrics(1000, 1400, 20, 100), 1024, 800, 3, crowded);
    ASSERT_GE(q.legend.size(), 2u);
    EXPECT_EQ(q.legend[1], (view::PrintText{50, 801, "abc  "}));
    EXPECT_EQ(q.legend[2].text, "n = /p.gsd ");  // the next measurement follows
}

}  // namespace
