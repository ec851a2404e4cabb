// Activation frames, velocity vectors and the CSV lines of the conduction
// velocity window.
#include "analysis/propagation/ConductionVelocity.h"

#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A W x H table whose activation frames are f(row, column).
CvTables Activation(int W, int H, const std::function<int(int, int)>& f)
{
    CvTables t;
    t.Allocate(W, H);
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) t.peak[t.Index(r, c)] = t.activation[t.Index(r, c)] = f(r, c);
    return t;
}

struct VectorCase {
    const char* name;
    std::function<int(int, int)> f;
    int limit;
    double speed;
    double angle;
};

TEST(ConductionVelocity, VectorsOfPlaneWavesAtAnInnerPixel)
{
    const VectorCase cases[] = {
        {"right", [](int, int c) { return 10 + c; }, 100, 1 + std::sqrt(2.0), 0},
        {"left", [](int, int c) { return 10 - c; }, 100, 1 + std::sqrt(2.0), 180},
        {"up", [](int r, int) { return 10 - r; }, 100, 1 + std::sqrt(2.0), 90},
        {"down", [](int r, int) { return 10 + r; }, 100, 1 + std::sqrt(2.0), -90},
        {"row+column", [](int r, int c) { return r + c; }, 100, std::sqrt(2.0), -45},
        {"column-row", [](int r, int c) { return 10 + c - r; }, 100, std::sqrt(2.0), 45},
        {"2 x column", [](int, int c) { return 2 * c; }, 100, 0, 999},
        {"column/2", [](int, int c) { return c / 2; }, 100, 2 + 2 * std::sqrt(2.0), 0},
        {"limit 0", [](int, int c) { return 10 + c; }, 0, 0, 999},
        {"limit 1 keeps 2-frame pairs out", [](int, int c) { return 10 + c; }, 1, 0, 999},
        {"flat", [](int, int) { return 7; }, 100, 0, 999},
    };
    for (const auto& k : cases) {
        CvTables t = Activation(5, 5, k.f);
        ComputeVelocityVectors(k.limit, t);
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(t.speed[t.Index(2, 2)], k.speed, 1e-12);
        EXPECT_NEAR(t.angle[t.Index(2, 2)], k.angle, 1e-6);
        EXPECT_NEAR(t.maxSpeed, k.speed, 1e-12);
    }
}

TEST(ConductionVelocity, NeighboursWithoutActivationAndMissingPixels)
{
    // Pixel (2,2) has no activation: speed 0, angle 999, no maximum.
    CvTables t = Activation(5, 5, [](int r, int c) { return (r == 2 && c == 2) ? -1 : 10 + c; });
    ComputeVelocityVectors(100, t);
    EXPECT_EQ(t.speed[t.Index(2, 2)], 0);
    EXPECT_EQ(t.angle[t.Index(2, 2)], 999);
    // Its right neighbour's left pair is dropped; the diagonals still give 2 each.
    EXPECT_NEAR(t.speed[t.Index(2, 3)], std::sqrt(2.0) * 1, 1e-12);
    EXPECT_NEAR(t.maxSpeed, 1 + std::sqrt(2.0), 1e-12);
    // Neighbours 3 frames apart contribute nothing.
    CvTables far = Activation(5, 5, [](int, int c) { return 3 * c; });
    ComputeVelocityVectors(100, far);
    EXPECT_EQ(far.speed[far.Index(2, 2)], 0);
    EXPECT_EQ(far.angle[far.Index(2, 2)], 999);
    // Two rows: no inner pixel, maximum 0, and the CSV blocks are headings only.
    CvTables two = Activation(6, 2, [](int, int c) { return c; });
    ComputeVelocityVectors(100, two);
    EXPECT_EQ(two.maxSpeed, 0);
    const auto lines = ConductionVelocityCsvLines(two, 0.5f);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "(6 x 2), samplingTime=0.50 ms");
    EXPECT_EQ(lines[2], "0,1,2,3,4,5");
    EXPECT_EQ(lines[4], "magnitude of the vector");
    EXPECT_EQ(lines[5], "sense of the vector");
}

// A measurement of W x H pixels with ROI (1, 1, W - 2, H - 2) and the frames
// f(frame, ROI row, ROI column); the border holds 9999.
struct Recording {
    RmGeometry g;
    std::vector<std::int16_t> frames;
    Recording(int W, int H, int F, const std::function<int(int, int, int)>& f)
    {
        g.width = std::int16_t(W);
        g.height = std::int16_t(H);
        g.roiX = 1;
        g.roiY = 1;
        g.roiWidth = std::int16_t(W - 2);
        g.roiHeight = std::int16_t(H - 2);
        g.frameCount = std::uint16_t(F);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 0.5f;
        frames.assign(std::size_t(W) * H * F, 9999);
        for (int k = 0; k < F; ++k)
            for (int r = 0; r < H - 2; ++r)
                for (int c = 0; c < W - 2; ++c)
                    frames[(std::size_t(k) * H + r + 1) * W + c + 1] = std::int16_t(f(k, r, c));
    }
};

