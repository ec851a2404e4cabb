// Slope of one pixel wave (the edge cases of the search), the map ranges,
// the CSV lines, the centred sampling of the pictures and the colour index.
#include "analysis/propagation/MapSampling.h"
#include "analysis/propagation/SlopeMaps.h"

#include "canvas/DibBuffer.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// 0 up to frame 20, +100 per frame to 1000 at frame 30, then flat.
std::vector<double> Ramp(double sign = 1)
{
    std::vector<double> v(60, 0.0);
    for (int k = 0; k < 60; ++k) v[std::size_t(k)] = sign * std::clamp((k - 20) * 100, 0, 1000);
    return v;
}

SlopePixel Slope(const std::vector<double>& V, int s, std::int64_t level, int start, int end,
               bool* has = nullptr)
{
    std::vector<double> D(V.size(), 0.0);
    SlopePixel p;
    const bool h = PixelSlope(V.data(), int(V.size()), s, level, 50, start, end, 0.5f, D.data(), p);
    if (has)
        *has = h;
    return p;
}

TEST(SlopeMaps, WorkedRampAndItsNegation)
{
    for (const auto& [sign, s] : {std::pair{1.0, 1}, std::pair{-1.0, -1}}) {
        bool has = false;
        const SlopePixel p = Slope(Ramp(sign), s, 20, 0, 59, &has);
        ASSERT_TRUE(has);
        EXPECT_EQ(p.timeAtMax, 29);  // the later of equal maxima
        EXPECT_FLOAT_EQ(p.maxSpeed, 200.0f);
        EXPECT_FLOAT_EQ(p.valueAfter, float(sign * 1000));
        EXPECT_FLOAT_EQ(p.valueBefore, float(sign * 800));
        EXPECT_EQ(p.frame10, 21);
        EXPECT_EQ(p.frame90, 30);
        EXPECT_EQ(p.riseTime, 9);
    }
}

