#include "kernels/PixelWave.h"

#include "data/RmRecords.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace {

using namespace pixelwave;

// A 5 x 5 ROI at (1, 1) of 7 x 6 frames, 3 frames. ROI pixel (x, y) of frame
// k holds 10 y + x + 100 k; every pixel outside the ROI holds 30000, so a
// read outside the ROI shows in the values.
struct Fixture {
    RmGeometry g;
    std::vector<std::int16_t> frames, background;
    Fixture()
    {
        g.width = 7;
        g.height = 6;
        g.roiX = 1;
        g.roiY = 1;
        g.roiWidth = 5;
        g.roiHeight = 5;
        g.frameCount = 3;
        g.valueScale = 1;
        g.averaging = 1;
        frames.assign(std::size_t(7 * 6 * 3), 30000);
        background.assign(std::size_t(7 * 6), 30000);
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x)
                    frames[std::size_t((k * 6 + 1 + y) * 7 + 1 + x)] = std::int16_t(P(k, x, y));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                background[std::size_t((1 + y) * 7 + 1 + x)] = std::int16_t(-1 - x);
    }
    static int P(int k, int x, int y) { return 10 * y + x + 100 * k; }
    // Mean of P over the square of radius r around (x, y).
    static double Mean(int k, int x, int y, int r)
    {
        double sum = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) sum += P(k, x + dx, y + dy);
        return sum / double((2 * r + 1) * (2 * r + 1));
    }
    PixelWaveSettings Settings(int radius, bool circle, bool soft, bool real) const
    {
        RmInfoBlock b;
        b.spatialRadius = radius;
        b.circle = circle;
        b.softCubic = soft;
        b.real = real;
        b.waveFilterTime = 1;  // no low-pass filter
        return PixelWaveSettings::From(b, g);
    }
};

