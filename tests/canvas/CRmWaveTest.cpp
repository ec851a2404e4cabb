/*
 * Checks waves over a small synthetic measurement: their kinds, geometry, regions, records and
 * computed values, and then compares row-wise computation with the computation of every pixel. A
 * wave works on frames and background that stay in the measurement's vectors, so the measurement
 * has to outlive it. Positions and frame lookups need a bound display block, which comes from
 * BindInfo or Compute, and later changes to that block are seen by the wave. Values are brought up
 * to date by calling Compute again. The row tests at the end treat ComputeAllPixels as the
 * reference and demand exactly equal doubles.
 */
#include "canvas/CRmWave.h"

#include "canvas/CanvasSize.h"
#include "kernels/PixelRowWaves.h"
#include "data/CRmData.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace crmwavetest {

namespace {

// A small measurement: full frame 10 x 8, ROI 8 x 6 at (1, 1), 5 frames.
struct Measurement {
    RmGeometry geo;
    std::vector<std::int16_t> frames, background;
    RmInfoBlock info;

    explicit Measurement(int w = 10, int h = 8, QRect roi = QRect(1, 1, 8, 6), int n = 5)
    {
        // The geometry stores 16-bit fields, so the int arguments are narrowed explicitly; the
        // sizes used here are far below that limit.
        geo.width = std::int16_t(w);
        geo.height = std::int16_t(h);
        geo.roiX = std::int16_t(roi.x());
        geo.roiY = std::int16_t(roi.y());
        geo.roiWidth = std::int16_t(roi.width());
        geo.roiHeight = std::int16_t(roi.height());
        geo.frameCount = std::uint16_t(n);
        geo.valueScale = 1;
        geo.averaging = 1.0f;
        geo.samplingTime = 1.0f;
        // The cast comes first so that the whole product is worked out in size_t instead of int.
        frames.assign(std::size_t(w) * h * n, 0);
        background.assign(std::size_t(w) * h, 0);
        // Starting values that many expectations below rest on, such as the wave width of 200 and
        // the threshold of 20. Tests change single fields before binding or computing.
        info.waveSize = 200;
        info.waveGain = 50;
        info.imageGain = 50;
        info.displayBase = 128;
        info.threshold = 20;
        info.waveFilterTime = 1;
        info.divValue = 0.25f;
    }
    // Takes x and y relative to the ROI and returns a reference into the full frame. In the
    // default measurement P(1, 3, 2) is index (1 * 8 + 1 + 2) * 10 + 1 + 3 = 114.
    std::int16_t& P(int k, int x, int y)
    {
        return frames[(std::size_t(k) * geo.height + geo.roiY + y) * geo.width + geo.roiX + x];
    }
    // The same ROI-relative addressing without a frame number: B(2, 2) is index (1 + 2) * 10 + 1 +
    // 2 = 33 by default. Neither accessor checks its range.
    std::int16_t& B(int x, int y)
    {
        return background[std::size_t(geo.roiY + y) * geo.width + geo.roiX + x];
    }
    // A point wave of this measurement (bind the display block for the box
    // geometry before the first computation).
    CRmWave Wave(QPoint p, bool merge = false)
    {
        // The wave gets pointers into the two vectors, so these must not be resized while it is in
        // use.
        return CRmWave(frames.data(), background.data(), p, geo.frameCount, 0, merge, geo);
    }
};

class CRmWaveTest : public ::testing::Test {
protected:
    void SetUp() override { canvas::SetCanvasSize(QSize(1024, 2400)); }
    // Collects reported messages for the length of one test, so that tests can compare the exact
    // texts or require that none came.
    msg::ScopedMessageCapture messages;
};

TEST_F(CRmWaveTest, ConstructorsSetTheKind)
{
    Measurement m;
    RmAnalogLayout layout;
    // With merge requested, the second value array is allocated at once, one value per frame like
    // the first. Shape -1 stands for a wave without a region.
    CRmWave optical(m.frames.data(), m.background.data(), QPoint(2, 3), 5, 0xFF, true, m.geo);
    EXPECT_EQ(optical.GetPoint(), QPoint(2, 3));
    EXPECT_EQ(optical.GetValues().size(), 5u);
    EXPECT_EQ(optical.GetMergeValues().size(), 5u);
    EXPECT_EQ(optical.IsAnalog(), 0);
    EXPECT_EQ(optical.GetRoiShape(), -1);

    std::vector<std::int16_t> analog(100);
    // A channel wave has no pixel, which the point (-1, -1) marks, and no values of its own after
    // construction.
    CRmWave channel(analog.data(), m.background.data(), 2, 5, 0, layout, m.geo);
    EXPECT_EQ(channel.GetPoint(), QPoint(-1, -1));
    EXPECT_EQ(channel.IsAnalog(), 1);
    EXPECT_EQ(channel.GetAnalogChannel(), 2);
    EXPECT_FALSE(channel.HasValues());

    // The overload without a point makes a pixel-count wave. It still reports (0, 0), so the point
    // alone does not tell it from a wave at the first pixel.
    CRmWave count(m.frames.data(), m.background.data(), 5, 0, false, m.geo);
    EXPECT_EQ(count.IsPixelCount(), 1);
    EXPECT_EQ(count.GetPoint(), QPoint(0, 0));
    EXPECT_TRUE(count.HasValues());
    EXPECT_FALSE(count.HasMergeValues());

    CRmWave restored(m.frames.data(), m.background.data(), analog.data(), 5, false, m.geo, layout);
    EXPECT_EQ(restored.GetColor(), 0x0000FFu);  // red

    CRmWave adc(m.frames.data(), 5, 0, layout, m.geo);
    EXPECT_EQ(adc.IsAnalog(), 1);
    EXPECT_EQ(adc.GetPoint(), QPoint(-1, -1));

    AqsPulseInfo pulse;
    pulse.setDelay(1, 10);
    // A stimulus wave counts as analog as well but reports the point (0, 0), so the marker (-1,
    // -1) is no test for all analog kinds.
    CRmWave stim(pulse, 5, 0, m.geo);
    EXPECT_EQ(stim.GetPulseInfo(), pulse);
    EXPECT_EQ(stim.GetPoint(), QPoint(0, 0));
    EXPECT_EQ(stim.IsAnalog(), 1);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CRmWaveTest, WaveColorsAndShapeNames)
{
    EXPECT_EQ(WAVE_COLORS[0], 0x000000u);
    // The low byte is red: 0x0000FF is pure red, 0xFF0000 pure blue, and 0x0080FF has red 255 and
    // green 128.
    EXPECT_EQ(WAVE_COLORS[1], 0x0000FFu);
    EXPECT_EQ(WAVE_COLORS[2], 0xFF0000u);
    EXPECT_EQ(WAVE_COLORS[4], 0x0080FFu);
    EXPECT_EQ(WAVE_COLORS[6], 0x3C3C80u);
    EXPECT_STREQ(ROI_SHAPE_NAMES[3], "Oval");
}

TEST_F(CRmWaveTest, SetPointKeepsTheAveragingAreaInside)
{
    Measurement m(20, 20, QRect(0, 0, 20, 20), 2);
    m.info.spatialRadius = 3;
    CRmWave w = m.Wave(QPoint(4, 3));
    w.Compute(m.info);  // radius 3 is now in effect
    EXPECT_EQ(w.GetRadius(), 3);
    // With radius 3 the centre may run from 3 to 20 - 1 - 3 = 16 on both axes, so 0 is raised to
    // 3, and 19 and 30 are lowered to 16.
    w.SetPoint(QPoint(0, 0));
    EXPECT_EQ(w.GetPoint(), QPoint(3, 3));
    w.SetPoint(QPoint(19, 30));
    EXPECT_EQ(w.GetPoint(), QPoint(16, 16));

    // A ROI 8 x 6 limits radius 3 to 2: the area still fits.
    Measurement small;
    small.info.spatialRadius = 3;
    CRmWave s = small.Wave(QPoint(4, 3));
    s.Compute(small.info);
    // The shorter ROI side decides: (6 - 1) / 2 = 2 in whole numbers. The centre is then limited
    // by the reduced radius, not by the 3 that was asked for.
    EXPECT_EQ(s.GetRadius(), 2);
    s.SetPoint(QPoint(0, 0));
    EXPECT_EQ(s.GetPoint(), QPoint(2, 2));

    // Radius 3 on a ROI 5 wide: x first becomes 1, then 3 (the lower bound wins).
    Measurement narrow(10, 10, QRect(0, 0, 5, 9), 2);
    narrow.info.spatialRadius = 3;
    CRmWave n = narrow.Wave(QPoint(2, 4));
    n.Compute(narrow.info);
    // The computation limits the radius to the ROI: (5 - 1) / 2 = 2.
    EXPECT_EQ(n.GetRadius(), 2);

    Measurement plain;
    CRmWave p = plain.Wave(QPoint(3, 3));
    // No computation has run, so the limits are the plain ROI indices 0 to 7 and 0 to 5.
    p.SetPoint(QPoint(0, 0));
    EXPECT_EQ(p.GetPoint(), QPoint(0, 0));
    p.SetPoint(QPoint(20, 20));
    EXPECT_EQ(p.GetPoint(), QPoint(7, 5));
}

TEST_F(CRmWaveTest, SetPositionClampsAndRounds)
{
    Measurement m;
    m.info.waveSize = 400;
    CRmWave w = m.Wave(QPoint(1, 1));
    // The right limit needs the wave width from the display block, so the block is bound before
    // the first SetPosition.
    w.BindInfo(m.info);
    struct Case {
        QPoint in;
        bool round;
        // Past the edge the box is set flush with it: 1024 - 400 = 624 and 2400 - 100 = 2300,
        // where 100 is the box height. Rounding goes to the nearest ten, so 127 gives 130, 44
        // gives 40 and -7 gives 0. Without rounding negative values stay.
        QPoint out;
    } cases[] = {
        {{1024, 50}, false, {624, 50}},
        {{127, 44}, true, {130, 40}},
        {{-7, 3}, true, {0, 0}},
        {{5, 2400}, false, {5, 2300}},
        {{-30, -12}, false, {-30, -12}},
    };
    for (const Case& c : cases) {
        w.SetPosition(c.in, c.round);
        EXPECT_EQ(w.GetPosition(), c.out) << c.in.x() << "," << c.in.y();
    }
}

TEST_F(CRmWaveTest, Rectangles)
{
    Measurement m;
    m.info.waveSize = 300;
    CRmWave w = m.Wave(QPoint(1, 1));
    w.BindInfo(m.info);
    w.SetPosition(QPoint(100, 200), false);
    // All four rectangles follow from the position and the wave width of 300. The hit area adds 20
    // on each side, and the plot area drops 10 at top and bottom. The extent adds 40 on the left,
    // 200 on the right and 170 above and below: 200 - 170 = 30, and 300 + 170 = 470 = 30 + 440.
    EXPECT_EQ(w.GetRect(), QRect(100, 200, 300, 100));
    EXPECT_EQ(w.GetHitRect(), QRect(80, 180, 340, 140));
    EXPECT_EQ(w.GetPlotRect(), QRect(100, 210, 300, 80));
    EXPECT_EQ(w.GetExtentRect(), QRect(60, 30, 540, 440));
}

TEST_F(CRmWaveTest, FrameAtX)
{
    Measurement m(10, 8, QRect(1, 1, 8, 6), 80);
    m.info.waveSize = 200;
    m.info.startFrame = 10;
    m.info.endFrame = 29;
    CRmWave w = m.Wave(QPoint(1, 1));
    w.BindInfo(m.info);
    w.SetPosition(QPoint(100, 0), false);
    // Frames 10 to 29 are 20 frames on 200 pixels, 10 pixels each: x = 150 is 50 pixels in and
    // gives 10 + 5 = 15. An x left of the box gives the start frame.
    EXPECT_EQ(w.GetFrameAtX(100), 10);
    EXPECT_EQ(w.GetFrameAtX(150), 15);
    EXPECT_EQ(w.GetFrameAtX(300), 29);  // right edge: the end frame, not one more
    EXPECT_EQ(w.GetFrameAtX(50), 10);
    // Fixed span 10 ms per division at 1 ms from frame 50: 100 frames, but the
    // data ends at 79.
    m.info.divFlags = 2;
    m.info.divTime = 10.0f;
    m.info.startFrame = 50;
    // 100 frames on 200 pixels are 2 pixels each. Pixel 199 would mean frame 50 + 99 = 149 and is
    // limited to 79; pixel 20 gives 50 + 10 = 60. The block was changed after binding, and the
    // wave follows without a new call.
    EXPECT_EQ(w.GetFrameAtX(100 + 199), 79);
    EXPECT_EQ(w.GetFrameAtX(100 + 20), 60);
}

TEST_F(CRmWaveTest, MarkerRect)
{
    Measurement m(40, 40, QRect(0, 0, 30, 30), 2);
    m.info.zoom = 2;
    m.info.spatialRadius = 1;
    CRmWave w = m.Wave(QPoint(10, 20));
    w.Compute(m.info);
    // The image origin is the one of the last drawing.
    RmInfoBlock info = m.info;
    // Drawing uses a copy of the block with another wave width. The computation after it works
    // from the measurement's own block again, while the image origin (100, 50) stays in effect for
    // all checks below.
    info.waveSize = 150;
    {
        // The image is declared before the painter, so the painter ends first; a QPainter must not
        // outlive the device it paints on.
        QImage surface(600, 600, QImage::Format_RGB32);
        QPainter p(&surface);
        w.Draw(p, 100, 50, info, false, false, WAVE_DRAW_NORMAL);
    }
    w.Compute(m.info);
    // Box mode: (113, 83, 127, 97) at image origin (100, 50).
    EXPECT_EQ(w.GetMarkerRect(), QRect(QPoint(113, 83), QPoint(126, 96)));
    m.info.circle = 1;
    w.Compute(m.info);
    // The circle setting moves the right edge in by 3 and leaves the other three edges alone.
    EXPECT_EQ(w.GetMarkerRect(), QRect(QPoint(113, 83), QPoint(123, 96)));
    // Reduction by 2: products become quotients.
    m.info.zoom = -2;
    m.info.circle = 0;
    w.Compute(m.info);
    // Whole-number division gives 9 / 2 = 4 and 19 / 2 = 9 for the upper left, 11 / 2 = 5 and 21 /
    // 2 = 10 for the lower right; the margin of 5 is not reduced.
    EXPECT_EQ(w.GetMarkerRect(), QRect(QPoint(100 + 4 - 5, 50 + 9 - 5),
                                       QPoint(100 + 5 + 5 - 1, 50 + 10 + 5 - 1)));
    // Empty for analog, region and stimulus-bit waves.
    w.SetStimBits(STIM_BITS_STIM1);
    EXPECT_EQ(w.GetMarkerRect(), QRect(0, 0, 0, 0));
}

TEST_F(CRmWaveTest, SetRegionShapes)
{
    Measurement m(20, 20, QRect(0, 0, 20, 20), 2);
    CRmWave w = m.Wave(QPoint(0, 0));
    w.SetRegion({{2, 3}, {5, 3}, {5, 5}, {2, 5}}, ROI_SHAPE_RECTANGLE);
    // The right and bottom edges are left out, so x runs from 2 to 4 and y over 3 and 4. The order
    // is column by column, y fastest, which the exported file shows as well.
    const std::vector<QPoint> expect = {{2, 3}, {2, 4}, {3, 3}, {3, 4}, {4, 3}, {4, 4}};
    EXPECT_EQ(w.GetRegionPixels(), expect);
    EXPECT_EQ(w.GetPoint(), QPoint(2, 3));
    EXPECT_EQ(w.GetRoiShape(), ROI_SHAPE_RECTANGLE);
    EXPECT_EQ(w.GetRoiVertices().size(), 4u);

    // A list keeps its points, duplicates included, in order.
    w.SetRegion({{7, 1}, {3, 3}, {7, 1}}, ROI_SHAPE_LINE);
    EXPECT_EQ(w.GetRegionPixels(), (std::vector<QPoint>{{7, 1}, {3, 3}, {7, 1}}));
    EXPECT_EQ(w.GetPoint(), QPoint(7, 1));

    // A first vertex outside the polygon: the point is the first region pixel.
    w.SetRegion({{10, 10}, {14, 10}, {14, 14}, {10, 14}}, ROI_SHAPE_POLYGON);
    ASSERT_FALSE(w.GetRegionPixels().empty());
    EXPECT_EQ(w.GetRegionPixels().front(), QPoint(10, 10));
    // The far edges are left out here too: 4 x 4 pixels, not 5 x 5.
    EXPECT_EQ(w.GetRegionPixels().size(), 16u);
    // The same square, now starting at (14, 14), which lies on the excluded edges. The wave's
    // point has to be a pixel of the region, so it is not that vertex.
    w.SetRegion({{14, 14}, {10, 14}, {10, 10}, {14, 10}}, ROI_SHAPE_POLYGON);
    EXPECT_EQ(w.GetPoint(), QPoint(10, 10));

    // The oval holds the centre and not the corners of its rectangle.
    w.SetRegion({{0, 0}, {9, 0}, {9, 7}, {0, 7}}, ROI_SHAPE_OVAL);
    const auto& px = w.GetRegionPixels();
    EXPECT_NE(std::find(px.begin(), px.end(), QPoint(4, 3)), px.end());
    EXPECT_EQ(std::find(px.begin(), px.end(), QPoint(0, 0)), px.end());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CRmWaveTest, SetRegionThatCannotBeMade)
{
    Measurement m;
    CRmWave w = m.Wave(QPoint(3, 3));
    // Two vertices are too few for a rectangle, one for a polygon and none for an oval. Each call
    // reports one message; rectangle and oval share their text.
    w.SetRegion({{1, 1}, {4, 4}}, ROI_SHAPE_RECTANGLE);
    w.SetRegion({{1, 1}}, ROI_SHAPE_POLYGON);
    w.SetRegion({}, ROI_SHAPE_OVAL);
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"Error[RM 0398] : can not create rigon",
                                        "Error[RM 0398] : can not create polygon",
                                        "Error[RM 0398] : can not create rigon"}));
    // The failed calls leave the wave at its old point.
    EXPECT_EQ(w.GetPoint(), QPoint(3, 3));
}

