// The activation computation: steps, orders, modes, areas, picture bytes.
#include "ActivationFixture.h"

#include "analysis/activation/ActivationMap.h"
#include "kernels/SpatialBoxMean.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pixel (x, y) rises to 100 at frame 2 + x and stays there.
int Planar(int k, int x, int) { return k >= 2 + x ? 100 : 0; }

// The tests start from these settings and override only what they study. Frames with the value 100
// pass the threshold of 50, and an interval of 1 ms gives a step of one frame.
ActivationSettings Base()
{
    ActivationSettings s;
    s.intervalMs = 1;
    s.threshold = 50;
    s.thresholdMode = kActivationNone;
    s.windowZoom = 1;
    s.showBackImage = false;
    s.contourLines = false;
    // Each entry is (i, 255 - i, 7), so a colour read from the picture tells its palette index.
    // The constant 7 also keeps the palette apart from the pure black and white that the picture
    // tests expect elsewhere.
    for (int i = 0; i < 256; ++i)
        s.mapPalette.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), 7);
    return s;
}

// Both members last as long as the test. They are destroyed in reverse order, so the message
// capture ends before the data root does.
struct Env {
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
};

TEST(ActivationMap, ModesAndOrdersOnAPlanarWave)
{
    Env env;
    const int W = 5, H = 3, F = 10;
    auto d = actfix::Make(W, H, F, Planar);
    struct Case {
        int mode;
        bool inverse;
    };
    for (Case c : {Case{kActivationNone, false}, Case{kActivationPeak, false},
                   Case{kActivationHalf, false}, Case{kActivationNone, true},
                   Case{kActivationPeak, true}, Case{kActivationHalf, true}}) {
        ActivationSettings s = Base();
        s.thresholdMode = c.mode;
        s.inverse = c.inverse;
        ActivationResult r;
        ASSERT_TRUE(ComputeActivationMap(*d, s, r));
        EXPECT_EQ(r.N, F);
        EXPECT_EQ(r.L, F - 1);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Normal order: the first passing step; inverse: the last one.
                const int want = c.inverse ? F - 1 : 2 + x;
                EXPECT_EQ(r.activationFrames[y * W + x], want)
                    << "mode " << c.mode << " inverse " << c.inverse << " at " << x << "," << y;
            }
        // Counts in processing order: frame t activates the columns x <= t - 2.
        std::vector<std::int32_t> counts;
        // Traced for normal order: k = 0 is t = 9, where min(5, 8) = 5 columns of 3 rows give 15;
        // t = 3 gives 2 columns, so 6. At t = 0 the term t - 1 is -1, which the outer max turns
        // into 0.
        for (int k = 0; k < F; ++k) {
            const int t = c.inverse ? k : F - 1 - k;
            counts.push_back(H * std::max(0, std::min(W, t - 1)));
        }
        EXPECT_EQ(r.stepCounts, counts) << "mode " << c.mode << " inverse " << c.inverse;
    }
    // The capture spans all six runs, so a message from any of them fails here.
    EXPECT_TRUE(env.messages.Messages().empty());
}

// The two measurements hold values of opposite sign, for example 23 and -23 at k = x = y = 1. With
// the measurement's own inverse flag cleared, the second must be read as the first. This flag is
// separate from the inverse setting, which reverses the processing order.
TEST(ActivationMap, InvertClearWithNegatedFramesGivesTheSameMap)
{
    Env env;
    auto up = actfix::Make(4, 4, 8, [](int k, int x, int y) { return (k * 13 + x * 7 + y * 3) % 90; });
    auto down = actfix::Make(4, 4, 8, [](int k, int x, int y) { return -((k * 13 + x * 7 + y * 3) % 90); });
    down->m_info.inverse = 0;
    for (int mode : {kActivationPeak, kActivationHalf, kActivationNone}) {
        ActivationSettings s = Base();
        s.thresholdMode = mode;
        s.threshold = 30;
        // Zoom 2 with contour lines makes the picture comparison cover the drawing as well as the
        // frames and counts.
        s.windowZoom = 2;
        s.contourLines = true;
        ActivationResult a, b;
        ASSERT_TRUE(ComputeActivationMap(*up, s, a));
        ASSERT_TRUE(ComputeActivationMap(*down, s, b));
        EXPECT_EQ(a.activationFrames, b.activationFrames) << mode;
        EXPECT_EQ(a.stepCounts, b.stepCounts) << mode;
        EXPECT_EQ(a.picture, b.picture) << mode;
    }
}