TEST(PixelWaveTest, PointWavesOfEachFilter)
{
    const Fixture f;
    struct Case {
        std::string name;
        int radius;
        bool circle, soft, real;
        QPoint p;
        bool inside;
        QPoint at;  // where the values belong
        int averaged;
        int radiusUsed;
        std::array<double, 3> values;
    };
    // Soft cubic: (4p + cross) / 8 truncated; 3 frames have no time smoothing.
    auto soft = [](int k) { return double((8 * Fixture::P(k, 2, 2)) / 8); };
    const std::vector<Case> cases = {
        {"raw", 0, false, false, false, {2, 3}, true, {2, 3}, 1, 0, {32, 132, 232}},
        {"square", 1, false, false, false, {2, 2}, true, {2, 2}, 9, 1,
         {Fixture::Mean(0, 2, 2, 1), Fixture::Mean(1, 2, 2, 1), Fixture::Mean(2, 2, 2, 1)}},
        // The area must fit: radius 2 from (1, 1) is pulled in to the centre.
        {"pulled in", 2, false, false, false, {1, 1}, true, {2, 2}, 25, 2,
         {Fixture::Mean(0, 2, 2, 2), Fixture::Mean(1, 2, 2, 2), Fixture::Mean(2, 2, 2, 2)}},
        // A radius larger than the ROI allows is limited to it.
        {"radius limited", 9, false, false, false, {2, 2}, true, {2, 2}, 25, 2,
         {Fixture::Mean(0, 2, 2, 2), Fixture::Mean(1, 2, 2, 2), Fixture::Mean(2, 2, 2, 2)}},
        {"disc", 1, true, false, false, {2, 2}, true, {2, 2}, 5, 1, {22, 122, 222}},
        // A border pixel takes its raw value.
        {"border", 1, false, false, false, {0, 2}, true, {0, 2}, 1, 0, {20, 120, 220}},
        {"soft", 0, false, true, false, {2, 2}, true, {2, 2}, 7, 0, {soft(0), soft(1), soft(2)}},
        // Real values add the background at the point read unsigned.
        {"real", 0, false, false, true, {3, 0}, true, {3, 0}, 1, 0,
         {3 + 65532.0, 103 + 65532.0, 203 + 65532.0}},
        {"outside", 1, false, false, false, {5, 0}, false, {5, 0}, 0, 0, {0, 0, 0}},
        {"negative", 0, false, false, false, {-1, 2}, false, {-1, 2}, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelWaveSettings s = f.Settings(c.radius, c.circle, c.soft, c.real);
        WaveInfo info;
        const std::vector<double> v =
            PointWave(f.frames.data(), f.background.data(), f.g, s, c.p, &info);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(info.inside, c.inside);
        EXPECT_EQ(info.point, c.at);
        EXPECT_EQ(info.averagedPixels, c.averaged);
        EXPECT_EQ(info.radius, c.radiusUsed);
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(v[std::size_t(k)], c.values[std::size_t(k)]) << k;
    }
    // Without frames the wave is zeros.
    const std::vector<double> none =
        PointWave(nullptr, nullptr, f.g, f.Settings(1, false, false, false), QPoint(2, 2));
    EXPECT_EQ(none, std::vector<double>(3, 0.0));
}

TEST(PixelWaveTest, BackgroundValueAndVerticalScale)
{
    const Fixture f;
    WaveInfo info;
    PointWave(f.frames.data(), f.background.data(), f.g, f.Settings(0, false, false, false),
              QPoint(2, 2), &info);
    EXPECT_EQ(info.backgroundValue, 65533.0);  // -3 read unsigned
    PointWave(f.frames.data(), f.background.data(), f.g, f.Settings(1, false, false, false),
              QPoint(2, 2), &info);
    EXPECT_DOUBLE_EQ(info.backgroundValue, -3.0);  // signed mean of the square

    struct Case {
        std::int16_t divFlags, fmax;
        QPoint p;
        double expect;
    };
    const std::vector<Case> cases = {
        {0, 500, {2, 2}, 7.0},                      // the wave gain
        {1, 500, {2, 2}, 80000.0 / (500.0 * 2.0)},  // Fmax
        {1, 0, {4, 0}, 80000.0 / (-5.0 * 2.0)},     // background at the point
        {1, 0, {-1, 3}, 80000.0 / (-1.0 * 2.0)},    // negative point: (0, 0)
    };
    for (const Case& c : cases) {
        PixelWaveSettings s = f.Settings(0, false, false, false);
        s.divFlags = c.divFlags;
        s.fmax = c.fmax;
        s.waveGain = 7;
        s.divValue = 2.0f;
        EXPECT_DOUBLE_EQ(VerticalScale(s, f.background.data(), f.g, c.p), c.expect)
            << c.divFlags << " " << c.fmax;
    }
}

TEST(PixelWaveTest, RegionWavesLeaveOutsidePixelsOut)
{
    const Fixture f;
    const PixelWaveSettings s = f.Settings(0, false, false, false);
    const auto src = FrameSource::FromGeometry(f.frames.data(), f.g);
    const std::vector<QPoint> pixels = {{0, 0}, {4, 4}, {7, 1}, {-1, 0}};
    std::array<double, 3> v{};
    WaveInfo info = ComputeRegion(src, f.background.data(), s, pixels, v.data(), 3);
    EXPECT_TRUE(info.inside);
    EXPECT_EQ(info.averagedPixels, 2);
    EXPECT_DOUBLE_EQ(v[0], (0.0 + 44.0) / 2.0);
    EXPECT_DOUBLE_EQ(v[2], (200.0 + 244.0) / 2.0);
    EXPECT_DOUBLE_EQ(info.backgroundValue, (-1.0 - 5.0) / 2.0);

    const std::vector<QPoint> outside = {{9, 9}};
    v.fill(1.0);
    info = ComputeRegion(src, f.background.data(), s, outside, v.data(), 3);
    EXPECT_FALSE(info.inside);
    EXPECT_EQ(info.averagedPixels, 0);
    EXPECT_EQ(v, (std::array<double, 3>{0, 0, 0}));
}

TEST(PixelWaveTest, RegionShapes)
{
    msg::ScopedMessageCapture capture;
    struct Case {
        std::string name;
        std::vector<QPoint> points;
        std::int32_t shape;
        bool made;
        std::size_t pixels;
        QPoint point;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"line keeps its points", {{3, 1}, {9, 9}}, 0, true, 2, {3, 1}, ""},
        {"rectangle", {{1, 1}, {3, 1}, {3, 4}, {1, 4}}, 2, true, 6, {1, 1}, ""},
        // The first point lies outside the oval: the first pixel names it.
        {"oval", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 3, true, 0, {0, 0}, ""},
        {"polygon of one vertex", {{2, 2}}, 1, false, 0, {0, 0},
         "Error[RM 0398] : can not create polygon"},
        {"rectangle of two points", {{0, 0}, {4, 4}}, 2, false, 0, {0, 0},
         "Error[RM 0398] : can not create rigon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.Clear();
        const RegionShape r = MakeRegionShape(c.points, c.shape);
        EXPECT_EQ(r.made, c.made);
        if (c.shape == 3) {
            ASSERT_FALSE(r.pixels.empty());
            EXPECT_EQ(r.point, r.pixels.front());
            EXPECT_NE(r.point, QPoint(0, 0));
        } else {
            EXPECT_EQ(r.pixels.size(), c.pixels);
            EXPECT_EQ(r.point, c.point);
        }
        const auto messages = capture.Messages();
        EXPECT_EQ(messages.empty() ? std::string() : messages.front(), c.message);
    }

    // The wave of a region without pixels is the point wave at its point.
    const Fixture f;
    const PixelWaveSettings s = f.Settings(0, false, false, false);
    RegionShape none;
    none.point = QPoint(2, 3);
    EXPECT_EQ(RegionWave(f.frames.data(), nullptr, f.g, s, none), (std::vector<double>{32, 132, 232}));
    const RegionShape rect = MakeRegionShape({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 2);
    const std::vector<double> mean = RegionWave(f.frames.data(), nullptr, f.g, s, rect);
    EXPECT_DOUBLE_EQ(mean[0], (11.0 + 12.0 + 21.0 + 22.0) / 4.0);
}

// Every pixel's wave, whichever path makes it (box sums for squares, one
// wave per pixel otherwise), is the point wave of that pixel; a moving wave
// reads the pulled-in point.
TEST(PixelWaveTest, AllPixelsEqualPointWaves)
{
    const Fixture f;
    struct Case {
        int radius;
        bool circle, soft, real;
    };
    const std::vector<Case> cases = {
        {0, false, false, false}, {1, false, false, true}, {2, false, false, false},
        {1, true, false, false},  {2, true, false, true},  {1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + (c.circle ? " disc" : "") + (c.soft ? " soft" : ""));
        const PixelWaveSettings s = f.Settings(c.radius, c.circle, c.soft, c.real);
        std::vector<double> all;
        ComputeAllPixels(f.frames.data(), f.background.data(), f.g, s, all);
        ASSERT_EQ(all.size(), 75u);
        EXPECT_EQ(RowWise(s, 5, 5), !c.soft && !(c.circle && c.radius > 0));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const auto v = PointWave(f.frames.data(), f.background.data(), f.g, s, QPoint(x, y));
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(all[std::size_t((y * 5 + x) * 3 + k)], v[std::size_t(k)])
                        << x << "," << y << " frame " << k;
                const QPoint moved = MovedPoint(s, 5, 5, QPoint(x, y));
                const int r = c.soft ? 0 : std::min(c.radius, 2);
                EXPECT_EQ(moved, c.soft ? QPoint(x, y) : PullIn(QPoint(x, y), r, 5, 5));
            }
    }
    // No frames: zeros of the right size.
    std::vector<double> all(4, 1.0);
    ComputeAllPixels(nullptr, nullptr, f.g, f.Settings(1, false, false, false), all);
    EXPECT_EQ(all, std::vector<double>(75, 0.0));
}

}  // namespace
