#include "canvas/CRmColBar.h"

#include "WaveDrawingSupport.h"
#include "canvas/CanvasTestData.h"
#include "canvas/CanvasSize.h"
#include "data/RmRecords.h"

#include <gtest/gtest.h>

namespace {

using wavetest::RecordingDevice;
using wavetest::Surface;

using canvastest::Ramp;

RmInfoBlock Block() { return canvastest::ColorBarBlock(); }

QColor RowColour(const CRmColBar& bar, int row)
{
    const std::uint8_t* px = bar.RowPixel(row);
    return QColor(px[2], px[1], px[0]);
}

QColor Inverted(QColor c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

TEST(CRmColBarDrawTest, StripOutlineAndCentreLine)
{
    canvas::SetCanvasSize(QSize(1024, 2400));
    CRmColBar bar(Ramp(), QPoint(300, 200));
    const RmInfoBlock b = Block();
    bar.Update(b);
    Surface s;
    {
        QPainter p(&s.image);
        bar.Draw(p);
    }
    // The 20 pixels of a row squeezed into 10; screen row y shows bar row
    // 199 - (y - 200).
    for (const int y : {210, 250, 330, 390})
        for (int x = 301; x < 309; ++x)
            ASSERT_EQ(s.At(x, y), RowColour(bar, 199 - (y - 200))) << x << "," << y;
    // Black outline (x, y, x + 10, y + 200).
    for (const int y : {200, 260, 399}) {
        EXPECT_EQ(s.At(300, y), QColor(Qt::black));
        EXPECT_EQ(s.At(309, y), QColor(Qt::black));
    }
    EXPECT_EQ(s.At(305, 399), QColor(Qt::black));
    EXPECT_TRUE(s.White(310, 250));
    // The centre line inverts what lies under it, from x - 5 to x + 14.
    EXPECT_EQ(s.At(295, 300), QColor(Qt::black));
    EXPECT_EQ(s.At(314, 300), QColor(Qt::black));
    EXPECT_TRUE(s.White(315, 300));
    EXPECT_TRUE(s.White(294, 300));
    EXPECT_EQ(s.At(300, 300), QColor(Qt::white));  // the outline inverted
    EXPECT_EQ(s.At(305, 300), Inverted(RowColour(bar, 99)));
}

TEST(CRmColBarDrawTest, DfLabels)
{
    canvas::SetCanvasSize(QSize(1024, 2400));
    CRmColBar bar(Ramp(), QPoint(300, 200));
    RmInfoBlock b = Block();
    b.divFlags = 0x10;
    b.fmax = 1000;
    bar.Update(b);
    RecordingDevice dev;
    {
        QPainter p(&dev);
        bar.Draw(p);
    }
    std::vector<std::string> texts;
    for (const auto& t : dev.Texts())
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"dF/Fmax(%)", "-8.19", "-4.10", "-0.00", "4.10",
                                               "8.19"}));
    // Right-aligned at x - 5: every label ends left of it.
    for (std::size_t i = 1; i < dev.Texts().size(); ++i)
        EXPECT_LT(dev.Texts()[i].baseline.x(), 295.0);

    Surface s;
    {
        QPainter p(&s.image);
        bar.Draw(p);
    }
    // Ticks from x - 5 to x + 10 at y + 50 and y + 150; the short centre
    // line from x to x + 10 only.
    EXPECT_EQ(s.At(296, 250), QColor(Qt::black));
    EXPECT_EQ(s.At(299, 350), QColor(Qt::black));
    EXPECT_TRUE(s.White(311, 300));
    EXPECT_EQ(s.At(305, 300), Inverted(RowColour(bar, 99)));

    // Flags bit 4 with Fmax 0: no labels, the long centre line.
    b.fmax = 0;
    bar.Update(b);
    RecordingDevice none;
    {
        QPainter p(&none);
        bar.Draw(p);
    }
    EXPECT_TRUE(none.Texts().empty());
}

}  // namespace