// The table follows L = S + (N - 1) * step. For an interval of 1.5 over 0 .. 9 the step is 2, N is
// 9 / 2 + 1 = 5 and L is 8; without steps, S = 5 gives L = 4, one before the start.
TEST(ActivationMap, StepEdgeCases)
{
    Env env;
    struct Case {
        const char* what;
        int S, E;
        float interval;
        int wantN, wantStep, wantL;
    };
    const std::vector<Case> cases{
        {"start after end: no steps", 5, 3, 1, 0, 1, 4},
        {"one step", 4, 4, 1, 1, 1, 4},
        {"1.4 frames is a step of 1", 0, 9, 1.4f, 10, 1, 9},
        {"1.5 frames is a step of 2", 0, 9, 1.5f, 5, 2, 8},
        {"end beyond the frames is cut to the last frame", 0, 400, 3, 4, 3, 9},
    };
    for (const Case& c : cases) {
        // A constant 100 passes at every step, so the last step processed, S, is what stays in
        // each pixel.
        auto d = actfix::Make(3, 3, 10, [](int, int, int) { return 100; });
        d->m_info.startFrame = std::uint16_t(c.S);
        d->m_info.endFrame = std::uint16_t(c.E);
        ActivationSettings s = Base();
        s.intervalMs = c.interval;
        s.colorMode = 0;
        s.windowZoom = 2;
        ActivationResult r;
        ASSERT_TRUE(ComputeActivationMap(*d, s, r)) << c.what;
        EXPECT_EQ(r.N, c.wantN) << c.what;
        EXPECT_EQ(r.step, c.wantStep) << c.what;
        EXPECT_EQ(r.L, c.wantL) << c.what;
        EXPECT_EQ(r.stepCounts.size(), std::size_t(c.wantN)) << c.what;
        // The number of colour steps has a floor of 2, which matters for the cases with no step
        // and with one step.
        EXPECT_EQ(r.colorSteps, std::max(c.wantN, 2)) << c.what;
        // The result reports the interval really used, not the one asked for: 1.5 comes back as 2.
        EXPECT_FLOAT_EQ(r.intervalMs, float(c.wantStep)) << c.what;
        // Everything passes: each pixel ends at S (no step: -1).
        for (std::int32_t f : r.activationFrames)
            EXPECT_EQ(f, c.wantN == 0 ? -1 : c.S) << c.what;
    }
    // A single step is colour index 0: black in mono.
    auto d = actfix::Make(3, 3, 10, [](int, int, int) { return 100; });
    d->m_info.startFrame = d->m_info.endFrame = 4;
    ActivationSettings s = Base();
    s.colorMode = 0;
    s.windowZoom = 2;
    ActivationResult r;
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    // Display (2, 2) maps into the region: drawn black over the black start.
    EXPECT_EQ(r.stepMask[2 * r.picture.Width() + 2], 1);
    // Picture rows are stored bottom-up, so display row 2 of 6 is stored row 3.
    EXPECT_EQ(r.picture.Pixel(2, r.picture.Height() - 1 - 2)[0], 0);
    // Colour index 0 takes the last palette entry; the indices run against the palette, and index
    // N - 1 takes entry 0.
    EXPECT_EQ(ActivationLevelColor(0, 2, 1, s.mapPalette, 2), s.mapPalette.Red(255));
    EXPECT_TRUE(env.messages.Messages().empty());
}

// In peak mode a step counts for a pixel only from its peak frame on, except that the first step
// processed accepts pixels whose peak has not been reached. Both orders are checked because the
// exempt step is L in one and S in the other.
TEST(ActivationMap, PeakAfterLastStepAndNegativeValues)
{
    Env env;
    // Frames 0..9, steps 0, 4, 8: pixel 0 peaks at 9 (after L = 8), pixel 1
    // peaks at 3, pixel 2 is negative throughout (max stays 0, peak E).
    auto d = actfix::Make(3, 1, 10, [](int k, int x, int) {
        if (x == 0)
            return k == 9 ? 200 : 100;
        if (x == 1)
            return k == 3 ? 200 : 100;
        return -5;
    });
    ActivationSettings s = Base();
    s.thresholdMode = kActivationPeak;
    // The threshold lies below even the -5 of pixel 2, so only the peak rule decides what passes.
    s.threshold = -10;
    s.intervalMs = 4;
    ActivationResult r;
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    // Peaks are searched over the frames and not just the steps: neither 9 nor 3 is among 0, 4, 8.
    EXPECT_EQ(r.peakFrames, (std::vector<std::int32_t>{9, 3, 9}));
    EXPECT_EQ(r.pixelMax, (std::vector<std::int32_t>{200, 200, 0}));
    // The minimum has no floor or ceiling at 0: a pixel that stays at 100 or above gives 100, and
    // -5 is kept.
    EXPECT_EQ(r.pixelMin, (std::vector<std::int32_t>{100, 100, -5}));
    // Pixel 0 only at the exempt first step L = 8; pixel 1 from 4 on; pixel 2 at L.
    EXPECT_EQ(r.activationFrames, (std::vector<std::int32_t>{8, 4, 8}));
    // At step 8 all three pixels pass, at step 4 only pixel 1 (peak 3), and at step 0 none.
    EXPECT_EQ(r.stepCounts, (std::vector<std::int32_t>{3, 1, 0}));
    // Inverse: the first step processed (S = 0) is the exempt one.
    s.inverse = true;
    // The result object is used again, so a run has to replace the earlier counts and frames, not
    // add to them.
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    EXPECT_EQ(r.activationFrames, (std::vector<std::int32_t>{0, 8, 0}));
    // Upward order: step 0 accepts all three as the exempt step, then pixel 1 alone passes at 4
    // and 8, which leaves 8 as its frame.
    EXPECT_EQ(r.stepCounts, (std::vector<std::int32_t>{3, 1, 1}));
}

