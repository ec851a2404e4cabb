// Drawing of an image object: the stretched or zoomed bitmap, a stripe and
// the caption line.
#include "canvas/CRmImg.h"

#include "data/RmRecords.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

struct Scene {
    RmGeometry geometry;
    RmInfoBlock block;
    std::vector<std::int16_t> frame, background;
    ColorTable table;

    Scene(int w, int h)
    {
        geometry.width = geometry.roiWidth = std::int16_t(w);
        geometry.height = geometry.roiHeight = std::int16_t(h);
        geometry.frameCount = 1;
        geometry.valueScale = 1;
        geometry.averaging = 1.0f;
        geometry.samplingTime = 1.0f;
        frame.resize(std::size_t(w) * h);
        background.assign(frame.size(), 1280);
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = std::int16_t((i % 3) ? -20 * int(i % 7) : 0);
        for (int i = 0; i < 256; ++i) table.SetRgb(i, std::uint8_t(i), 40, std::uint8_t(255 - i));
        block.displayBase = 128;
        block.imageGain = 50;
        block.threshold = 20;
        block.pseudoColor = 1;
        block.filterMode = 1;
        block.monitorGain = 50;
        block.zoom = 2;
        block.frameCursors.fill(-1);
        block.frameCursors[0] = 0;
    }
};

QImage White(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

bool DarkIn(const QImage& img, QRect r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                return true;
    return false;
}

}  // namespace

TEST(CRmImgDraw, BitmapStretchedToTheZoomWithCaption)
{
    Scene s(60, 20);
    CRmImg img(s.frame.data(), s.background.data(), s.table, 2, &s.geometry);
    img.SetPosition(QPoint(10, 10), false);
    img.SetFrameFromList(s.block, 1);
    QImage canvas = White(160, 80);
    {
        QPainter p(&canvas);
        img.Draw(p, s.block, 0);
    }
    const DibBuffer& bmp = img.GetBitmap();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const std::uint8_t* px = bmp.Pixel(x / 2, 19 - y / 2);
            ASSERT_EQ(canvas.pixel(10 + x, 10 + y), qRgb(px[2], px[1], px[0])) << x << "," << y;
        }
    // Caption line: "dF" at the left, the frame number right aligned.
    const int top = 10 + 40;
    EXPECT_TRUE(DarkIn(canvas, QRect(10, top, 20, 20)));
    EXPECT_TRUE(DarkIn(canvas, QRect(110, top, 20, 20)));
    EXPECT_FALSE(DarkIn(canvas, QRect(60, top, 40, 20)));
    EXPECT_FALSE(DarkIn(canvas, QRect(131, top, 20, 20)));
}

TEST(CRmImgDraw, InterpolatedBitmapIsCopiedOneToOne)
{
    Scene s(8, 6);
    s.block.interpolation = 1;
    CRmImg img(s.frame.data(), s.background.data(), s.table, 2, &s.geometry);
    img.SetPosition(QPoint(3, 4), false);
    img.SetFrameFromList(s.block, 1);
    QImage canvas = White(40, 40);
    {
        QPainter p(&canvas);
        img.Draw(p, s.block, 0);
    }
    const DibBuffer& z = img.GetZoomedBitmap();
    ASSERT_EQ(z.Width(), 16);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t* px = z.Pixel(x, 11 - y);
            ASSERT_EQ(canvas.pixel(3 + x, 4 + y), qRgb(px[2], px[1], px[0]));
        }
}

TEST(CRmImgDraw, StripeMergesWithTheInvertedPen)
{
    Scene s(50, 40);
    s.block.zoom = 1;
    CRmImg img(s.frame.data(), s.background.data(), s.table, 1, &s.geometry);
    img.SetFrameFromList(s.block, 1);
    QImage plain = White(60, 70), striped = White(60, 70);
    {
        QPainter p(&plain);
        img.Draw(p, s.block, 0);
    }
    {
        QPainter p(&striped);
        img.Draw(p, s.block, 1);
    }
    // Default stripe: E0 (10, 8) with the red box, line to E1 (20, 16) in blue.
    // dest | ~blue keeps blue and sets red and green.
    const QRgb before = plain.pixel(15, 12), after = striped.pixel(15, 12);
    EXPECT_EQ(qRed(after), 255);
    EXPECT_EQ(qGreen(after), 255);
    EXPECT_EQ(qBlue(after), qBlue(before));
    EXPECT_EQ(striped.pixel(40, 30), plain.pixel(40, 30));  // away from the stripe
    // The three-segment curve draws as well.
    img.SetStripeMode(0, STRIPE_MODE_BEZIER3);
    QImage curved = White(60, 70);
    {
        QPainter p(&curved);
        img.Draw(p, s.block, 1);
    }
    EXPECT_NE(curved, plain);
}

