#include "view/CanvasLayout.h"
#include "app/CanvasSizes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using view::FindPlaceForData;
using view::GetAlignPosition;

TEST(CanvasGrid, LinesStartAtTheMultipleOf20AtOrBeforeTheEdge)
{
    struct Case {
        QRect r;
        std::vector<int> xs;
        std::vector<int> ys;
    };
    const Case cases[] = {
        // A rectangle starting at x 35 draws its first line at 20.
        {QRect(35, 0, 50, 1), {20, 40, 60, 80}, {0}},
        {QRect(40, 41, 20, 20), {40}, {40, 60}},
        // Right and bottom edges are exclusive.
        {QRect(0, 0, 40, 21), {0, 20}, {0, 20}},
        {QRect(0, 0, 41, 20), {0, 20, 40}, {0}},
        // An empty rectangle still draws the line at the multiple before it.
        {QRect(5, 5, 0, 0), {0}, {0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view::GridLinesX(c.r), c.xs) << c.r.x() << "," << c.r.width();
        EXPECT_EQ(view::GridLinesY(c.r), c.ys) << c.r.y() << "," << c.r.height();
    }
}

TEST(CanvasGrid, PageLines)
{
    struct Case {
        int height, pages;
        std::vector<int> ys;
    };
    const Case cases[] = {
        {800, 1, {}},            // 800 high: none
        {2400, 3, {800, 1600}},  // three pages of 800
        {2048, 2, {1024}},
        {4800, 4, {1200, 2400, 3600}},
        {1601, 2, {800}},  // integer division first
        {1024, 1, {}},     // one page
        {16000, 10, {1600, 3200, 4800, 6400, 8000, 9600, 11200, 12800, 14400}},
        {2400, 0, {}},  // no pages is no lines, never a division by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(view::PageLineYs(c.height, c.pages), c.ys) << c.height << "/" << c.pages;
}

TEST(CanvasPlacement, ZoomedImageSize)
{
    struct Case {
        int w, h, zoom;
        QSize size;
    };
    const Case cases[] = {
        {128, 100, 1, {128, 100}}, {128, 100, 2, {256, 200}}, {128, 100, 4, {512, 400}},
        {128, 100, -2, {64, 50}},  {127, 99, -4, {31, 24}},   {128, 100, 0, {128, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view::ZoomedImageSize(c.w, c.h, c.zoom), c.size) << c.zoom;
}

TEST(CanvasPlacement, FindPlaceForData)
{
    struct Case {
        const char* what;
        std::vector<QRect> others;
        QSize image;
        int width, height;
        QPoint place;
    };
    const Case cases[] = {
        {"first measurement", {}, {256, 256}, 1600, 3072, {20, 50}},
        {"below the first", {QRect(20, 50, 256, 256)}, {256, 256}, 1600, 3072, {20, 346}},
        {"below the lowest, whatever its order",
         {QRect(20, 50, 100, 600), QRect(400, 50, 100, 100)},
         {100, 100},
         1024,
         2400,
         {20, 690}},
        {"exactly fits at the bottom", {QRect(20, 50, 100, 100)}, {100, 610}, 1024, 800, {20, 190}},
        // The canvas is full to the bottom: right of the right-most image in
        // the bottom band.
        {"bottom band",
         {QRect(20, 50, 256, 500), QRect(20, 560, 256, 200), QRect(300, 600, 100, 100)},
         {256, 256},
         1024,
         800,
         {500, 504}},
        {"image wider than the canvas less 100 px",
         {QRect(20, 50, 256, 700)},
         {925, 256},
         1024,
         800,
         {20, 50}},
        // The bottom band is blocked; the band above the blocking image meets
        // a narrower image, with room on its right.
        {"band above the blocking image",
         {QRect(20, 50, 300, 300), QRect(20, 400, 900, 380)},
         {100, 100},
         1024,
         800,
         {420, 260}},
        // The band above the blocking image holds nothing: x 100.
        {"empty band above",
         {QRect(20, 50, 100, 100), QRect(20, 600, 950, 180)},
         {100, 100},
         1024,
         800,
         {100, 460}},
        // An empty band and an image too wide for it: the search ends.
        {"too wide for an empty band",
         {QRect(20, 50, 100, 100), QRect(20, 600, 950, 180)},
         {1000, 100},
         1024,
         800,
         {20, 50}},
        {"no band above the top", {QRect(20, 700, 900, 80)}, {100, 700}, 1024, 800, {20, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPlaceForData(c.others, c.image, c.width, c.height), c.place) << c.what;
}

TEST(CanvasPlacement, BandSearchWalksUpPastBlockingImages)
{
    // Three rows of wide images; the bottom row blocks the bottom band, the
    // middle row blocks the band above it, the top row leaves room right of it.
    const std::vector<QRect> others = {QRect(20, 60, 300, 150), QRect(20, 260, 950, 150),
                                       QRect(20, 460, 950, 300)};
    // Bottom band 600..760 meets the bottom image (right 970): 970+100+100 > 1024.
    // Next top = 460 - 100 - 40 = 320: band 320..420 meets the middle image.
    // Next top = 260 - 140 = 120: band 120..220 meets the top image (right 320).
    EXPECT_EQ(FindPlaceForData(others, QSize(100, 100), 1024, 800), QPoint(420, 120));
}

TEST(CanvasPlacement, SearchAlwaysEnds)
{
    // Random canvases and images: the search ends; every place keeps the new
    // image above the canvas's bottom edge, and a place right of other images
    // (x other than 20) keeps it left of the right edge too.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        const int width = 300 + int(rng() % 1800);
        const int height = 300 + int(rng() % 3000);
        std::vector<QRect> others;
        const int n = 1 + int(rng() % 12);
        for (int i = 0; i < n; ++i)
            others.emplace_back(int(rng() % width), int(rng() % height), 1 + int(rng() % 900),
                                1 + int(rng() % 900));
        const QSize image(1 + int(rng() % 1200), 1 + int(rng() % 1200));
        const QPoint p = FindPlaceForData(others, image, width, height);
        if (p == QPoint(20, 50))
            continue;
        EXPECT_LE(p.y() + image.height(), height);
        if (p.x() != 20) {
            EXPECT_GE(p.x(), 100);
            EXPECT_LE(p.x() + image.width(), width);
        }
    }
}

TEST(CanvasAlign, GetAlignPosition)
{
    struct Case {
        int n, height, pages;
        QPoint place;
    };
    const Case cases[] = {
        {0, 2400, 3, {20, 50}},
        {1, 2400, 3, {20, 300}},
        {2, 2400, 3, {20, 550}},
        {3, 2400, 3, {20, 850}},  // next page of 800
        {8, 2400, 3, {20, 2150}},
        {9, 2400, 3, {520, 50}},  // a column holds 3 pages x 3
        // 1600 x 1024 per page, 2 pages: four per page; the ninth goes right.
        {4, 2048, 2, {20, 1074}},
        {7, 2048, 2, {20, 1824}},
        {8, 2048, 2, {520, 50}},
        {4, 1200, 1, {20, 1050}},  // one page of 1200 holds 5
        {5, 1200, 1, {520, 50}},
        {6, 1600, 1, {520, 50}},  // one page of 1600 holds 6
        {5, 1600, 1, {20, 1300}},
        {17, 3200, 2, {520, 1300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetAlignPosition(c.n, c.height, c.pages), c.place)
            << c.n << " " << c.height << "/" << c.pages;
}

TEST(CanvasAlign, HeightMatchingNoRowTakesTheNearestRow)
{
    struct Case {
        int height, pages, row;
    };
    const Case cases[] = {
        {2400, 3, 0},  {3072, 3, 1}, {3600, 3, 2},
        {4800, 3, 3},  {2500, 3, 0},  // 833 per page: 800 is nearest
        {2900, 3, 1},                 // 967 per page: 1024
        {3300, 3, 1},                 // 1100 per page: 1024 is nearer than 1200
        {100, 1, 0},                  // far below every row
        {99999, 1, 3},                // far above
        {1824, 2, 0},                 // 912: exactly between 800 and 1024 - the lower row
    };
    for (const Case& c : cases)
        EXPECT_EQ(view::AlignPageRow(c.height, c.pages), c.row) << c.height << "/" << c.pages;
    // The alignment then follows that row: 833 px pages use 800 px pages.
    EXPECT_EQ(GetAlignPosition(3, 2500, 3), QPoint(20, 850));
    // Page counts below one count as one.
    EXPECT_EQ(GetAlignPosition(3, 800, 0), QPoint(520, 50));
}

TEST(CanvasScroll, ScrollOnlyWhenTheImageIsOutOfView)
{
    const QSize viewSize(800, 600);
    EXPECT_FALSE(view::ScrollPositionToShow(QRect(100, 100, 50, 50), {0, 0}, viewSize).has_value());
    EXPECT_FALSE(view::ScrollPositionToShow(QRect(790, 590, 50, 50), {0, 0}, viewSize).has_value());
    // Just beyond the visible rectangle (exclusive edges).
    auto p = view::ScrollPositionToShow(QRect(800, 100, 100, 100), {0, 0}, viewSize);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, QPoint(450, 0));  // centre (850, 150) minus half the view, 0 when negative
    p = view::ScrollPositionToShow(QRect(20, 2000, 256, 256), {0, 0}, viewSize);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, QPoint(0, 1828));
    p = view::ScrollPositionToShow(QRect(20, 50, 256, 256), {0, 3000}, viewSize);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, QPoint(0, 0));
}

}  // namespace