TEST(ActivationMap, AreaMasksTimeButDoNotCount)
{
    Env env;
    auto d = actfix::Make(6, 5, 4, [](int, int, int) { return 100; });
    ActivationSettings s = Base();
    s.areaMode = kAreaRectangle;
    // Right and bottom are exclusive: (4 - 1) * (3 - 1) = 6 pixels.
    s.areaRect = {1, 1, 4, 3};  // 3 x 2 pixels
    ActivationResult r;
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    // Pixels outside the area still get their activation frame; the area limits only the step
    // counts.
    for (std::int32_t f : r.activationFrames)
        EXPECT_EQ(f, 0);
    EXPECT_EQ(r.stepCounts, (std::vector<std::int32_t>{6, 6, 6, 6}));
    int inside = 0;
    // The mask holds 1 for a pixel inside, so the sum is the size of the area.
    for (std::uint8_t m : r.areaMask)
        inside += m;
    EXPECT_EQ(inside, 6);
    // An all-zero rectangle and an empty polygon are the whole region.
    s.areaRect = {};
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    EXPECT_EQ(r.stepCounts[0], 30);
    // The polygon has no points yet, so the count must again be the full 6 * 5 = 30.
    s.areaMode = kAreaPolygon;
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    EXPECT_EQ(r.stepCounts[0], 30);
    // A triangle (closing copy included) with far-off vertices is cut to the region.
    s.polygon = {{0, 0}, {6, 0}, {0, 5}, {0, 0}};
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    const int triangle = r.stepCounts[0];
    // The triangle has an area of 6 * 5 / 2 = 15. The bounds leave room for how pixels on the
    // slanted edge are counted.
    EXPECT_GT(triangle, 10);
    EXPECT_LT(triangle, 20);
    // The slanted edge now passes far outside: at the corner (6, 5), 6 / 30000 + 5 / 25000 =
    // 0.0004, well below 1. All 30 pixels therefore lie inside.
    s.polygon = {{0, 0}, {30000, 0}, {0, 25000}, {0, 0}};
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    EXPECT_EQ(r.stepCounts[0], 30);
}

