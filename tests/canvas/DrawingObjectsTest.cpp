// The device-context line: the pixels of Bresenham's line from a towards b
// without b's pixel, each painted once, also under a raster operation and on
// a shifted painter.
#include "canvas/DrawingObjects.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Bresenham's pixels from a to b, b left out (the reference).
std::set<std::pair<int, int>> Expected(QPoint a, QPoint b)
{
    std::set<std::pair<int, int>> out;
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), sx = x < b.x() ? 1 : -1;
    const int dy = -std::abs(b.y() - y), sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    while (x != b.x() || y != b.y()) {
        out.insert({x, y});
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return out;
}

struct Segment {
    QPoint a, b;
};
const Segment kSegments[] = {
    {{2, 5}, {40, 5}},   {{40, 9}, {2, 9}},   {{7, 2}, {7, 50}},  {{9, 50}, {9, 2}},
    {{3, 3}, {12, 55}},  {{50, 4}, {44, 58}}, {{1, 20}, {60, 31}}, {{60, 40}, {2, 33}},
    {{10, 10}, {30, 30}}, {{30, 10}, {10, 30}}, {{20, 20}, {21, 21}}, {{20, 20}, {20, 20}},
    // Steep ones of one to three steps, up and down, left and right; a long
    // steep one leaning a little each way.
    {{24, 12}, {24, 13}}, {{24, 30}, {25, 28}}, {{26, 30}, {25, 32}}, {{40, 36}, {39, 33}},
    {{13, 1}, {16, 62}},  {{52, 63}, {49, 1}},
    // Shallow ones of one and two steps.
    {{4, 26}, {3, 26}},   {{33, 28}, {35, 27}},
};

TEST(GdiLine, PaintsBresenhamsPixelsWithoutTheLastOnce)
{
    // With a rectangle to keep, only the line's pixels inside it (entered
    // and left on every side by the segments, some starting inside it, some
    // never reaching it).
    for (const QRect keep : {QRect(), QRect(5, 8, 20, 15), QRect(8, 25, 3, 30),
                             QRect(0, 30, 64, 6), QRect(30, 0, 5, 64), QRect(0, 52, 64, 12)})
    for (const QPoint shift : {QPoint(0, 0), QPoint(3, -2)}) {
        for (const Segment& s : kSegments) {
            // A grey picture; black under "merge pen not" (pen | ~dest) turns a
            // pixel painted once to 0x7f and one painted twice back to 0x80.
            for (const bool rop : {false, true}) {
                QImage image(64, 64, QImage::Format_RGB32);
                image.fill(QColor(0x80, 0x80, 0x80));
                {
                    QPainter p(&image);
                    p.translate(shift);
                    p.setPen(gdi::SolidPen(Qt::black));
                    if (rop)
                        gdi::SetRop(p, gdi::Rop::MergePenNot);
                    if (keep.isNull())
                        gdi::Line(p, s.a, s.b);
                    else
                        gdi::Line(p, s.a, s.b, keep);
                }
                auto expected = Expected(s.a + shift, s.b + shift);
                if (!keep.isNull())
                    std::erase_if(expected, [&](const std::pair<int, int>& q) {
                        return !keep.translated(shift).contains(q.first, q.second);
                    });
                const QRgb on = rop ? qRgb(0x7f, 0x7f, 0x7f) : qRgb(0, 0, 0);
                int wrong = 0;
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const bool lit = expected.count({x, y}) != 0;
                        wrong += image.pixel(x, y) != (lit ? on : qRgb(0x80, 0x80, 0x80));
                    }
                EXPECT_EQ(wrong, 0) << s.a.x() << "," << s.a.y() << " -> " << s.b.x() << ","
                                    << s.b.y() << " shift " << shift.x() << " rop " << rop
                                    << " keep " << keep.x() << "," << keep.y();
            }
        }
    }
}

// A solid line on an unclipped RGB32 picture (its pixels written straight
// into the image) equals the same line painted by the paint engine (a clip
// of the whole picture keeps the engine painting it): every raster
// operation, colours with mixed bits, a picture of varied pixels, and lines
// running off the picture on each side.
TEST(GdiLine, StraightIntoTheImageEqualsThePaintEngine)
{
    const std::pair<QPainter::CompositionMode, const char*> modes[] = {
        {QPainter::CompositionMode_SourceOver, "copy"},
        {QPainter::RasterOp_SourceOrNotDestination, "merge pen not"},
        {QPainter::RasterOp_SourceAndDestination, "mask pen"},
        {QPainter::RasterOp_SourceOrDestination, "merge pen"},
        {QPainter::CompositionMode_Xor, "xor (left to the engine)"},
    };
    const QColor colours[] = {QColor(0, 0, 0), QColor(255, 255, 255), QColor(0x35, 0xca, 0x0f),
                              QColor(200, 40, 90, 128)};
    const Segment offPicture[] = {{{-10, 5}, {70, 12}}, {{5, -20}, {9, 80}}, {{-5, -5}, {70, 70}},
                                  {{62, 30}, {90, 31}}};
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, (x * y) & 255, 255 - y * 3));
    for (const auto& [mode, name] : modes)
    for (const QColor& colour : colours)
    for (const QPoint shift : {QPoint(0, 0), QPoint(2, 3)}) {
        auto draw = [&, mode = mode](bool clip) {  // (clang 14 captures no structured binding)
            QImage image = picture.copy();
            QPainter p(&image);
            p.translate(shift);
            if (clip)
                p.setClipRect(QRect(-shift, image.size()));
            p.setPen(gdi::SolidPen(colour));
            p.setCompositionMode(mode);
            for (const Segment& s : kSegments) gdi::Line(p, s.a, s.b);
            for (const Segment& s : offPicture) gdi::Line(p, s.a, s.b);
            p.end();
            return image;
        };
        const QImage direct = draw(false);
        EXPECT_TRUE(direct == draw(true)) << name << " colour " << colour.name(QColor::HexArgb).toStdString()
                                          << " shift " << shift.x();
        if (mode == QPainter::CompositionMode_SourceOver)
            EXPECT_FALSE(direct == picture) << name;
    }
}

}  // namespace
