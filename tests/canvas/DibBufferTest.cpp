// The 24-bit DIB buffer: layout, the conversion to QImage, the nearest
// neighbour stretch and the BMP writer.
#include "canvas/DibBuffer.h"

#include "kernels/EveryCpuLevel.h"
#include "platform/ByteRecord.h"
#include "support/TestEnv.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A picture whose pixel (x, row from the bottom) is blue x, green row, red 200.
DibBuffer Pattern(int w, int h)
{
    DibBuffer d(w, h);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = d.Pixel(x, row);
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(row);
            p[2] = 200;
        }
    return d;
}

}  // namespace

TEST(DibBuffer, RowsStartAtMultiplesOfFourBytes)
{
    const std::pair<int, std::size_t> cases[] = {{1, 4},  {2, 8},   {3, 12}, {4, 12},
                                                 {5, 16}, {10, 32}, {0, 0}};
    for (auto [w, stride] : cases) {
        EXPECT_EQ(DibBuffer::StrideFor(w), stride) << w;
        DibBuffer d(w, 3);
        EXPECT_EQ(d.Stride(), stride);
        EXPECT_EQ(d.SizeBytes(), stride * 3);
    }
    DibBuffer d(5, 2);
    EXPECT_EQ(d.Pixel(1, 1) - d.Data(), 16 + 3);
}

TEST(DibBuffer, ResizeKeepsContentOnlyAtTheSameSize)
{
    DibBuffer d = Pattern(5, 4);
    const DibBuffer before = d;
    d.Resize(5, 4);
    EXPECT_EQ(d, before);
    d.Resize(6, 4);
    EXPECT_EQ(std::count(d.Data(), d.Data() + d.SizeBytes(), 0), std::ptrdiff_t(d.SizeBytes()));
    EXPECT_FALSE(d.Assign(2, 2, before.Data(), 10));  // too short: unchanged
    EXPECT_EQ(d.Width(), 6);
    ASSERT_TRUE(d.Assign(5, 4, before.Data(), before.SizeBytes()));
    EXPECT_EQ(d, before);
}

TEST(DibBuffer, QImageShowsRowZeroAtTheBottom)
{
    const DibBuffer d = Pattern(7, 3);
    const QImage img = d.ToQImage();
    ASSERT_EQ(img.size(), QSize(7, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(img.pixel(x, y), qRgb(200, 2 - y, x)) << x << "," << y;
    EXPECT_EQ(DibBuffer::FromQImage(img), d);
    EXPECT_TRUE(DibBuffer().ToQImage().isNull());
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 40));
    const DibBuffer converted = DibBuffer::FromQImage(argb);
    EXPECT_EQ(converted.Width(), 2);
}

// The stretch tests run at every processor level the processor has, with
// that level's forms of the doubling.
class DibBufferForms : public EveryCpuLevel {};
QV_EVERY_CPU_LEVEL(DibBufferForms);

TEST_P(DibBufferForms, StretchNearest)
{
    const DibBuffer d = Pattern(5, 3);
    // Zoom 2: each pixel twice in both directions.
    const DibBuffer z2 = d.StretchNearest(10, 6);
    for (int row = 0; row < 6; ++row)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(0, std::memcmp(z2.Pixel(x, row), d.Pixel(x / 2, row / 2), 3));
    // Zoom -2 of 5 x 3 (2 x 1): columns 0 and 2 of the top row (counted from the top).
    const DibBuffer h = d.StretchNearest(2, 1);
    EXPECT_EQ(0, std::memcmp(h.Pixel(0, 0), d.Pixel(0, 2), 3));
    EXPECT_EQ(0, std::memcmp(h.Pixel(1, 0), d.Pixel(2, 2), 3));
    EXPECT_TRUE(d.StretchNearest(0, 4).Empty());
}