// The bitmap written straight into a 32-bit canvas is what drawImage draws of
// the nearest-neighbour stretch, under every painter set-up: zooms up and
// down, interpolation, a shifted painter, a region clip, an image partly off
// the canvas, and the painters the direct writing leaves to drawImage (other
// formats, scaling, another composition mode, a canvas shared with a copy
// while it is painted).
TEST(CRmImgDraw, BitmapEqualsTheDrawnStretchUnderEveryPainter)
{
    enum class Setup { Plain, Shifted, Region, OffCanvas, Argb, Scaled, Multiply, Shared };
    struct Case {
        const char* name;
        int zoom, interpolation;
        Setup setup;
    };
    const Case cases[] = {
        {"zoom 2", 2, 0, Setup::Plain},         {"zoom 3", 3, 0, Setup::Plain},
        {"zoom -2", -2, 0, Setup::Plain},       {"interpolated", 2, 1, Setup::Plain},
        {"shifted", 2, 0, Setup::Shifted},      {"region clip", 3, 0, Setup::Region},
        {"off canvas", 2, 0, Setup::OffCanvas}, {"ARGB device", 2, 0, Setup::Argb},
        {"scaled", 2, 0, Setup::Scaled},        {"multiply", 2, 0, Setup::Multiply},
        {"shared copy", 2, 0, Setup::Shared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(22, 14);
        s.block.zoom = c.zoom;
        s.block.interpolation = c.interpolation;
        CRmImg img(s.frame.data(), s.background.data(), s.table, 2, &s.geometry);
        img.SetPosition(QPoint(6, 4), false);
        img.SetFrameFromList(s.block, 1);
        const DibBuffer& bmp = c.interpolation ? img.GetZoomedBitmap() : img.GetBitmap();
        const QRect target = c.interpolation ? QRect(QPoint(6, 4), QSize(bmp.Width(), bmp.Height()))
                                             : img.GetRect();
        ASSERT_FALSE(bmp.Empty());
        const QImage::Format format =
            c.setup == Setup::Argb ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        auto paint = [&](const std::function<void(QPainter&)>& draw) {
            QImage canvas(90, 60, format);
            canvas.fill(qRgb(90, 140, 30));
            QPainter p(&canvas);
            if (c.setup == Setup::Shifted)
                p.translate(7, 3);
            if (c.setup == Setup::OffCanvas)
                p.translate(-20, -9);
            if (c.setup == Setup::Scaled)
                p.scale(1.5, 1.5);
            if (c.setup == Setup::Multiply)
                p.setCompositionMode(QPainter::CompositionMode_Multiply);
            if (c.setup == Setup::Region)
                p.setClipRegion(QRegion(10, 6, 30, 8) + QRegion(20, 16, 9, 30) +
                                QRegion(0, 40, 90, 3));
            QImage shared;
            if (c.setup == Setup::Shared)
                shared = canvas;
            draw(p);
            p.end();
            return canvas.convertToFormat(QImage::Format_RGB32);
        };
        const QImage drawn = paint([&](QPainter& p) { img.Draw(p, s.block, 0); });
        const QImage expected = paint([&](QPainter& p) {
            p.drawImage(target.topLeft(),
                        bmp.StretchNearest(target.width(), target.height()).ToQImage());
        });
        // The caption below the image is left out of the comparison.
        QTransform t;
        if (c.setup == Setup::Shifted)
            t.translate(7, 3);
        if (c.setup == Setup::OffCanvas)
            t.translate(-20, -9);
        if (c.setup == Setup::Scaled)
            t.scale(1.5, 1.5);
        const QRect caption = t.mapRect(QRect(target.left(), target.bottom(), 200, 40));
        int compared = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                if (caption.contains(x, y))
                    continue;
                ASSERT_EQ(drawn.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
                ++compared;
            }
        EXPECT_GT(compared, 0);
        EXPECT_NE(drawn, paint([](QPainter&) {}));  // something was drawn
    }
}

// The caption is black whatever pen the painter holds (a green line drawn
// just before must not colour the unit), and its rectangle with the text's
// real extent covers a frame label wider than the image.
TEST(CRmImgDraw, CaptionIsBlackAndItsRectangleCoversALongLabel)
{
    Scene s(6, 4);
    s.block.timeLine = 1;
    CRmImg img(s.frame.data(), s.background.data(), s.table, 2, &s.geometry);
    img.SetPosition(QPoint(10, 10), false);
    img.SetFrameFromList(s.block, 1);
    QImage canvas = White(200, 60);
    QFont unitFont;
    {
        QPainter p(&canvas);
        p.setPen(QColor(0, 255, 0));
        unitFont = p.font();
        img.Draw(p, s.block, 0);
    }
    const QRect strip = img.GetRect().adjusted(0, img.GetRect().height(), 0, 20);
    const QRect text = img.GetRectWithCaptionText(s.block, unitFont);
    EXPECT_TRUE(text.contains(img.GetRectWithCaption()));
    EXPECT_GT(text.right(), strip.right() + 10);  // "0.00 ms" runs past a 12-pixel image
    int dark = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb px = canvas.pixel(x, y);
            if (img.GetRect().contains(x, y))
                continue;
            ASSERT_FALSE(qGreen(px) > qRed(px) + 40) << "green at " << x << "," << y;
            if (qGray(px) < 128) {
                ++dark;
                ASSERT_TRUE(text.contains(x, y)) << "caption ink outside at " << x << "," << y;
            }
        }
    EXPECT_GT(dark, 0);
    EXPECT_TRUE(DarkIn(canvas, QRect(strip.right() + 1, strip.top(), 40, 20)));
}