TEST(ActivationMap, PictureBytesAtZoomOneTwoThree)
{
    Env env;
    // Display columns (and rows) that map into the region, by the zoom
    // mapping: W = 4: Z 1 -> {1, 2}, Z 2 -> {1..5}; W = 3, Z 3 -> {2, 3, 4},
    // and column 8 (= 2 * (9 / 2)) lies outside the mapping altogether.
    struct Case {
        int W, Z;
        std::vector<int> mapped;
        // The value -1 matches no display coordinate, so the check for untouched pixels is off in
        // those cases.
        int untouched;  // display column never written, or -1
    };
    for (const Case& c : {Case{4, 1, {1, 2}, -1}, Case{4, 2, {1, 2, 3, 4, 5}, -1},
                          Case{3, 3, {2, 3, 4}, 8}}) {
        auto d = actfix::Make(c.W, c.W, 3, [](int, int, int) { return 100; });
        ActivationSettings s = Base();
        s.windowZoom = c.Z;
        // With the back image on, pixels that are written but not mapped become white, which sets
        // them apart from the never-written ones that stay 0.
        s.showBackImage = true;
        ActivationResult r;
        ASSERT_TRUE(ComputeActivationMap(*d, s, r));
        const int D = c.W * c.Z;
        ASSERT_EQ(r.picture.Width(), D);
        ASSERT_EQ(r.picture.Height(), D);
        // Rows are padded to a multiple of 4 bytes. Widths 4 and 8 need no padding (12 and 24
        // bytes); width 9 has 27 bytes and a stride of 28, so only the last case has a padding
        // byte to check.
        EXPECT_EQ(r.picture.Stride(), std::size_t((D * 3 + 3) / 4 * 4));
        // The start step, drawn last, has colour index N - 1: palette entry 0.
        const std::uint8_t* e0 = s.mapPalette.Entry(0);
        auto isMapped = [&](int v) {
            return std::find(c.mapped.begin(), c.mapped.end(), v) != c.mapped.end();
        };
        for (int y = 0; y < D; ++y)
            for (int x = 0; x < D; ++x) {
                // The address is worked out by hand from the bottom-up rows: display row y is
                // stored row D - 1 - y, at 3 bytes a pixel.
                const std::uint8_t* px = r.picture.Data() + std::size_t(D - 1 - y) * r.picture.Stride() + x * 3;
                std::vector<int> got{px[0], px[1], px[2]};
                std::vector<int> want;
                // This test must come first, since an untouched column or row stays 0 even where
                // the other coordinate is mapped.
                if (x == c.untouched || y == c.untouched)
                    want = {0, 0, 0};
                else if (isMapped(x) && isMapped(y))
                    want = {e0[0], e0[1], e0[2]};
                else
                    want = {255, 255, 255};
                EXPECT_EQ(got, want) << "Z " << c.Z << " at " << x << "," << y;
            }
        // Row padding stays 0.
        for (std::size_t b = std::size_t(D) * 3; b < r.picture.Stride(); ++b)
            EXPECT_EQ(r.picture.Data()[b], 0);
    }
}

TEST(ActivationMap, BackImageGreyAndOnePixelRegion)
{
    Env env;
    // Nothing passes: the mapped pixels show the background grey 20.
    auto d = actfix::Make(4, 4, 3, [](int, int, int) { return 0; });
    ActivationSettings s = Base();
    s.showBackImage = true;
    s.windowZoom = 2;
    ActivationResult r;
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    // Display (3, 3) is mapped for W = 4 at zoom 2, while (0, 0) below is not and stays white.
    EXPECT_EQ(r.picture.Pixel(3, r.picture.Height() - 1 - 3)[1], 20);
    EXPECT_EQ(r.picture.Pixel(0, r.picture.Height() - 1)[1], 255);

    // A region one pixel wide maps no display pixel, but is still computed.
    auto thin = actfix::Make(1, 4, 3, [](int, int, int) { return 100; });
    // The value 100 passes at each of the 3 steps, so the empty drawing comes from the mapping and
    // not from the threshold.
    ASSERT_TRUE(ComputeActivationMap(*thin, s, r));
    EXPECT_EQ(r.activationFrames, (std::vector<std::int32_t>(4, 0)));
    EXPECT_EQ(r.stepCounts, (std::vector<std::int32_t>(3, 4)));
    for (std::size_t i = 0; i < std::size_t(r.picture.Width()) * 3; ++i)
        EXPECT_EQ(r.picture.Row(0)[i], 255);
    // Without the back image the same unmapped row is black instead of white.
    s.showBackImage = false;
    ASSERT_TRUE(ComputeActivationMap(*thin, s, r));
    for (std::size_t i = 0; i < std::size_t(r.picture.Width()) * 3; ++i)
        EXPECT_EQ(r.picture.Row(0)[i], 0);
    for (std::uint8_t m : r.stepMask)
        EXPECT_EQ(m, 0);
}