// Stretched into a bitmap kept from an earlier frame (same size, other
// bytes) or of another size: every byte is that of a fresh nearest stretch,
// pixel by pixel from the source. Doubling widths reach the last pixels one
// by one (1, 2, 3, 4, 5 and 7 columns), eight at a time with or without
// pairs and single pixels after them (8, 11, 17, 24 and 26 columns), with
// every source row shown twice or some once (a doubled row's two rows are
// written together, a row shown once alone), 64 at a time where the
// processor has the byte permutes (64, 65, 130 and 200 columns, the last
// piece ending where the bitmap ends); each
// byte of a pixel differs from the others, so a byte taken from the wrong
// place shows.
TEST_P(DibBufferForms, StretchIntoAKeptBitmapWritesEveryPixel)
{
    struct Case {
        int w, h, dw, dh;
    };
    const Case cases[] = {{1, 1, 2, 2}, {2, 3, 4, 6},  {3, 2, 6, 4},  {4, 2, 8, 4},
                          {5, 3, 10, 6}, {7, 2, 14, 4}, {4, 3, 12, 9}, {9, 6, 4, 3},
                          {6, 5, 13, 11}, {8, 2, 16, 4}, {11, 2, 22, 4}, {17, 3, 34, 6},
                          {24, 2, 48, 4}, {26, 3, 52, 6}, {5, 3, 10, 5}, {11, 4, 22, 9},
                          {17, 3, 34, 3},  {64, 2, 128, 4}, {65, 3, 130, 6}, {130, 3, 260, 5},
                          {200, 2, 400, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.dw << "x" << c.dh);
        DibBuffer d(c.w, c.h);
        for (int row = 0; row < c.h; ++row)
            for (int x = 0; x < c.w; ++x) {
                std::uint8_t* p = d.Pixel(x, row);
                p[0] = std::uint8_t(x + 1);
                p[1] = std::uint8_t(100 + row);
                p[2] = std::uint8_t(200 + x + 3 * row);
            }
        DibBuffer kept(c.dw, c.dh);  // an earlier frame's pixels (the row ends stay 0)
        for (int row = 0; row < c.dh; ++row) std::memset(kept.Row(row), 0xA5, std::size_t(c.dw) * 3);
        d.StretchNearestInto(c.dw, c.dh, kept);
        for (int y = 0; y < c.dh; ++y)  // y counted from the top, as the picture shows
            for (int x = 0; x < c.dw; ++x)
                ASSERT_EQ(0, std::memcmp(kept.Pixel(x, c.dh - 1 - y),
                                         d.Pixel(x * c.w / c.dw, c.h - 1 - y * c.h / c.dh), 3))
                    << x << "," << y;
        EXPECT_EQ(kept, d.StretchNearest(c.dw, c.dh));
        DibBuffer other(3, 3);
        d.StretchNearestInto(c.dw, c.dh, other);
        EXPECT_EQ(other, kept);
    }
}