TEST_F(CRmWaveTest, RecordRoundTripAndReadRules)
{
    Measurement m;
    CRmWave w = m.Wave(QPoint(3, 4));
    w.SetPosition(QPoint(127, 44), true);
    w.SetColor(0x00336699);
    w.SetLineWidth(1);
    w.SetStimBits(STIM_BITS_STIM2);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(w.WriteRecord(buf));
    ASSERT_EQ(buf.size(), 96);
    const QByteArray bytes = buf.data();
    // The x position lies at byte 8 and holds the rounded 130, not the 127 that was passed in.
    EXPECT_EQ(rec::Get<std::int32_t>(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               96),
                                     8),
              130);
    // Bytes 52 to 95 are written as zeros, whatever the wave holds.
    for (int i = 52; i < 96; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    CRmWave r = m.Wave(QPoint(0, 0));
    // Writing left the buffer position at byte 96, so it has to go back to the start before
    // reading.
    buf.seek(0);
    ASSERT_TRUE(r.ReadRecord(buf));
    EXPECT_EQ(r.GetPosition(), QPoint(130, 40));
    EXPECT_EQ(r.GetPoint(), QPoint(3, 4));
    EXPECT_EQ(r.GetColor(), 0x00336699u);
    EXPECT_EQ(r.GetLineWidth(), 1);
    EXPECT_EQ(r.GetStimBits(), STIM_BITS_STIM2);

    // Stored values that do not come back.
    struct Case {
        std::int16_t adc;
        std::int32_t stim;
        std::int16_t count;
        std::int16_t adcBack;
        std::int32_t stimBack;
        std::uint8_t countBack;
        std::uint8_t analogBack;
    } cases[] = {
        {9, 0x20, 2, 0, 0, 0, 0},
        {3, 0x300, 1, 3, 0x300, 1, 1},
        {0, 0x10, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RmWaveRecord rec;
        rec.adcChannel = c.adc;
        rec.stimBits = c.stim;
        rec.pixelCountFlag = c.count;
        std::array<std::uint8_t, 96> raw{};
        rec.Pack(raw);
        QBuffer in;
        in.setData(QByteArray(reinterpret_cast<const char*>(raw.data()), 96));
        in.open(QIODevice::ReadOnly);
        CRmWave x = m.Wave(QPoint(1, 1));
        ASSERT_TRUE(x.ReadRecord(in));
        EXPECT_EQ(x.GetAdcChannel(), c.adcBack);
        EXPECT_EQ(x.GetStimBits(), c.stimBack);
        EXPECT_EQ(x.IsPixelCount(), c.countBack);
        EXPECT_EQ(x.IsAnalog(), c.analogBack);
    }

    // A short record changes nothing.
    QBuffer shortBuf;
    // One byte short of the 96.
    shortBuf.setData(QByteArray(95, '\x01'));
    shortBuf.open(QIODevice::ReadOnly);
    CRmWave s = m.Wave(QPoint(2, 2));
    EXPECT_FALSE(s.ReadRecord(shortBuf));
    EXPECT_EQ(s.GetPoint(), QPoint(2, 2));
}

TEST_F(CRmWaveTest, RegionPointsFile)
{
    testenv::TempDir dir;
    Measurement m(20, 20, QRect(0, 0, 20, 20), 2);
    CRmWave w = m.Wave(QPoint(0, 0));
    const auto path = (dir / "a-allpx.csv").string();
    // A wave without a region still succeeds and leaves an empty file, without even the count
    // line.
    EXPECT_TRUE(w.ExportRegionPointsCsv(path));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(testenv::ReadFile(path), "");

    w.SetRegion({{2, 3}, {4, 3}, {4, 5}, {2, 5}}, ROI_SHAPE_RECTANGLE);
    // The second export replaces the first file. The 2 x 2 region gives a count line and four
    // points, each line ended by CR LF.
    EXPECT_TRUE(w.ExportRegionPointsCsv(path));
    EXPECT_EQ(testenv::ReadFile(path), "num, 4\r\n2,3\r\n2,4\r\n3,3\r\n3,4\r\n");

    // The directory is not created on demand. The call returns false and reports one message that
    // ends with the path.
    const std::string bad = (dir / "missing" / "x.csv").string();
    EXPECT_FALSE(w.ExportRegionPointsCsv(bad));
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{"Error[RmWave 0604]: File can not open! " + bad});
}

