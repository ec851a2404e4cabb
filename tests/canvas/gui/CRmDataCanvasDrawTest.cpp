// How a measurement draws itself: title above the main image, the image
// bitmap at its position, the colour bar when shown, region pixels marked in
// blue, and the bounding rectangle that covers all of it.
#include "data/CanvasDataFixture.h"

#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace {

using canvasdata::Make;
using canvasdata::ScopedApp;
using canvasdata::DataShape;

QImage WhiteCanvas()
{
    QImage image(900, 700, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The colour of the image's own bitmap at ROI pixel (px, py).
QColor BitmapColor(const CRmImg& img, int px, int py)
{
    const DibBuffer& b = img.GetBitmap();
    const std::uint8_t* p = b.Pixel(px, b.Height() - 1 - py);
    return QColor(p[2], p[1], p[0]);
}

bool AnyNonWhite(const QImage& image, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return true;
    return false;
}

// A 16 x 12 measurement with a colourful table, placed at (40, 80).
std::unique_ptr<CRmData> Placed(int zoom, bool colorBar)
{
    ColorTable table;
    for (int i = 0; i < 256; ++i) table.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), 90);
    DataShape s;
    s.width = 16;
    s.height = 12;
    s.zoom = zoom;
    s.store = true;
    s.value = [](int k, int x, int y) -> std::int16_t {
        return k < 0 ? std::int16_t(2000 + 50 * x) : std::int16_t(30 * x - 20 * y + 5 * k);
    };
    auto d = Make(s);
    if (!d)
        return d;
    d->m_palette = table;
    d->m_colorBar->SetPalette(table);
    d->m_info.showColorBar = colorBar ? 1 : 0;
    d->SetPosition(QPoint(40, 80), false);
    d->AddImage();
    return d;
}

TEST(CRmDataCanvasDraw, ImageTitleAndColourBarWhereTheyWerePlaced)
{
    ScopedApp app;
    for (const bool bar : {true, false}) {
        SCOPED_TRACE(bar ? "colour bar shown" : "colour bar hidden");
        auto d = Placed(2, bar);
        ASSERT_TRUE(d);
        QImage canvas = WhiteCanvas();
        {
            QPainter p(&canvas);
            d->Draw(p, nullptr);
        }
        const CRmImg& img = *d->m_images[0];
        for (const QPoint px : {QPoint(0, 0), QPoint(7, 5), QPoint(15, 11)}) {
            const QColor expected = BitmapColor(img, px.x(), px.y());
            EXPECT_EQ(canvas.pixelColor(40 + 2 * px.x(), 80 + 2 * px.y()), expected);
            EXPECT_EQ(canvas.pixelColor(41 + 2 * px.x(), 81 + 2 * px.y()), expected);
        }
        // The bitmap is the measurement's: not all one colour.
        EXPECT_NE(BitmapColor(img, 0, 0), BitmapColor(img, 15, 11));
        // The title stands on the image's top edge.
        EXPECT_TRUE(AnyNonWhite(canvas, QRect(40, 66, 60, 13)));
        // The bar: 5 px right of the zoomed image (40 + 32 + 5), drawn 10 px
        // wide, rows bottom-up; below the image caption it stands alone.
        const QPoint at(77, 80);
        EXPECT_EQ(d->m_colorBar->GetPosition(), at);
        const std::uint8_t* row = d->m_colorBar->RowPixel(199 - 150);
        const QColor barColor(row[2], row[1], row[0]);
        if (bar) {
            EXPECT_EQ(canvas.pixelColor(at.x() + 5, at.y() + 150), barColor);
        } else {
            EXPECT_FALSE(AnyNonWhite(canvas, QRect(at.x(), at.y() + 50, 10, 150)));
        }
    }
}