// The 32-bit screen pixels of any part of the stretched picture are those of
// StretchNearest shown as a QImage: growing, shrinking, odd factors and
// parts that start inside a stretched pixel, end inside one or lie inside
// one, for whole factors 1 to 5 and 7; pictures wide enough for the
// sixteen-pixel pieces of factors 1 to 4 where the processor has the byte
// permutes, with pixels left over after them.
TEST(DibBuffer, ScreenPixelsArePartsOfTheNearestStretch)
{
    struct Case {
        int w, h;    // picture
        int dw, dh;  // stretched
        QRect part;
    };
    const Case cases[] = {
        {5, 3, 10, 6, QRect(0, 0, 10, 6)},  {5, 3, 10, 6, QRect(3, 1, 5, 4)},
        {7, 4, 21, 12, QRect(1, 2, 19, 9)}, {9, 6, 4, 3, QRect(0, 0, 4, 3)},
        {9, 6, 4, 3, QRect(1, 1, 2, 2)},    {4, 4, 4, 4, QRect(2, 0, 2, 4)},
        {6, 5, 13, 11, QRect(12, 10, 1, 1)}, {4, 3, 16, 12, QRect(0, 0, 16, 12)},
        {3, 2, 12, 8, QRect(1, 1, 2, 3)},   {3, 2, 15, 4, QRect(2, 0, 11, 4)},
        {2, 2, 14, 2, QRect(0, 0, 14, 2)},
        {37, 2, 37, 2, QRect(0, 0, 37, 2)},  {37, 2, 37, 2, QRect(5, 1, 31, 1)},
        {70, 3, 140, 6, QRect(0, 0, 140, 6)}, {70, 3, 140, 6, QRect(3, 1, 131, 4)},
        {35, 2, 105, 4, QRect(0, 0, 105, 4)}, {35, 2, 105, 4, QRect(4, 0, 97, 3)},
        {21, 2, 84, 4, QRect(0, 0, 84, 4)},  {21, 2, 84, 4, QRect(7, 1, 70, 2)},
        {19, 2, 95, 2, QRect(0, 0, 95, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.dw << "x" << c.dh);
        const DibBuffer d = Pattern(c.w, c.h);
        const QImage expected =
            d.StretchNearest(c.dw, c.dh).ToQImage().convertToFormat(QImage::Format_RGB32);
        // Written into a larger image at an offset: rows keep their stride.
        QImage out(c.part.width() + 3, c.part.height() + 2, QImage::Format_RGB32);
        out.fill(qRgb(1, 2, 3));
        d.ToScreenPixels(c.dw, c.dh, c.part, out.bits() + out.bytesPerLine() + 8,
                         std::size_t(out.bytesPerLine()));
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QPoint at(x - 2, y - 1);
                const QRgb want = QRect(QPoint(0, 0), c.part.size()).contains(at)
                                      ? expected.pixel(at + c.part.topLeft())
                                      : qRgb(1, 2, 3);
                ASSERT_EQ(out.pixel(x, y), want) << x << "," << y;
            }
        const QImage whole = d.ToScreenImage(c.dw, c.dh);
        EXPECT_EQ(whole.format(), QImage::Format_RGB32);
        EXPECT_EQ(whole, expected);
    }
    EXPECT_TRUE(Pattern(3, 2).ToScreenImage(0, 4).isNull());
    EXPECT_TRUE(DibBuffer().ToScreenImage(4, 4).isNull());
}

TEST(DibBuffer, BmpFileHeaderAndBits)
{
    const DibBuffer d = Pattern(3, 2);
    const std::vector<std::uint8_t> bmp = d.EncodeBmp();
    ASSERT_EQ(bmp.size(), 14u + 40u + 24u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(rec::Get<std::uint32_t>(bmp, 2), bmp.size());
    EXPECT_EQ(rec::Get<std::uint32_t>(bmp, 10), 54u);
    EXPECT_EQ(rec::Get<std::uint32_t>(bmp, 14), 40u);
    EXPECT_EQ(rec::Get<std::int32_t>(bmp, 18), 3);
    EXPECT_EQ(rec::Get<std::int32_t>(bmp, 22), 2);  // positive: bottom-up
    EXPECT_EQ(rec::Get<std::uint16_t>(bmp, 26), 1);
    EXPECT_EQ(rec::Get<std::uint16_t>(bmp, 28), 24);
    EXPECT_EQ(rec::Get<std::uint32_t>(bmp, 30), 0u);
    EXPECT_EQ(rec::Get<std::uint32_t>(bmp, 34), 24u);
    EXPECT_EQ(0, std::memcmp(bmp.data() + 54, d.Data(), d.SizeBytes()));

    testenv::TempDir dir;
    const auto path = dir / "pic.bmp";
    ASSERT_TRUE(d.WriteBmp(path));
    const QImage read(QString::fromStdString(path.string()));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(DibBuffer::FromQImage(read), d);
    EXPECT_FALSE(d.WriteBmp(dir / "missing folder" / "pic.bmp"));
}