// An image drawn again and again (its caption measures kept from one draw to
// the next) draws and bounds its caption exactly as a new image does, while
// the frame label, the unit text, the painter's font and the resolution of
// the device (the same font request at another dpi) change between draws.
TEST(CRmImgDraw, CaptionOfARedrawnImageEqualsAFreshOne)
{
    struct Step {
        int frame, timeLine, fmax, unitPoints, dpi;
    };
    const Step steps[] = {
        {1, 0, 0, 9, 96},  {7, 0, 0, 9, 96},   {10, 0, 0, 9, 96}, {10, 1, 0, 9, 96},
        {3, 1, 1, 9, 96},  {3, 1, 1, 14, 96},  {3, 1, 1, 14, 192}, {4, 1, 1, 14, 192},
        {4, 1, 1, 14, 96}, {4, 0, 0, 9, 96},
    };
    Scene s(8, 4);
    s.geometry.frameCount = 12;
    s.frame.resize(s.frame.size() * 12, -40);
    CRmImg kept(s.frame.data(), s.background.data(), s.table, 2, &s.geometry);
    kept.SetPosition(QPoint(10, 10), false);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "frame " << step.frame << " timeLine " << step.timeLine
                                        << " fmax " << step.fmax << " points " << step.unitPoints
                                        << " dpi " << step.dpi);
        s.block.frameCursors[0] = step.frame;
        s.block.timeLine = step.timeLine;
        s.block.fmax = step.fmax;
        CRmImg fresh(s.frame.data(), s.background.data(), s.table, 2, &s.geometry);
        fresh.SetPosition(QPoint(10, 10), false);
        auto draw = [&](CRmImg& img, QFont& unitFont) {
            img.SetFrameFromList(s.block, 1);
            QImage canvas = White(240, 90);
            const int perMeter = int(std::lround(step.dpi / 0.0254));
            canvas.setDotsPerMeterX(perMeter);
            canvas.setDotsPerMeterY(perMeter);
            QPainter p(&canvas);
            QFont f;
            f.setPointSize(step.unitPoints);
            p.setFont(f);
            unitFont = p.font();
            img.Draw(p, s.block, 0);
            return canvas;
        };
        QFont keptFont, freshFont;
        const QImage drawnKept = draw(kept, keptFont);
        const QRect rectKept = kept.GetRectWithCaptionText(s.block, keptFont);
        const QImage drawnFresh = draw(fresh, freshFont);
        EXPECT_EQ(rectKept, fresh.GetRectWithCaptionText(s.block, freshFont));
        EXPECT_TRUE(drawnKept == drawnFresh);
    }
}