TEST(ConductionVelocity, PeakAndHalfAmplitudeFrames)
{
    // Columns: 0 flat, 1 two equal maxima (frames 2 and 5), 2 a rise to 100 at
    // frame 4 from 0 (level 50, first above at frame 3 with 60), 3 holds -32768
    // at frame 1 and -20 at frame 6.
    const auto f = [](int k, int, int c) -> int {
        switch (c) {
            case 0:
                return 7;
            case 1:
                return (k == 2 || k == 5) ? 40 : 0;
            case 2: {
                static const int v[] = {0, 10, 20, 60, 100, 30, 0, 0};
                return v[k];
            }
            default:
                return k == 1 ? -32768 : (k == 6 ? -20 : 0);
        }
    };
    Recording rec(6, 3, 8, f);
    RmInfoBlock b;
    b.inverse = 1;
    b.startFrame = 0;
    b.endFrame = 7;
    CvTables t;
    FindActivationFrames(rec.frames.data(), rec.g, b, t);
    EXPECT_EQ(t.peak, (std::vector<std::int32_t>{0, 2, 4, 0}));
    EXPECT_EQ(t.half, (std::vector<std::int32_t>{0, 2, 3, 0}));
    // Opposite sign: -32768 stays -32768 in 16 bits (the minimum), so the peak
    // is the 20 of frame 6.
    b.inverse = 0;
    FindActivationFrames(rec.frames.data(), rec.g, b, t);
    EXPECT_EQ(t.peak[3], 6);
    EXPECT_EQ(t.half[3], 0);
    // A range with start after end: every frame 0. An end beyond the last frame is cut.
    b.inverse = 1;
    b.startFrame = 5;
    b.endFrame = 3;
    FindActivationFrames(rec.frames.data(), rec.g, b, t);
    EXPECT_EQ(t.peak, (std::vector<std::int32_t>(4, 0)));
    EXPECT_EQ(t.half, (std::vector<std::int32_t>(4, 0)));
    b.startFrame = 3;
    b.endFrame = 900;
    FindActivationFrames(rec.frames.data(), rec.g, b, t);
    EXPECT_EQ(t.peak, (std::vector<std::int32_t>{3, 5, 4, 3}));
}

TEST(ConductionVelocity, ActivationFollowsDisplayThresholdAndMode)
{
    // Peak values 0, 32, 64, 96 over columns 0..3 at frame 2 + c (column 0 is
    // flat: peak frame 0); three quarters of it one frame earlier, so the
    // half-amplitude frame is 1 + c.
    const auto f = [](int k, int, int c) -> int {
        const int peak = 32 * c;
        return k == 2 + c ? peak : (k == 1 + c ? peak * 3 / 4 : 0);
    };
    Recording rec(6, 3, 8, f);
    RmInfoBlock live;
    live.inverse = 1;
    live.imageGain = 1;  // display value = trunc(sample / 32): 0, 1, 2, 3
    live.endFrame = 7;
    CvTables t;
    FindActivationFrames(rec.frames.data(), rec.g, live, t);
    struct Case {
        int threshold, base, mode;
        std::vector<std::int32_t> want;
    };
    const Case cases[] = {
        {2, 0, 0, {-1, 3, 4, 5}},    // D = 0,1,2,3 against threshold - 1 = 1
        {3, 0, 1, {-1, -1, 3, 4}},   // half frames
        {2, 128, 0, {-1, 3, 4, 5}},  // the base cancels
        {-5, 0, 0, {0, 3, 4, 5}},    // every pixel counts
    };
    for (const auto& k : cases) {
        live.displayBase = k.base;
        ComputeVectors(rec.frames.data(), rec.g, live, {k.mode, k.threshold, 100}, t);
        EXPECT_EQ(t.activation, k.want) << k.threshold << " " << k.base << " " << k.mode;
    }
    // The opposite sign makes every display value negative.
    live.inverse = 0;
    live.displayBase = 0;
    ComputeVectors(rec.frames.data(), rec.g, live, {0, 1, 100}, t);
    EXPECT_EQ(t.activation, (std::vector<std::int32_t>{0, -1, -1, -1}));
}

}  // namespace
