// The map cursor marker: shapes and boxes by filter setting, drawn size and
// colours, three origins.
#include "analysis/propagation/MapCursorMarker.h"

#include "analysis/activation/CursorMark.h"
#include "data/RmRecords.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(MapCursorMarker, BoxesBySetting)
{
    const QPoint o(10, 20), c(4, 5);
    const struct {
        int r;
        bool circle, soft;
        CursorMarkShape want;
    } cases[] = {
        {2, true, true, {false, 19, 32, 25, 38}},   // soft-cubic first
        {0, true, false, {false, 19, 32, 27, 40}},  // radius 0
        {2, true, false, {true, 14, 27, 33, 46}},   // disc box (2r + 1) z + 4 = 19
        {2, false, false, {false, 14, 27, 33, 46}},
    };
    for (const auto& k : cases) {
        const CursorMarkShape s = CursorMarkBox(o, c, 3, k.r, k.circle, k.soft);
        EXPECT_EQ(s.ellipse, k.want.ellipse);
        EXPECT_EQ(s.left, k.want.left);
        EXPECT_EQ(s.top, k.want.top);
        EXPECT_EQ(s.right, k.want.right);
        EXPECT_EQ(s.bottom, k.want.bottom);
    }
    EXPECT_EQ(MapCursorOrigins(3, 40),
              (std::vector<QPoint>{QPoint(10, 20), QPoint(200, 20), QPoint(390, 20)}));
}

TEST(MapCursorMarker, DrawnSizeColourAndOrigins)
{
    QImage img(700, 120, QImage::Format_RGB32);
    img.fill(QColor(128, 128, 128));
    RmInfoBlock info;
    info.spatialRadius = 2;
    info.circle = 1;
    {
        QPainter p(&img);
        DrawMapCursorMarker(p, 1, QPoint(4, 5), 3, 40, info);
    }
    const QRgb grey = qRgb(128, 128, 128);
    for (int ox : {10, 200, 390}) {
        // The row through the centre (box rows 27 .. 45) covers 19 pixels: white
        // outline, red inside.
        int first = -1, last = -1;
        for (int x = ox; x < ox + 60; ++x)
            if (img.pixel(x, 36) != grey) {
                if (first < 0)
                    first = x;
                last = x;
            }
        EXPECT_EQ(first, ox + 6 - 2);
        EXPECT_EQ(last - first + 1, 19) << ox;
        EXPECT_EQ(img.pixel(first, 36), qRgb(255, 255, 255));
        EXPECT_EQ(img.pixel(first + 9, 36), qRgb(255, 0, 0));  // WAVE_COLORS[1] is red
    }
}

}  // namespace