TEST_F(CRmWaveTest, ComputeEdgeCases)
{
    Measurement m;
    for (int k = 0; k < 5; ++k)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                m.P(k, x, y) = std::int16_t(100 * k * k + 10 * y + x);
    CRmWave w = m.Wave(QPoint(3, 2));

    // r = 0 with "circle" on or off: the plain value.
    for (std::uint8_t circle : {0, 1}) {
        m.info.circle = circle;
        w.Compute(m.info);
        EXPECT_EQ(w.GetAveragedPixels(), 1);
        EXPECT_EQ(w.GetValues()[2], 423.0);
    }
    // r = 1 disc: the cross of 5 cells; square: 9 cells.
    m.info.spatialRadius = 1;
    m.info.circle = 1;
    // A single odd value in frame 1 makes the average there differ from the centre: (1000 + 113 +
    // 133 + 122 + 124) / 5 = 298.4. Frame 0 is untouched and stays at 23.
    m.P(1, 3, 2) = 1000;
    w.Compute(m.info);
    EXPECT_EQ(w.GetAveragedPixels(), 5);
    EXPECT_DOUBLE_EQ(w.GetValues()[1], (1000.0 + 113 + 133 + 122 + 124) / 5.0);
    EXPECT_DOUBLE_EQ(w.GetValues()[0], 23.0);
    m.info.circle = 0;
    w.Compute(m.info);
    EXPECT_EQ(w.GetAveragedPixels(), 9);

    // Soft cubic with N = 5: frames 1 and 2 get the 3-frame smoothing.
    m.P(1, 3, 2) = 123;
    // Soft cubic takes the place of the square average although radius 1 is still set: the cell
    // count changes from 9 to 7.
    m.info.softCubic = 1;
    w.Compute(m.info);
    EXPECT_EQ(w.GetAveragedPixels(), 7);
    for (int k = 0; k < 5; ++k) {
        const auto p = [](int f) { return 100 * f * f + 23; };
        // The centre weighs 4 and each of its four neighbours 1, divided by 8. The neighbours
        // cancel out here, so the cross equals the plain value.
        const int cross = (4 * p(k) + (p(k) - 10) + (p(k) + 10) + (p(k) - 1) + (p(k) + 1)) / 8;
        // Frame 1 gives (23 + 2 * 123 + 423) / 4 = 173, and frame 2 gives (123 + 2 * 423 + 923) /
        // 4 = 473. Frames 0, 3 and 4 keep the cross value. For k = 0 and k = 4 the formula reaches
        // past the data, but its result is not used there.
        const double smooth = (p(k - 1) + 2.0 * cross + p(k + 1)) * 0.25;
        EXPECT_DOUBLE_EQ(w.GetValues()[std::size_t(k)], (k == 1 || k == 2) ? smooth : cross) << k;
    }
    EXPECT_NE(w.GetValues()[1], double(100 + 23));
}