TEST(SlopeMaps, PixelEdgeCases)
{
    struct Case {
        const char* name;
        std::vector<double> V;
        int start, end;
        std::int64_t level;
        int timeAtMax;
        float speed;
        int frame10, frame90, rise;
        float before;
    };
    std::vector<double> falling(20);
    for (int k = 0; k < 20; ++k) falling[std::size_t(k)] = 1000 - 40 * k;
    std::vector<double> lateRise(20, 0.0);
    for (int k = 15; k < 20; ++k) lateRise[std::size_t(k)] = 100 * (k - 14);
    std::vector<double> early(20, 0.0);
    for (int k = 0; k < 20; ++k) early[std::size_t(k)] = std::min(k, 4) * 100.0;
    const Case cases[] = {
        // Every derivative negative: no value, even though the wave crosses the threshold.
        {"falling", falling, 1, 19, 20, -1, 0, -1, -1, -1, 0},
        // Start 0 with only negative later slopes: the maximum is frame 0's 0,
        // the value before it is V[0].
        {"frame 0", falling, 0, 19, 0, 0, 0, -1, -1, -1, 1000},
        // 90 % not reached before end - 1: the slope stays, the rise is -1.
        {"90 % never", lateRise, 0, 18, 0, 17, 200, 14, -1, -1, 200},
        {"threshold 0 passes a flat wave", std::vector<double>(10, 0.0), 0, 9, 0, 8, 0, 7, -1,
         -1, 0},
        {"weak wave fails", std::vector<double>(10, 5.0), 0, 9, 20, -1, 0, -1, -1, -1, 0},
        {"image gain 0: nothing passes", Ramp(), 0, 59, -1, -1, 0, -1, -1, -1, 0},
        {"end = start: no derivative", Ramp(), 30, 30, 0, -1, 0, -1, -1, -1, 0},
        {"end beyond the recording", early, 0, 500, 0, 3, 200, 0, 4, 4, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool has = false;
        const SlopePixel p = Slope(c.V, 1, c.level, c.start, c.end, &has);
        EXPECT_EQ(has, c.timeAtMax >= 0);
        EXPECT_EQ(p.timeAtMax, c.timeAtMax);
        EXPECT_FLOAT_EQ(p.maxSpeed, c.speed);
        EXPECT_EQ(p.frame10, c.frame10);
        EXPECT_EQ(p.frame90, c.frame90);
        EXPECT_EQ(p.riseTime, c.rise);
        if (has) {
            EXPECT_FLOAT_EQ(p.valueBefore, c.before);
        }
    }
}

TEST(SlopeMaps, RangesCsvAndNoValueMarks)
{
    SlopeMaps m;
    m.Allocate(3, 2);
    // Nothing has a value: the starting values.
    SlopeRanges r = FindSlopeRanges(m, 60);
    EXPECT_EQ(r.timeMin, 60);
    EXPECT_EQ(r.timeMax, -1);
    EXPECT_EQ(r.riseMin, 32767);
    EXPECT_DOUBLE_EQ(r.speedMax, -32768.0);
    EXPECT_DOUBLE_EQ(r.speedMin, 32767.0);
    m.timeAtMax[1] = 29, m.maxSpeed[1] = 200.0f, m.valueAfter[1] = 1000, m.valueBefore[1] = 800;
    m.riseTime[1] = 9;
    m.timeAtMax[5] = 12, m.maxSpeed[5] = -0.5f, m.riseTime[5] = -1;
    r = FindSlopeRanges(m, 60);
    EXPECT_EQ(r.timeMin, 12);
    EXPECT_EQ(r.timeMax, 29);
    EXPECT_EQ(r.riseMin, 9);
    EXPECT_EQ(r.riseMax, 9);
    EXPECT_DOUBLE_EQ(r.speedMin, -0.5);
    const auto lines = SlopeCsvLines(m, "name", 3, 59, 0.5f, 20);
    const std::vector<std::string> want = {
        "name", "start frm, 3, 1.50(msec) ", "end frm, 59, 29.50(msec) ", "sampling time, 0.50",
        "threshold, 20", "dF/dtMax", "0.000,200.000,0.000,", "0.000,0.000,-0.500,",
        "(dF/dTmax) frm", "-1,29,-1,", "-1,-1,12,", "[Fluorescence at (dF/dTmax+1)frm]",
        "##,1000.000,##,", "##,##,0.000,", "[Fluorescence at (dF/dTmax-1)frm]", "##,800.000,##,",
        "##,##,0.000,"};
    EXPECT_EQ(lines, want);
}

TEST(MapSampling, CentredSamplesStayInsideTheMap)
{
    // Every picture pixel of odd and even sizes at zoom 2 .. 4 reads map
    // pixels inside the map, and the bottom-left corner (both coordinates one
    // below the range) reads the map's bottom-left pixel.
    for (int W : {1, 2, 5, 6})
        for (int H : {1, 3, 4})
            for (int z = 2; z <= 4; ++z)
                for (int y = 0; y < H * z; ++y)
                    for (int x = 0; x < W * z; ++x) {
                        const CentredSample s = SampleCentred(x, y, W, H, z);
                        const int taps = s.kind == CentredSample::Bilinear ? 4 : s.kind;
                        for (int k = 0; k < taps; ++k) {
                            ASSERT_GE(s.row[k], 0);
                            ASSERT_LT(s.row[k], H);
                            ASSERT_GE(s.col[k], 0);
                            ASSERT_LT(s.col[k], W);
                        }
                    }
    const CentredSample corner = SampleCentred(0, 0, 4, 4, 2);
    ASSERT_EQ(corner.kind, CentredSample::Single);
    EXPECT_EQ(corner.row[0], 3);
    EXPECT_EQ(corner.col[0], 0);
    // An inner pixel mixes four neighbours with weights summing to 1.
    const CentredSample mid = SampleCentred(5, 5, 4, 4, 3);
    ASSERT_EQ(mid.kind, CentredSample::Bilinear);
    EXPECT_DOUBLE_EQ(mid.weight[0] + mid.weight[1] + mid.weight[2] + mid.weight[3], 1.0);
}

TEST(MapSampling, ColourIndex)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v, lo, step;
        int index;
    } const cases[] = {
        {10, 0, 10.0 / 256, 255},  // the largest value: 256 before limiting
        {0, 0, 10.0 / 256, 0},     {5, 0, 10.0 / 256, 128},  {-3, 0, 1, 0},
        {7, 7, 0, 0},              // hi = lo: NaN
        {9, 7, 0, 0},              // upper = lower: infinite
        {nan, 0, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MapColourIndex(c.v, c.lo, c.step), c.index) << c.v;
}

TEST(SlopeMaps, PictureSizeGreyAndColourOff)
{
    RmGeometry g;
    g.width = 5, g.height = 3, g.roiX = 1, g.roiY = 0, g.roiWidth = 3, g.roiHeight = 3;
    g.valueScale = 1;
    RmInfoBlock info;
    info.monitorGain = 10;
    std::vector<std::int16_t> bg(15, 6400);  // grey 100
    ColorTable palette{};
    SlopeRenderInput in;
    in.background = bg.data();
    in.geometry = &g;
    in.info = &info;
    in.palette = &palette;
    in.colour = false;
    in.contour = false;
    std::vector<std::int32_t> map = {-1, 4, -1, 2, 4, 3, -1, -1, -1};
    DibBuffer out;
    std::vector<std::int32_t> level;
    for (int z = 1; z <= 4; ++z) {
        in.zoom = z;
        RenderSlopeFrameMap(map, 3, 3, 4, 2, in, out, level);
        EXPECT_EQ(out.Width(), 3 * z);
        EXPECT_EQ(out.Height(), 3 * z);
        EXPECT_EQ(level.size(), std::size_t(9 * z * z));
    }
    in.zoom = 1;
    RenderSlopeFrameMap(map, 3, 3, 4, 2, in, out, level);
    // Top map row is the last stored row; colour off: largest darkest.
    EXPECT_EQ(out.Pixel(1, 2)[0], 0);    // 4: index 255
    EXPECT_EQ(out.Pixel(0, 1)[0], 255);  // 2: index 0
    EXPECT_EQ(out.Pixel(0, 2)[0], 100);  // no value: background grey
    EXPECT_EQ(out.Pixel(0, 0)[1], 100);
    EXPECT_EQ(level[std::size_t(2 * 3 + 1)], 5);
}

}  // namespace