TEST(CRmDataCanvasDraw, RegionPixelsAreMarkedBlueOverTheImage)
{
    ScopedApp app;
    struct Row {
        int zoom;
        bool filled;  // zoom above 1 fills a z x z square per pixel
    };
    for (const Row r : {Row{1, false}, Row{3, true}}) {
        SCOPED_TRACE("zoom " + std::to_string(r.zoom));
        auto d = Placed(r.zoom, false);
        ASSERT_TRUE(d);
        d->AddRegionWave({{4, 3}, {6, 3}, {6, 5}, {4, 5}}, ROI_SHAPE_RECTANGLE);
        ASSERT_FALSE(d->m_waves[0]->GetRegionPixels().empty());
        const QPoint px = d->m_waves[0]->GetRegionPixels().front();
        const QPoint corner(40 + px.x() * r.zoom, 80 + px.y() * r.zoom);

        QImage off = WhiteCanvas();
        {
            QPainter p(&off);
            d->Draw(p, nullptr);
        }
        d->m_info.regionFrame = 0;
        QImage on = WhiteCanvas();
        {
            QPainter p(&on);
            d->Draw(p, nullptr);
        }
        const QColor under = off.pixelColor(corner);
        EXPECT_NE(under.blue(), 255);
        if (r.filled) {
            // Merge-pen: blue OR-ed into the image.
            const QColor inside = on.pixelColor(corner + QPoint(1, 1));
            EXPECT_EQ(inside.blue(), 255);
            EXPECT_EQ(inside.red(), off.pixelColor(corner + QPoint(1, 1)).red());
        } else {
            EXPECT_EQ(on.pixelColor(corner), QColor(0, 0, 255));
        }
        // A pixel of the image outside the region is untouched.
        EXPECT_EQ(on.pixelColor(40, 80 + 11 * r.zoom), off.pixelColor(40, 80 + 11 * r.zoom));
    }
}

TEST(CRmDataCanvasDraw, BoundingRectangleCoversImagesWavesTitleAndBar)
{
    ScopedApp app;
    auto d = Placed(2, true);
    ASSERT_TRUE(d);
    d->m_info.displayName = "a rather long title of this measurement";
    QImage canvas = WhiteCanvas();
    QPainter p(&canvas);
    const QRect plain = d->GetBoundingRect(p);
    // Image 32 x 24 at (40, 80) with 30 / 20 px around it, the bar at x 77..97
    // and the image caption below.
    EXPECT_LE(plain.left(), 10);
    EXPECT_LE(plain.top(), 60);
    EXPECT_GE(plain.right() + 1, 102);
    EXPECT_GE(plain.bottom() + 1, 280);  // the bar is 200 high
    EXPECT_TRUE(plain.contains(d->m_colorBar->GetRect()));
    EXPECT_TRUE(plain.contains(d->m_images[0]->GetRectWithCaption()));

    CRmWave* w = d->AddPointWave(QPoint(3, 3));
    const QRect withWave = d->GetBoundingRect(p);
    EXPECT_TRUE(withWave.contains(w->GetExtentRect()));

    // Everything drawn lies inside it.
    d->Draw(p, w);
    p.end();
    const QRect outside = withWave.adjusted(-1, -1, 1, 1);
    for (int y = 0; y < canvas.height(); y += 3) {
        for (int x = 0; x < canvas.width(); x += 3) {
            if (!outside.contains(x, y)) {
                ASSERT_EQ(canvas.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
            }
        }
    }
}

TEST(CRmDataCanvasDraw, DrawImageAtAnotherPlaceKeepsThePosition)
{
    ScopedApp app;
    auto d = Placed(1, false);
    ASSERT_TRUE(d);
    QImage canvas = WhiteCanvas();
    {
        QPainter p(&canvas);
        d->DrawImageAt(p, QPoint(300, 200), 0);
    }
    EXPECT_EQ(d->m_images[0]->GetPosition(), QPoint(40, 80));
    EXPECT_EQ(canvas.pixelColor(305, 204), BitmapColor(*d->m_images[0], 5, 4));
    EXPECT_FALSE(AnyNonWhite(canvas, QRect(40, 80, 16, 12)));

    CRmData empty("/tmp/none.gsd");
    QPainter p(&canvas);
    empty.DrawImageAt(p, QPoint(0, 0), 0);  // no image: nothing
}

TEST(CRmDataCanvasDraw, PreviewImageOfTheColourEditors)
{
    ScopedApp app;
    auto d = Placed(2, false);
    ASSERT_TRUE(d);
    d->CreatePreviewImage();
    ASSERT_TRUE(d->m_previewImage);
    QImage canvas = WhiteCanvas();
    {
        QPainter p(&canvas);
        d->DrawPreviewImage(p);
    }
    EXPECT_EQ(d->m_previewImage->GetPosition(), QPoint(10, 10));
    EXPECT_EQ(canvas.pixelColor(10 + 2 * 3, 10 + 2 * 2), BitmapColor(*d->m_previewImage, 3, 2));
    d->DeletePreviewImage();
    EXPECT_FALSE(d->m_previewImage);
}

}  // namespace