TEST_F(CRmWaveTest, OtherKindsComputeNothing)
{
    Measurement m;
    // A non-zero pixel at the waves' point, so that a value of 0 proves that no pixel average was
    // made.
    m.P(0, 0, 0) = 77;
    CRmWave stim = m.Wave(QPoint(0, 0));
    stim.SetStimBits(STIM_BITS_STIM1);
    stim.Compute(m.info);
    EXPECT_EQ(stim.GetValues()[0], 0.0);
    CRmWave adc = m.Wave(QPoint(0, 0));
    adc.SetAdcChannel(3);
    adc.Compute(m.info);
    EXPECT_EQ(adc.GetValues()[0], 0.0);
    CRmWave count(m.frames.data(), m.background.data(), 5, 0, false, m.geo);
    count.Compute(m.info);
    // Compute leaves a pixel-count wave before the block is bound; its values come from
    // CountOverThreshold instead.
    EXPECT_EQ(count.GetInfo(), nullptr);
}

TEST_F(CRmWaveTest, PixelCountAtTheThreshold)
{
    // Base 0, threshold 20: level 20 counts, 19 does not; -20 counts too
    // unless only the upper side counts. Level = p x 50 / 32 with inverse on.
    Measurement m(4, 1, QRect(0, 0, 4, 1), 1);
    m.info.displayBase = 0;
    m.info.inverse = 1;
    // Turns a level back into a raw value and rounds up, so that the level is reached: 20 * 32 /
    // 50 = 12.8 becomes 13.
    const auto raw = [](int level) { return std::int16_t(std::ceil(level * 32.0 / 50.0)); };
    m.P(0, 0, 0) = raw(20);  // 13 -> 20.8 -> 20
    // Written directly because the helper cannot give a level just under 20: raw(19) is 12.16
    // rounded up, which is 13 again.
    m.P(0, 1, 0) = 12;       // 18.75 -> 18
    m.P(0, 2, 0) = -13;      // -20.3 -> -20
    m.P(0, 3, 0) = 0;
    CRmWave count(m.frames.data(), m.background.data(), 1, 0, false, m.geo);
    // Gives one count per frame. The pixels with 13 and -13 reach the threshold in size, which
    // makes 2.
    count.CountOverThreshold(m.info);
    EXPECT_EQ(count.GetValues()[0], 2.0);
    // The flags add up from here on: with this one set the pixel with -13 drops out, and it stays
    // set for the last count.
    m.info.eliminateNeg = 1;
    count.CountOverThreshold(m.info);
    EXPECT_EQ(count.GetValues()[0], 1.0);
    m.info.real = 1;
    count.CountOverThreshold(m.info);
    EXPECT_EQ(count.GetValues()[0], 0.0);
}

