// The preview2 points of the live image and the widget-free parts of the
// special preview: placement and picking, the pixel a point stands for, the
// frames a page preview plays, its display block, title and analog trace.
#include "acquisition/AcqSpecialPreview.h"

#include "data/CRmData.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string NextName()
{
    static int n = 0;
    return "spv" + std::to_string(::getpid()) + "_" + std::to_string(n++);
}

AcqImageGeometry Box(int imageW, int imageH, bool vertical = false)
{
    AcqImageGeometry g;
    g.w = vertical ? 256 : 384;
    g.h = vertical ? 384 : 256;
    g.imageW = imageW;
    g.imageH = imageH;
    g.vertical = vertical;
    return g;
}

// A recorded page: W x H x F, region = whole image, the analog layout of the
// camera data.
void MakePage(CRmData& d, int W, int H, int F)
{
    d.m_info.mappingName = NextName();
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

TEST(AcqPreview2, PointsStartOnTheThirdsOfTheDisplayedImageAndAPressPicksTheFirst)
{
    // 96 x 64 fills the 384 x 256 box; 96 x 40 is shown 160 high.
    EXPECT_EQ(PlacePreview2Points(Box(96, 64)),
              (Preview2Points{QPoint(128, 85), QPoint(128, 170), QPoint(256, 85), QPoint(256, 170)}));
    EXPECT_EQ(PlacePreview2Points(Box(96, 40)),
              (Preview2Points{QPoint(128, 53), QPoint(128, 106), QPoint(256, 53), QPoint(256, 106)}));

    Preview2Points pts{QPoint(10, 10), QPoint(14, 10), QPoint(100, 100), QPoint(200, 50)};
    struct Case {
        int x, y, picked;
    };
    for (const Case c : {Case{10, 10, 0}, Case{14, 14, 0},  // both squares hold it: the first
                         Case{18, 6, 1}, Case{104, 96, 2}, Case{105, 100, -1}, Case{200, 55, -1}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(PickPreview2Point(pts, c.x, c.y), c.picked);
    }
    // Colours of points 1 to 4 (as wave colours 0x00BBGGRR).
    EXPECT_EQ(PREVIEW2_COLORS[0].Bgr(), 0x008000u);
    EXPECT_EQ(PREVIEW2_COLORS[1].Bgr(), 0x0080FFu);
    EXPECT_EQ(PREVIEW2_COLORS[3].Bgr(), 0x3C3C80u);
}

TEST(AcqSpecialPreview, PointPixelsFollowTheWindowMappingAndStayInTheRegion)
{
    RmGeometry data;
    data.width = 96;
    data.height = 64;
    data.roiX = 8;
    data.roiY = 4;
    data.roiWidth = 80;
    data.roiHeight = 50;
    struct Case {
        QPoint at;
        bool vertical;
        QPoint pixel;
    };
    for (const Case c : {Case{{128, 85}, false, {32 - 8, 21 - 4}},
                         Case{{383, 10}, false, {78, 0}},   // right of the region: width - 2
                         Case{{0, 255}, false, {0, 48}},    // left of it: 0; below: height - 2
                         Case{{128, 85}, true, {95 - 21 - 8, 32 - 4}}}) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " v" << c.vertical);
        EXPECT_EQ(Preview2PointPixel(c.at, Box(96, 64, c.vertical), data), c.pixel);
    }
}

TEST(AcqSpecialPreview, PlayedFramesStepThroughThePage)
{
    struct Case {
        int frames, perPage, count, last;
    };
    // 40 frames: step 0, frame 0 shown 51 times; 510: every 10th up to 500;
    // 60: every frame up to 50; a page of one frame shows nothing.
    for (const Case c : {Case{40, 40, 51, 0}, Case{510, 510, 51, 500}, Case{60, 60, 51, 50},
                         Case{102, 30, 15, 28}, Case{1, 1, 0, -1}}) {
        SCOPED_TRACE(c.frames);
        const std::vector<int> f = SpecialPreviewPlayFrames(c.frames, c.perPage);
        ASSERT_EQ(int(f.size()), c.count);
        if (!f.empty()) {
            EXPECT_EQ(f.front(), 0);
            EXPECT_EQ(f.back(), c.last);
        }
    }
}