// Filtering inside the computation must equal a box mean applied beforehand, and it must work on a
// copy: the frames and the undo state of the measurement stay as they were.
TEST(ActivationMap, FilterEqualsBoxMeanThenMapAndLeavesTheMeasurement)
{
    Env env;
    auto value = [](int k, int x, int y) { return ((k * 31 + x * 17 + y * 11) % 120) - 20; };
    auto raw = actfix::Make(7, 6, 6, value);
    auto pre = actfix::Make(7, 6, 6, value);
    // Filter `pre` by hand, region by region.
    const RmGeometry& g = pre->m_geometry;
    for (int k = 0; k < g.frameCount; ++k) {
        // The pointer skips k whole frames, then roiY rows and roiX columns. The cast comes before
        // the multiplication, so the offset is computed in the wide type.
        std::int16_t* roi = pre->m_frames + (std::ptrdiff_t(k) * g.height + g.roiY) * g.width + g.roiX;
        // Radius 1 is the 3 x 3 box of filter size 3 used below. Source and target are the same
        // region, and the stride stays the full frame width.
        SpatialBoxMean(roi, g.width, g.roiWidth, g.roiHeight, 1, roi, g.width);
    }
    raw->m_undoValid = 1;
    // The copy takes whole frames, margins around the region included, so a write outside the
    // region would show too.
    const std::vector<std::int16_t> before(raw->m_frames,
                                           raw->m_frames + std::size_t(g.width) * g.height * g.frameCount);
    for (int mode : {kActivationPeak, kActivationHalf, kActivationNone}) {
        ActivationSettings s = Base();
        s.thresholdMode = mode;
        s.threshold = 40;
        s.windowZoom = 2;
        s.contourLines = true;
        ActivationSettings f = s;
        f.filterSize = 3;
        ActivationResult a, b;
        // The same raw measurement serves all three modes; if a run filtered it in place, the next
        // mode would filter it twice and differ from the frames filtered once.
        ASSERT_TRUE(ComputeActivationMap(*raw, f, a));
        ASSERT_TRUE(ComputeActivationMap(*pre, s, b));
        EXPECT_EQ(a.activationFrames, b.activationFrames) << mode;
        EXPECT_EQ(a.stepCounts, b.stepCounts) << mode;
        EXPECT_EQ(a.picture, b.picture) << mode;
    }
    EXPECT_EQ(std::vector<std::int16_t>(raw->m_frames, raw->m_frames + before.size()), before);
    EXPECT_EQ(raw->m_undoValid, 1);
    EXPECT_TRUE(raw->m_undoFrames.empty());
}

// The last argument is the number of threads. Filter, zoom, contour lines and back image are all
// on, so their results are compared too, and equality is exact.
TEST(ActivationMap, ParallelEqualsSerial)
{
    Env env;
    auto d = actfix::Make(80, 60, 12, [](int k, int x, int y) { return (k * 7 + x * 5 + y * 3) % 64; });
    d->m_info.filterMode = 0;
    for (int mode : {kActivationPeak, kActivationHalf, kActivationNone}) {
        ActivationSettings s = Base();
        s.thresholdMode = mode;
        s.threshold = 20;
        s.windowZoom = 3;
        s.contourLines = true;
        s.showBackImage = true;
        s.filterSize = 5;
        ActivationResult one, many;
        ASSERT_TRUE(ComputeActivationMap(*d, s, one, 1));
        ASSERT_TRUE(ComputeActivationMap(*d, s, many, 4));
        EXPECT_EQ(one.activationFrames, many.activationFrames);
        EXPECT_EQ(one.stepCounts, many.stepCounts);
        EXPECT_EQ(one.picture, many.picture);
        EXPECT_EQ(one.stepMask, many.stepMask);
    }
}

TEST(ActivationMap, RefusalsAndIntervalMessages)
{
    Env env;
    auto d = actfix::Make(3, 3, 4, [](int, int, int) { return 100; });
    ActivationSettings s = Base();
    // An interval shorter than one sample is reported but not refused: the map is computed with
    // the smallest step, 1.
    s.intervalMs = 0.25f;
    ActivationResult r;
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    EXPECT_EQ(r.step, 1);
    ASSERT_EQ(env.messages.Messages().size(), 1u);
    EXPECT_EQ(env.messages.Messages()[0],
              "Error[DLG 0517]: [interval time]is necessary to be bigger than sampling time.");
    // Without clearing, the count of one message below would include the interval message.
    env.messages.Clear();

    // Averaging 0 makes the display level undefined: nothing is computed.
    d->m_geometry.averaging = 0;
    // The value 77 is a marker: a refused computation must leave the caller's result untouched.
    r.W = 77;
    EXPECT_FALSE(ComputeActivationMap(*d, s, r));
    EXPECT_EQ(r.W, 77);
    ASSERT_EQ(env.messages.Messages().size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(env.messages.Messages()[0].rfind("Error[DLG 0518]", 0), 0u);

    float v = 0;
    // Leading blanks and a unit after the number are accepted; text without a leading number is
    // refused.
    EXPECT_TRUE(ParseActivationInterval(" 12.5ms", v));
    EXPECT_FLOAT_EQ(v, 12.5f);
    EXPECT_FALSE(ParseActivationInterval("abc", v));
    EXPECT_FALSE(ParseActivationInterval("", v));
    // The picture zoom is the product of both factors, 4 * 4 = 16, but -2 acts as 1 and leaves 3.
    EXPECT_EQ(ActivationPictureZoom(-2, 3), 3);
    EXPECT_EQ(ActivationPictureZoom(4, 4), 16);
}

}  // namespace