TEST_F(CRmWaveTest, VerticalScale)
{
    Measurement m;
    CRmWave w = m.Wave(QPoint(2, 2));
    EXPECT_EQ(w.GetVerticalScale(m.info), 50.0);
    m.info.divFlags = 1;
    m.info.fmax = 1000;
    m.info.divValue = 0.25f;
    // The scale falls as the reference rises: 320 * 1000 and 640 * 500 are both 320000.
    EXPECT_EQ(w.GetVerticalScale(m.info), 320.0);
    // Fmax 0: the background at the point.
    m.info.fmax = 0;
    m.B(2, 2) = 500;
    EXPECT_EQ(w.GetVerticalScale(m.info), 640.0);
    m.B(2, 2) = 0;
    // A zero reference gives an infinite scale, not a substitute value.
    EXPECT_TRUE(std::isinf(w.GetVerticalScale(m.info)));
}

TEST_F(CRmWaveTest, ThresholdRegionMakesARegionAverage)
{
    Measurement m(12, 12, QRect(0, 0, 12, 12), 2);
    m.info.inverse = 1;
    // A block of 4 x 3 = 12 pixels around the wave's point, in frame 0 alone.
    for (int y = 3; y <= 5; ++y)
        for (int x = 3; x <= 6; ++x)
            m.P(0, x, y) = 100;
    m.P(0, 9, 9) = 100;  // over, but not connected
    CRmWave w = m.Wave(QPoint(4, 4));
    w.Compute(m.info);
    w.SetThresholdRegion(0);
    EXPECT_EQ(w.GetRegionPixels().size(), 12u);
    EXPECT_EQ(w.GetAveragedPixels(), 12);
    EXPECT_DOUBLE_EQ(w.GetValues()[0], 100.0);
    // The mask is row by row over the ROI, so (9, 9) is index 117. It marks this pixel too,
    // although the region leaves it out as not connected.
    EXPECT_EQ(w.GetRegionMask()[9 * 12 + 9], 1);
    w.ClearThresholdRegion();
    EXPECT_TRUE(w.GetRegionPixels().empty());
    EXPECT_TRUE(w.GetRegionMask().empty());
    // After clearing, the wave is an ordinary point wave again and averages its own pixel.
    EXPECT_EQ(w.GetAveragedPixels(), 1);
    // A seed under the threshold still starts the region.
    CRmWave v = m.Wave(QPoint(2, 2));
    v.Compute(m.info);
    v.SetThresholdRegion(0);
    // The seed (2, 2) meets the block just at the corner (3, 3), so 12 + 1 = 13 shows that
    // diagonal neighbours count as connected.
    EXPECT_EQ(v.GetRegionPixels().size(), 13u);
    // Analog waves and region waves have no threshold region.
    v.SetRegion({{1, 1}}, ROI_SHAPE_LINE);
    v.SetThresholdRegion(0);
    EXPECT_EQ(v.GetRegionPixels().size(), 1u);
}