// The gain bars' moves against Qt's clamped page step: near an end a page
// does nothing.
TEST(AcqSpecialPreview, GainBarsPageOnlyWhenTenRemain)
{
    using M = PreviewBarMove;
    struct Case {
        int pos, max;
        M move;
        int thumb, expected;
    };
    for (const Case c : {Case{0, 46, M::LineUp, 0, 0}, Case{5, 46, M::LineUp, 0, 4},
                         Case{46, 46, M::LineDown, 0, 46}, Case{45, 46, M::LineDown, 0, 46},
                         Case{9, 46, M::PageUp, 0, 9}, Case{10, 46, M::PageUp, 0, 0},
                         Case{36, 46, M::PageDown, 0, 46}, Case{37, 46, M::PageDown, 0, 37},
                         Case{107, 117, M::PageDown, 0, 117}, Case{108, 117, M::PageDown, 0, 108},
                         Case{3, 46, M::Thumb, 50, 46}, Case{3, 46, M::Thumb, -3, 0},
                         Case{3, 46, M::Thumb, 20, 20}, Case{12, 46, M::Other, 0, 12}}) {
        EXPECT_EQ(MovePreviewBar(c.pos, c.max, c.move, c.thumb), c.expected)
            << c.pos << " " << c.max << " " << int(c.move) << " " << c.thumb;
    }
}

// The cleared fields at their offsets in the packed block: the threshold
// (388), the four bytes at 364, the switches 423, 424 and 426 and the display
// flags word (524); the threshold-line switch (425) stays.
TEST(AcqSpecialPreview, DisplayBlockClearsItsFieldsByOffset)
{
    RmInfoBlock m;
    m.threshold = 77;
    m.divFlags = 0x1B;
    m.xScale = m.xScaleLower = 1;
    m.frameLine = m.yScale = m.pointerLine = m.thresholdLine = 1;
    std::vector<std::uint8_t> before(RmInfoBlock::kSize), after(RmInfoBlock::kSize);
    m.Pack(before);
    SpecialPreviewDisplayBlock(m, 1, 1, 1).Pack(after);
    for (std::size_t at : {364u, 365u, 388u, 423u, 424u, 426u, 524u}) {
        EXPECT_NE(before[at], 0) << at;
        EXPECT_EQ(after[at], 0) << at;
    }
    for (std::size_t at : {366u, 367u, 389u, 390u, 391u, 525u}) EXPECT_EQ(after[at], 0) << at;
    EXPECT_EQ(after[425], 1);
}

TEST(AcqSpecialPreview, DisplayBlockTitleAndAnalogTrace)
{
    RmInfoBlock m;
    m.imageGain = 3;
    m.waveGain = 4;
    m.threshold = 77;
    m.divFlags = 5;
    m.frameLine = m.yScale = m.pointerLine = m.thresholdLine = 1;
    m.xScale = m.xScaleLower = 2;
    m.waveSize = 400;
    const RmInfoBlock b = SpecialPreviewDisplayBlock(m, 20, 30, -15);
    EXPECT_EQ(b.imageGain, 20);
    EXPECT_EQ(b.waveGain, 30);
    EXPECT_EQ(b.analogGain, -15);
    EXPECT_EQ(b.threshold + b.divFlags + b.frameLine + b.yScale + b.pointerLine + b.xScale + b.xScaleLower, 0);
    EXPECT_EQ(b.thresholdLine, 1);
    EXPECT_EQ(b.waveSize, 400);

    EXPECT_EQ(SpecialPreviewTitle(3, 2, 0), "Special Preview:Randam order Page   2 Average   1 ");
    EXPECT_EQ(SpecialPreviewTitle(0, 0, 4), "Special Preview:Acquire Page   0 Average   5");

    // 96 x 64, 4 frames, 20 samples a frame: 80 points after (20, 400).
    CRmData d;
    MakePage(d, 96, 64, 4);
    d.m_frames[std::size_t(96 * 64) * 2 + std::size_t(2 * 3) * 96] = 64;  // frame 2, sample 3
    d.m_geometry.averaging = 2;
    RmInfoBlock block = b;
    block.endFrame = 4;
    block.analogGain = -10;
    std::vector<QPoint> t = SpecialPreviewAnalogTrace(d, block);
    ASSERT_EQ(t.size(), 81u);
    EXPECT_EQ(t[0], QPoint(20, 400));
    EXPECT_EQ(t[1], QPoint(20, 350));
    // x = 20 + 400 (3 + 2 x 20) / 80, y = 350 - 64 x 10 / (2 x 32).
    EXPECT_EQ(t[1 + 2 * 20 + 3], QPoint(20 + 400 * 43 / 80, 340));
    // The end frame bounds the frames; as many frames as the box is wide: one sample each.
    block.endFrame = 2;
    EXPECT_EQ(SpecialPreviewAnalogTrace(d, block).size(), 41u);
    block.endFrame = 4;
    block.waveSize = 3;
    EXPECT_EQ(SpecialPreviewAnalogTrace(d, block).size(), 5u);
}
