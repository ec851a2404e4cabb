// The special preview's panel, drawn offscreen: the four point waves in their
// colours below the analog section.
#include "acquisition/AcqSpecialPreview.h"

#include "data/CRmData.h"

#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

// Builds a small page in memory, renders the panel into an image without a window, and looks for
// exact pen colours in four stacked bands. MakePage zeroes the frames, so the test writes its own
// signal only after calling it.
void MakePage(CRmData& d, int W, int H, int F)
{
    // Process id plus counter keep the mapping name distinct between calls and between test
    // processes running at once.
    static int n = 0;
    d.m_info.mappingName = "spvp" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    ASSERT_EQ(d.AllocateFrames(W, H, F), 1);
    RmGeometry& g = d.m_geometry;
    g.width = g.roiWidth = std::int16_t(W);
    g.height = g.roiHeight = std::int16_t(H);
    g.frameCount = std::uint16_t(F);
    g.averaging = 1;
    d.m_analogLayout.samplesPerFrame = 20;
    d.m_analogLayout.channelCount = 2;
    std::fill_n(d.m_frames, std::size_t(W) * H * F, std::int16_t(0));
    std::fill_n(d.m_background, std::size_t(W) * H, std::int16_t(1000));
}

}  // namespace

TEST(AcqSpecialPreview, PanelDrawsTheFourPointWavesInTheirColours)
{
    CRmData d;
    MakePage(d, 96, 64, 20);
    // A rising time course at every pixel.
    for (int k = 0; k < 20; ++k)
        std::fill_n(d.m_frames + std::size_t(96 * 64) * k, 96 * 64, std::int16_t(k * 20));
    RmInfoBlock block = SpecialPreviewDisplayBlock(d.m_info, 1, 10, 10);
    block.startFrame = 0;
    block.endFrame = 19;
    block.waveSize = 300;
    QImage panel(430, 970, QImage::Format_RGB32);
    DrawSpecialPreviewPanel(panel, d, block, {QPoint(10, 10), QPoint(20, 20), QPoint(30, 30), QPoint(40, 40)});
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Preview2Color c = PREVIEW2_COLORS[std::size_t(i)];
        const QRgb want = qRgb(c.r, c.g, c.b);
        int hits = 0;
        // Band i covers 110 rows from 420 + 120 * i, so wave 3 is sought in rows 780 to 889.
        // Columns start at 30, right of the axis at 20.
        for (int y = 420 + 120 * i; y < 420 + 120 * i + 110; ++y)
            for (int x = 30; x < 420; ++x) hits += panel.pixel(x, y) == want;
        // A minimum count leaves the exact course of the curve open.
        EXPECT_GT(hits, 20);
    }
    // The analog axis at x = 20 and white elsewhere in the margin.
    EXPECT_EQ(panel.pixel(20, 320), qRgb(0, 0, 0));
    EXPECT_EQ(panel.pixel(5, 960), qRgb(255, 255, 255));
}