TEST_F(CRmWaveTest, RebindReplacesBuffersAndPullsThePointIn)
{
    Measurement m(10, 8, QRect(1, 1, 8, 6), 5);
    CRmWave w = m.Wave(QPoint(7, 5), true);
    Measurement small(6, 6, QRect(0, 0, 4, 3), 9);
    // The measurement's geometry changes in place: emulate with a copy.
    m.geo = small.geo;
    // Rebind takes no geometry: the wave sees the changed one in the measurement it was made with.
    // Both arrays grow to 9 frames, and (7, 5) is pulled to (3, 2), the last pixel of the 4 x 3
    // ROI.
    EXPECT_TRUE(w.Rebind(9, small.background.data(), small.frames.data(), nullptr));
    EXPECT_EQ(w.GetValues().size(), 9u);
    EXPECT_EQ(w.GetMergeValues().size(), 9u);
    EXPECT_EQ(w.GetPoint(), QPoint(3, 2));
}

TEST_F(CRmWaveTest, MergeValuesAllocateAndFree)
{
    Measurement m;
    CRmWave w = m.Wave(QPoint(2, 2));
    EXPECT_FALSE(w.HasMergeValues());
    EXPECT_TRUE(w.AllocateMergeValues());
    EXPECT_EQ(w.GetMergeValues().size(), 5u);
    w.FreeMergeValues();
    EXPECT_FALSE(w.HasMergeValues());
    // Merge on with a partner allocates them on the next computation.
    CRmData partner;
    partner.m_geometry = m.geo;
    // The partner borrows the measurement's frames, and the vector stays their owner. That is why
    // both pointers are cleared again at the end of the test, before the partner is destroyed.
    partner.m_frames = m.frames.data();
    m.info.mergeOn = 1;
    m.info.mergePartner = &partner;
    w.Compute(m.info);
    EXPECT_EQ(w.GetMergeValues().size(), 5u);
    m.info.mergePartner = nullptr;
    partner.m_frames = nullptr;
}

TEST_F(CRmWaveTest, OutsidePointsAndRegionsReadNothingOutside)
{
    Measurement m;
    // A restored point beyond the ROI computes nothing.
    CRmWave w = m.Wave(QPoint(0, 0));
    RmWaveRecord rec;
    // Without a range check this point would be index (1 + 50) * 10 + 1 + 50 = 561 in frame 0,
    // past the 400 values that the vector holds.
    rec.point = QPoint(50, 50);
    std::array<std::uint8_t, 96> raw{};
    rec.Pack(raw);
    QBuffer in;
    in.setData(QByteArray(reinterpret_cast<const char*>(raw.data()), 96));
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(w.ReadRecord(in));
    w.Compute(m.info);
    EXPECT_EQ(w.GetValues()[0], 0.0);
    // A line region with points outside the ROI averages the inside ones.
    m.P(0, 1, 1) = 40;
    w.SetRegion({{1, 1}, {100, 1}, {-3, 2}}, ROI_SHAPE_LINE);
    w.Compute(m.info);
    // The average is divided by the points that lie inside, not by the length of the list: 40 / 1
    // instead of 40 / 3.
    EXPECT_EQ(w.GetAveragedPixels(), 1);
    EXPECT_EQ(w.GetValues()[0], 40.0);
}

}  // namespace

// Frames and background of geometry g for the row-wave tests: values of
// both signs that differ from pixel to pixel and frame to frame.
struct RowWaveData {
    std::vector<std::int16_t> frames, background;
    explicit RowWaveData(const RmGeometry& g)
        : frames(std::size_t(g.width) * g.height * g.frameCount),
          background(std::size_t(g.width) * g.height)
    {
        // The values are fixed by the index and lie between -2000 and 2000, so a failure can be
        // repeated exactly: index 0 gives -2000 and index 1 gives 3918 - 2000 = 1918.
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::int16_t((i * 7919 + (i >> 5) * 31) % 4001 - 2000);
        // Every third background value is negative, starting -5, 901, 902, -8, so both signs occur
        // within one averaging area.
        for (std::size_t i = 0; i < background.size(); ++i)
            background[i] = std::int16_t(i % 3 == 0 ? -5 - int(i) : 900 + int(i));
    }
};

// The waves handed out a row at a time are exactly those of
// ComputeAllPixels, whichever path makes them: frames past one block of the
// row kernel, rows read in order (shared column sums), backwards and
// skipping, a ROI inside a larger frame.
TEST(PixelRowWavesTest, RowsEqualTheWavesOfEveryPixel)
{
    RmGeometry g;
    g.width = 14;
    g.height = 11;
    g.roiX = 2;
    g.roiY = 1;
    g.roiWidth = 11;
    g.roiHeight = 9;
    // The ROI leaves at least one column and one row free on each side, so a read past its edge
    // would pick up foreign values and change the result.
    g.frameCount = 300;
    g.valueScale = 2;
    g.averaging = 1.5f;
    const RowWaveData data(g);
    const std::vector<std::int16_t>&frames = data.frames, &background = data.background;
    struct Case {
        const char* name;
        int radius, lowPass, offset;
        float averaging;  // 1.3: an offset term that is not a whole number
        bool circle, soft, real;
    };
    const Case cases[] = {
        {"raw", 0, 1, 0, 1.5f, false, false, false},
        {"raw, power-of-two divisor", 0, 2, 5, 1.0f, false, false, true},
        {"square r2, low-pass, real", 2, 4, 7, 1.5f, false, false, true},
        {"square r3, offset", 3, 1, -12, 1.5f, false, false, false},
        {"square r1, inexact offset", 1, 5, 3, 1.3f, false, false, false},
        {"radius past the ROI", 9, 3, 0, 1.5f, false, false, true},
        {"disc r2 (one wave per pixel)", 2, 2, 0, 1.5f, true, false, false},
        {"soft cubic", 0, 1, 3, 1.5f, false, true, true},
    };
    // Each order visits all nine rows once. The last one mixes jumps in both directions with a
    // step to the next row, 5 to 6.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {3, 0, 5, 6, 1, 8, 2, 7, 4}};
    for (const Case& c : cases) {
        RmInfoBlock block;
        block.spatialRadius = c.radius;
        block.waveFilterTime = c.lowPass;
        block.imageOffset = c.offset;
        block.circle = c.circle;
        block.softCubic = c.soft;
        block.real = c.real;
        // Set before both computations, which read the same geometry. The sample data depend on
        // the sizes alone and can be shared by all cases.
        g.averaging = c.averaging;
        std::vector<double> all;
        CRmWave::ComputeAllPixels(frames.data(), background.data(), g, block, all);
        std::vector<double> store;
        const PixelRowWaves rows(frames.data(), background.data(), g, block, store);
        // The reference holds the rows one after the other, and within a row all frames of one
        // pixel before the next pixel. Here a row has 11 * 300 = 3300 values.
        const std::size_t rowSize = std::size_t(g.roiWidth) * g.frameCount;
        for (const auto& order : orders) {
            // One reader serves a whole order, so anything it keeps from one row to the next is
            // tested; a new order starts with a new reader.
            PixelRowWaves::Reader reader(rows);
            for (const int y : order) {
                const double* row = reader.Row(y);
                const std::vector<double> got(row, row + rowSize);
                const std::vector<double> want(all.begin() + std::ptrdiff_t(y * rowSize),
                                               all.begin() + std::ptrdiff_t((y + 1) * rowSize));
                // The comparison is exact, without a tolerance, so both ways have to round alike.
                // It ends the test at the first row that differs.
                ASSERT_EQ(got, want) << c.name << ", row " << y;
            }
        }
    }
}

// A row's waves handed out a few pixels at a time (Reader::Pixels) are the
// waves of ComputeAllPixels bit for bit: odd and one-pixel parts, parts
// that hold the row's first or last pixel (raw) or the pixels pulled in by
// the radius, one-row and one-column ROIs, frame counts that leave a short
// last block or an odd last pair, rows in order (shared column sums) and out
// of order, parts mixed with whole rows on one reader.
TEST(PixelRowWavesTest, PartsOfRowsEqualTheWavesOfEveryPixel)
{
    struct Shape {
        int roiW, roiH, frames;
    };
    const Shape shapes[] = {{11, 9, 300}, {13, 1, 7}, {1, 6, 5}, {9, 5, 129}, {17, 7, 1}};
    struct Case {
        const char* name;
        int radius, lowPass, offset;
        float averaging;
        bool real;
    };
    const Case cases[] = {
        {"raw", 0, 1, 0, 1.0f, false},
        {"r0, low-pass, real, inexact offset", 0, 3, 3, 1.3f, true},
        {"r1, offset", 1, 1, -12, 1.5f, false},
        {"r1, low-pass, real", 1, 4, 7, 1.0f, true},
        {"r2, low-pass, inexact offset", 2, 5, 3, 1.3f, false},
        {"r2, real", 2, 1, 0, 1.5f, true},
    };
    for (const Shape& shape : shapes) {
        RmGeometry g;
        // Three extra columns and two extra rows, with the ROI starting at (2, 1), leave foreign
        // pixels on all sides even for one-row and one-column ROIs.
        g.width = std::int16_t(shape.roiW + 3);
        g.height = std::int16_t(shape.roiH + 2);
        g.roiX = 2;
        g.roiY = 1;
        g.roiWidth = std::int16_t(shape.roiW);
        g.roiHeight = std::int16_t(shape.roiH);
        g.frameCount = std::uint16_t(shape.frames);
        g.valueScale = 2;
        const RowWaveData data(g);
        const std::vector<std::int16_t>&frames = data.frames, &background = data.background;
        const int W = shape.roiW, H = shape.roiH, n = shape.frames;
        std::vector<int> forward(static_cast<std::size_t>(H)), backward;
        std::iota(forward.begin(), forward.end(), 0);
        backward.assign(forward.rbegin(), forward.rend());
        for (const Case& c : cases) {
            RmInfoBlock block;
            block.spatialRadius = c.radius;
            block.waveFilterTime = c.lowPass;
            block.imageOffset = c.offset;
            block.real = c.real;
            g.averaging = c.averaging;
            std::vector<double> all;
            CRmWave::ComputeAllPixels(frames.data(), background.data(), g, block, all);
            std::vector<double> store;
            const PixelRowWaves rows(frames.data(), background.data(), g, block, store);
            // A part length that does not divide the row leaves a shorter last part: 11 pixels in
            // threes end with 2. The length W asks for the whole row through the same call.
            for (const int part : {1, 3, 8, W}) {
                for (const auto& order : {forward, backward}) {
                    PixelRowWaves::Reader reader(rows);
                    for (const int y : order) {
                        // Every third row whole first, then in parts on the same reader.
                        if (y % 3 == 1)
                            reader.Row(y);
                        for (int x0 = 0; x0 < W; x0 += part) {
                            const int x1 = std::min(W, x0 + part);
                            const double* got = reader.Pixels(y, x0, x1);
                            // A part starts at pixel y * W + x0, times the frame count: row 2,
                            // pixel 3 in the 11 x 9 x 300 shape is (22 + 3) * 300 = 7500. The
                            // pointer from Pixels starts at x0 itself, not at the row's first
                            // pixel.
                            const auto from = all.begin() + std::ptrdiff_t((std::size_t(y) * W + x0) * n);
                            const std::vector<double> want(from, from + std::ptrdiff_t(x1 - x0) * n);
                            ASSERT_EQ(std::vector<double>(got, got + want.size()), want)
                                << c.name << ", ROI " << W << " x " << H << " x " << n
                                << ", row " << y << ", pixels " << x0 << " .. " << x1 - 1;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace crmwavetest
