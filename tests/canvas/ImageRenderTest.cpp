// The directional smoothing, the rotated samplers and the renderer's rules
// on small hand-made cases (the oracle test compares whole pictures).
#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "canvas/ImageRender.h"
#include "canvas/ImageRenderPath.h"
#include "kernels/EveryCpuLevel.h"
#include "kernels/SampleBilinearRotated.h"
#include "kernels/SmoothDirectional3x3.h"
#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace imagerendertest {

namespace {

RmGeometry Geometry(int w, int h, int roiX = 0, int roiY = 0, int roiW = -1, int roiH = -1)
{
    RmGeometry g;
    g.width = std::int16_t(w);
    g.height = std::int16_t(h);
    g.roiX = std::int16_t(roiX);
    g.roiY = std::int16_t(roiY);
    g.roiWidth = std::int16_t(roiW < 0 ? w : roiW);
    g.roiHeight = std::int16_t(roiH < 0 ? h : roiH);
    g.frameCount = 1;
    g.valueScale = 1;
    g.averaging = 1.0f;
    g.samplingTime = 1.0f;
    return g;
}

RmInfoBlock Block()
{
    RmInfoBlock b;
    b.displayBase = 128;
    b.imageGain = 50;
    b.threshold = 20;
    b.pseudoColor = 1;
    b.filterMode = 2;
    b.monitorGain = 50;
    b.zoom = 1;
    b.mergeParams.zoomX = b.mergeParams.zoomY = b.mergeParams.gain = 1.0;
    return b;
}

// Entry i is blue i, green 255 - i, red 7.
ColorTable Table()
{
    ColorTable t;
    for (int i = 0; i < 256; ++i) t.SetRgb(i, 7, std::uint8_t(255 - i), std::uint8_t(i));
    return t;
}

// The input of a plain render of `frame` over `background` (the block and
// table are read at each render, so later changes to them take effect).
ImageRenderInput PlainInput(const std::int16_t* frame, const std::int16_t* background,
                            const RmGeometry& g, const RmInfoBlock& b, const ColorTable& t)
{
    ImageRenderInput in;
    in.self = {frame, background, &g, nullptr};
    in.block = &b;
    in.table = &t;
    return in;
}

// The model of the colouring rules (display base 128): the pixel bytes of
// level L over the background grey G, counting a coloured pixel into
// `colored` and, in colour, its clamped level into `hist`.
std::array<int, 3> WantPixel(int L, int G, int threshold, bool elimNeg, bool colour, bool blend,
                             bool unsignedDisp, const ColorTable& table, int& colored,
                             std::array<std::int32_t, 256>& hist)
{
    std::array<int, 3> want = {G, G, G};
    if (!(L >= 128 + threshold || (!elimNeg && L <= 128 - threshold)))
        return want;
    ++colored;
    const int Lc = std::clamp(L, 0, 255);
    if (colour) {
        ++hist[std::size_t(Lc)];
        const std::uint8_t* e = table.Entry(Lc);
        for (int ch = 0; ch < 3; ++ch) want[std::size_t(ch)] = blend ? (e[ch] + G) / 2 : e[ch];
    } else {
        want[0] = want[1] = want[2] = unsignedDisp ? Lc : 255 - Lc;
    }
    return want;
}

}  // namespace

TEST(SmoothDirectional3x3, Cases)
{
    struct Case {
        const char* name;
        int n[3][3];
        int expect;
    };
    const Case cases[] = {
        // Horizontal sum 300 differs from 3a by 0 and wins.
        {"horizontal line", {{0, 0, 0}, {100, 100, 100}, {0, 0, 0}}, 100},
        {"all sums equal: index 0", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, 5},
        // Diagonal 303 (+3) and horizontal 297 (-3) tie: the first wins.
        {"tie takes the first", {{101, 3000, 5000}, {99, 100, 98}, {3000, 3000, 102}}, 101},
        // Every squared difference 1,000,000 or more: the diagonal sum 0.
        {"nothing close: diagonal",
         {{1500, 2000, 2000}, {2000, 0, 2000}, {2000, 2000, 2100}},
         1200},
        // A difference of exactly 1000 is not below the limit.
        {"exactly 1000 is too far", {{5000, 9000, 9000}, {400, 0, 600}, {9000, 9000, 5000}}, 3333},
        {"999 is close enough", {{5000, 9000, 9000}, {400, 0, 599}, {9000, 9000, 5000}}, 333},
        // -14 / 3 truncates toward zero.
        {"negative sums truncate", {{900, 900, 900}, {-5, -5, -4}, {900, 900, 900}}, -4},
        // Sums far beyond 32-bit squares never win by wrapping.
        {"extremes",
         {{-32768, -32768, -32768}, {-32768, 32767, -32768}, {-32768, -32768, -32768}},
         -10923},
        {"down and right", {{900, 900, 900}, {900, 50, 52}, {900, 49, 900}}, 50},
    };
    for (const Case& c : cases) EXPECT_EQ(SmoothDirectional3x3(c.n), c.expect) << c.name;
}

TEST(SampleBilinearRotated, IdentityCentreAndBorder)
{
    const RmGeometry g = Geometry(9, 8, 1, 1, 7, 6);
    std::vector<std::int16_t> frame(9 * 8);
    for (int i = 0; i < 9 * 8; ++i) frame[std::size_t(i)] = std::int16_t(i * 37 - 900);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) {
            bool valid = true;
            const int v = SampleBilinearRotated(frame.data(), 0, 0, 0, x, y, g, valid);
            const bool border = x == 0 || y == 0 || x == 6 || y == 5;
            EXPECT_EQ(valid, !border) << x << "," << y;
            EXPECT_EQ(v, border ? 0 : frame[std::size_t((1 + y) * 9 + 1 + x)]) << x << "," << y;
        }
    // The centre pixel (hw, hh): u = v = 0, ix = iy = -1, fractions 1.0.
    bool valid = false;
    EXPECT_EQ(SampleBilinearRotated(frame.data(), 0, 0, 0, 3, 3, g, valid), frame[4 * 9 + 4]);
    EXPECT_TRUE(valid);
    // A shift of one pixel reads the neighbour; the scaled form with scale 1
    // gives the same.
    EXPECT_EQ(SampleBilinearRotated(frame.data(), -1.0, 0, 0, 2, 2, g, valid), frame[3 * 9 + 4]);
    EXPECT_EQ(SampleBilinearRotatedScaled(frame.data(), -1.0, 0, 0, 1, 1, 2, 2, g, valid),
              frame[3 * 9 + 4]);
    // Scale 0 or a place far away: no sample.
    EXPECT_EQ(SampleBilinearRotatedScaled(frame.data(), 0, 0, 0, 0.0, 1.0, 2, 2, g, valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(SampleBilinearRotated(frame.data(), 1e12, 0, 0, 2, 2, g, valid), 0);
    EXPECT_FALSE(valid);
}

TEST(ImageRender, SmoothingOnlyOffTheBorderAndNotInFilterModeOne)
{
    // ROI 3 x 3: only the centre is smoothed.
    const RmGeometry g = Geometry(3, 3);
    std::vector<std::int16_t> frame = {0, 0, 0, -64, -48, -64, 0, 0, 0};
    std::vector<std::int16_t> bg(9, 0);
    RmInfoBlock b = Block();
    b.threshold = 1;
    const ColorTable t = Table();
    ImageRenderInput in = PlainInput(frame.data(), bg.data(), g, b, t);
    ImageRenderWork work;
    auto level = [&](int filterMode, int x, int yTop) {
        b.filterMode = std::int16_t(filterMode);
        DibBuffer out;
        ImageRenderStats st;
        EXPECT_TRUE(RenderImage(in, out, st, work));
        return int(out.Pixel(x, 2 - yTop)[0]);  // blue byte = level
    };
    // Centre: horizontal -176 / 3 = -58 -> level trunc(58 x 50 / 32 + 128) = 218.
    EXPECT_EQ(level(3, 1, 1), 218);
    EXPECT_EQ(level(1, 1, 1), 203);  // -48 unsmoothed
    EXPECT_EQ(level(3, 0, 1), 228);  // border pixel keeps -64
}

TEST(ImageRender, PlainCountsAndHistogram)
{
    const RmGeometry g = Geometry(10, 10);
    std::vector<std::int16_t> frame(100, 0), bg(100, 1280);
    for (int i : {3, 14, 25, 50, 61, 77, 98}) frame[std::size_t(i)] = -64;
    RmInfoBlock b = Block();
    b.filterMode = 1;
    const ColorTable t = Table();
    ImageRenderInput in = PlainInput(frame.data(), bg.data(), g, b, t);
    DibBuffer out;
    ImageRenderStats st;
    ImageRenderWork work;
    ASSERT_TRUE(RenderImage(in, out, st, work));
    EXPECT_EQ(st.pixelCountText, "(7/100)");
    EXPECT_EQ(st.colored, 7);
    EXPECT_EQ(st.histogram[228], 7);
    // Uncoloured pixels show the background grey trunc(trunc(1280 x 50 / 64) / 10) = 100.
    EXPECT_EQ(out.Pixel(0, 0)[0], 100);
    EXPECT_EQ(out.Pixel(0, 0)[2], 100);
    // Pixel 3 (top row, x 3) lies in bitmap row 9.
    EXPECT_EQ(out.Pixel(3, 9)[0], 228);
    EXPECT_EQ(out.Pixel(3, 9)[1], 255 - 228);
    // Grey mode does not count into the histogram.
    b.pseudoColor = 0;
    ImageRenderStats grey;
    RenderImage(in, out, grey, work);
    EXPECT_EQ(grey.colored, 7);
    EXPECT_EQ(grey.histogram[228], 0);
    EXPECT_EQ(out.Pixel(3, 9)[0], 255 - 228);
}

TEST(ImageRender, ACopiedWorkKeepsItsOwnTables)
{
    // A work copied after a rendering (as each export thread gets one) and
    // then used under other settings leaves the first work's tables alone.
    const RmGeometry g = Geometry(10, 10);
    std::vector<std::int16_t> frame(100, -64), bg(100, 1280);
    RmInfoBlock b = Block();
    b.filterMode = 1;
    const ColorTable t = Table();
    ImageRenderInput in = PlainInput(frame.data(), bg.data(), g, b, t);
    DibBuffer first, again;
    ImageRenderStats st;
    ImageRenderWork work;
    auto bytes = [](const DibBuffer& d) { return std::vector<std::uint8_t>(d.Data(), d.Data() + d.SizeBytes()); };
    ASSERT_TRUE(RenderImage(in, first, st, work));
    ImageRenderWork copy(work);
    RmInfoBlock other = b;
    other.imageGain = 20;
    other.monitorGain = 90;
    ImageRenderInput changed = in;
    changed.block = &other;
    DibBuffer viaCopy, fresh;
    ASSERT_TRUE(RenderImage(changed, viaCopy, st, copy));
    ImageRenderWork freshWork;
    ASSERT_TRUE(RenderImage(changed, fresh, st, freshWork));
    EXPECT_EQ(bytes(viaCopy), bytes(fresh));
    EXPECT_NE(bytes(viaCopy), bytes(first));
    ASSERT_TRUE(RenderImage(in, again, st, work));
    EXPECT_EQ(bytes(again), bytes(first));
    copy = work;  // assigned back: the first settings again
    ASSERT_TRUE(RenderImage(in, again, st, copy));
    EXPECT_EQ(bytes(again), bytes(first));
}

TEST(ImageRender, RefusesMissingOrBadInput)
{
    RmGeometry g = Geometry(4, 4, 2, 2, 3, 3);  // ROI beyond the frame
    std::vector<std::int16_t> frame(16, 0);
    RmInfoBlock b = Block();
    const ColorTable t = Table();
    ImageRenderInput in = PlainInput(frame.data(), frame.data(), g, b, t);
    DibBuffer out;
    ImageRenderStats st;
    ImageRenderWork work;
    EXPECT_FALSE(RenderImage(in, out, st, work));
    g = Geometry(4, 4);
    in.mode = ImageRenderMode::Overlay;  // no partner
    EXPECT_FALSE(RenderImage(in, out, st, work));
    in.mode = ImageRenderMode::Plain;
    g.valueScale = 0;  // no division by zero
    g.averaging = 0.0f;
    EXPECT_TRUE(RenderImage(in, out, st, work));
}

TEST(ImageRender, InterpolatedSizes)
{
    struct Case {
        int roiW, roiH, zoom, outW, outH;
    };
    const Case cases[] = {{102, 80, -2, 48, 40},
                          {102, 80, -4, 24, 20},
                          {10, 9, 3, 30, 27},
                          {10, 9, 1, 10, 9},
                          {7, 5, 0, 7, 5}};  // a zoom of 0 counts as 1
    for (const Case& c : cases) {
        int w = -1, h = -1;
        InterpolatedSize(c.roiW, c.roiH, c.zoom, w, h);
        EXPECT_EQ(w, c.outW) << c.zoom;
        EXPECT_EQ(h, c.outH) << c.zoom;
    }
}

TEST(ImageRender, ResamplePictureKeepsAnExactSizeAndIsUpright)
{
    DibBuffer pic(4, 4);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = pic.Pixel(x, row);
            p[0] = std::uint8_t(10 * x);
            p[1] = std::uint8_t(10 * row);
            p[2] = 1;
        }
    DibBuffer out;
    ResamplePicture(pic, 4, 4, out);
    EXPECT_EQ(out, pic);  // same size: every pixel itself
    ResamplePicture(pic, 8, 8, out);
    // Output row 0 samples source row 0 (bottom), output row 7 the top.
    EXPECT_EQ(out.Pixel(0, 0)[1], 0);
    EXPECT_EQ(out.Pixel(0, 7)[1], 30);
    EXPECT_EQ(out.Pixel(3, 2)[0], 15);  // halfway between columns 1 and 2
}

TEST(SmoothDirectional3x3, RowFormGivesTheSameValues)
{
    // The division by 3 of the row form is exact over every possible sum.
    for (int x = -3 * 32768; x <= 3 * 32767; ++x) ASSERT_EQ(DivideBy3(x), x / 3) << x;
    // Rows of random and extreme values, compared with the single function.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        const int r = int(seed >> 16) % 7;
        if (r == 0)
            return std::int16_t(32767);
        if (r == 1)
            return std::int16_t(-32768);
        return std::int16_t(int(seed >> 8) % 2001 - 1000);
    };
    const int n = 301;
    std::vector<std::int16_t> rows(std::size_t(3 * n));
    std::vector<std::int32_t> out(static_cast<std::size_t>(n), 0);
    for (int round = 0; round < 50; ++round) {
        for (auto& v : rows) v = next();
        const std::int16_t* up = rows.data();
        const std::int16_t* mid = up + n;
        const std::int16_t* down = mid + n;
        SmoothDirectional3x3Row(up, mid, down, n, out.data());
        EXPECT_EQ(out[0], mid[0]);
        EXPECT_EQ(out[std::size_t(n - 1)], mid[n - 1]);
        for (int k = 1; k < n - 1; ++k)
            ASSERT_EQ(out[std::size_t(k)], SmoothDirectional3x3At(up, mid, down, k)) << k;
    }
}

// The tests below run at every processor level the processor has, with
// that level's forms of the smoothing, the pixel rows and the stretch.
class ImageRenderForms : public EveryCpuLevel {};
QV_EVERY_CPU_LEVEL(ImageRenderForms);

TEST_P(ImageRenderForms, PlainPixelsFollowTheRulesOverTheWholeValueRangeUnderChangingSettings)
{
    // Two ROI rows (no pixel is smoothed), values sweeping the whole 16-bit
    // range, backgrounds spread over it too. One work object serves every
    // setting in turn, each rendered twice, so settings kept from an earlier
    // rendering would show as wrong pixels.
    const int W = 8192;
    const RmGeometry g = Geometry(W, 2);
    std::vector<std::int16_t> frame(std::size_t(2 * W)), bg(std::size_t(2 * W));
    std::uint32_t seed = 99;
    for (int i = 0; i < 2 * W; ++i) {
        frame[std::size_t(i)] = std::int16_t(-32768 + 8 * (i % W) + (i / W) * 3);
        seed = seed * 1664525u + 1013904223u;
        bg[std::size_t(i)] = std::int16_t(seed >> 16);
    }
    bg[0] = -32768;
    bg[1] = 32767;
    struct Case {
        int colour, filterMode, elimNeg, unsignedDisp, inverse, offset, threshold, monitorOffset;
        bool changeTable;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 0, 0, 20, 0, false},     {1, 1, 0, 0, 0, 0, 20, 0, true},
        {1, 2, 0, 0, 0, 0, 20, 0, false},     {1, 3, 1, 0, 1, 300, 5, -4000, false},
        {0, 1, 0, 0, 0, 0, 20, 0, false},     {0, 1, 0, 1, 1, -700, 60, 2500, false},
        {0, 2, 1, 1, 0, 0, 0, 0, false},      {1, 2, 1, 0, 1, 1000, 200, 100, true},
    };
    ColorTable table = Table();
    ImageRenderWork work;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << " filter " << c.filterMode
                                        << " offset " << c.offset << " threshold " << c.threshold);
        if (c.changeTable)
            for (int i = 0; i < 256; ++i) table.SetRgb(i, std::uint8_t(i / 2), 9, std::uint8_t(255 - i));
        RmInfoBlock b = Block();
        b.pseudoColor = std::uint8_t(c.colour);
        b.filterMode = std::int16_t(c.filterMode);
        b.eliminateNeg = std::uint8_t(c.elimNeg);
        b.unsignedDisplay = std::int16_t(c.unsignedDisp);
        b.inverse = std::uint8_t(c.inverse);
        b.imageOffset = c.offset;
        b.threshold = c.threshold;
        b.monitorOffset = c.monitorOffset;
        ImageRenderInput in = PlainInput(frame.data(), bg.data(), g, b, table);
        const int gain = c.inverse ? b.imageGain : -b.imageGain;
        for (int pass = 0; pass < 2; ++pass) {
            DibBuffer out;
            ImageRenderStats st;
            ASSERT_TRUE(RenderImage(in, out, st, work));
            int colored = 0;
            std::array<std::int32_t, 256> hist{};
            for (int i = 0; i < 2 * W; ++i) {
                const int S = frame[std::size_t(i)], B = bg[std::size_t(i)];
                // Exact in double: |(S + offset) x gain| stays below 2^24.
                const int L = int(double((S + c.offset) * gain) / 32.0 + 128.0);
                const int G = std::clamp(int(double((B + c.monitorOffset) * b.monitorGain) / 640.0), 0, 255);
                const std::array<int, 3> want = WantPixel(L, G, c.threshold, c.elimNeg, c.colour, c.filterMode == 2,
                                                          c.unsignedDisp, table, colored, hist);
                const std::uint8_t* px = out.Pixel(i % W, 1 - i / W);
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(px[ch], want[std::size_t(ch)]) << "pixel " << i << " value " << S << " background " << B;
            }
            EXPECT_EQ(st.colored, colored);
            EXPECT_EQ(st.histogram, hist);
        }
    }
}

TEST_P(ImageRenderForms, SmoothedFrameMatchesTheSingleNeighbourhoodRule)
{
    // Level = 128 - value in unsigned grey display, so the blue byte shows
    // the smoothed value of every inner pixel of a random frame, whichever
    // processor-specific form of the row smoothing runs.
    const int W = 67, H = 9;
    const RmGeometry g = Geometry(W, H);
    std::vector<std::int16_t> frame(std::size_t(W * H)), bg(frame.size(), 0);
    std::uint32_t seed = 7;
    for (auto& v : frame) {
        seed = seed * 1664525u + 1013904223u;
        v = std::int16_t(int(seed >> 16) % 201 - 100);
    }
    RmInfoBlock b = Block();
    b.pseudoColor = 0;
    b.unsignedDisplay = 1;
    b.imageGain = 32;
    b.threshold = 0;
    b.filterMode = 3;
    const ColorTable t = Table();
    ImageRenderInput in = PlainInput(frame.data(), bg.data(), g, b, t);
    DibBuffer out;
    ImageRenderStats st;
    ImageRenderWork work;
    ASSERT_TRUE(RenderImage(in, out, st, work));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::int16_t* mid = frame.data() + y * W;
            const bool inner = x > 0 && x < W - 1 && y > 0 && y < H - 1;
            const int S = inner ? SmoothDirectional3x3At(mid - W, mid, mid + W, x) : mid[x];
            ASSERT_EQ(out.Pixel(x, H - 1 - y)[0], 128 - S) << x << "," << y;
        }
}

TEST_P(ImageRenderForms, SmoothedInt16ExtremesFollowTheScalarRule)
{
    // Frames whose values reach the ends of the 16-bit range (and the values
    // just beyond what the 16-bit row form takes): every smoothed pixel must
    // be the single-neighbourhood rule's value, whichever row form runs. With
    // averaging 1/32 a level is 128 - (S + offset / 32) exactly, so one
    // render per expected value s, with the offset that puts s at level 128,
    // shows every pixel within 127 of s exactly.
    struct Case {
        const char* name;
        int (*value)(int x, int y, std::uint32_t r);
    };
    const Case cases[] = {
        {"all 32767", [](int, int, std::uint32_t) { return 32767; }},
        {"all -32768", [](int, int, std::uint32_t) { return -32768; }},
        {"32767 and -32768 alternating", [](int x, int y, std::uint32_t) { return (x + y) % 2 ? 32767 : -32768; }},
        {"24576 and above in small values",
         [](int x, int y, std::uint32_t r) { return x == 17 || y == 2 ? 24576 + int(r % 8192) : int(r % 200) - 100; }},
        {"27482 and 30000 beside the 16-bit form's ends",
         [](int x, int, std::uint32_t r) {
             const int v[] = {27482, 30000, 8191, 8192, -8192, -8193, 0, int(r % 100)};
             return v[x % 8];
         }},
        {"whole range", [](int, int, std::uint32_t r) { return int(r % 65536) - 32768; }},
        {"near ties at the top", [](int, int, std::uint32_t r) { return 32767 - int(r % 4) * 333; }},
    };
    const int W = 40, H = 5;
    const RmGeometry g = [] {
        RmGeometry geo = Geometry(W, H);
        geo.averaging = 1.0f / 32.0f;
        return geo;
    }();
    const ColorTable t = Table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> frame(std::size_t(W * H)), bg(frame.size(), 0);
        std::uint32_t seed = 99;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                seed = seed * 1664525u + 1013904223u;
                frame[std::size_t(y * W + x)] = std::int16_t(c.value(x, y, seed >> 8));
            }
        std::vector<int> want(frame.size());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::int16_t* mid = frame.data() + y * W;
                const bool inner = x > 0 && x < W - 1 && y > 0 && y < H - 1;
                want[std::size_t(y * W + x)] = inner ? SmoothDirectional3x3At(mid - W, mid, mid + W, x) : mid[x];
            }
        std::vector<int> levels = want;
        std::sort(levels.begin(), levels.end());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        for (const int s : levels) {
            RmInfoBlock b = Block();
            b.pseudoColor = 0;
            b.unsignedDisplay = 1;
            b.imageGain = 1;
            b.threshold = 0;
            b.filterMode = 3;
            b.imageOffset = -32 * s;
            ImageRenderInput in = PlainInput(frame.data(), bg.data(), g, b, t);
            DibBuffer out;
            ImageRenderStats st;
            ImageRenderWork work;
            ASSERT_TRUE(RenderImage(in, out, st, work));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ(out.Pixel(x, H - 1 - y)[0], std::clamp(128 - (want[std::size_t(y * W + x)] - s), 0, 255))
                        << "pixel " << x << "," << y << ", level of " << s;
        }
    }
}

TEST_P(ImageRenderForms, PlainRowsOfEveryWidthFollowTheRules)
{
    // Rows from 1 to 40 pixels (the pixels packed four at a time and one by
    // one, the 16-bit smoothing's pieces overlapping or declined for short
    // rows), values small enough for the 16-bit smoothing or too large for
    // it, under each colouring rule, over the measurement's own background
    // and another measurement's. Each case renders twice with one work, the
    // background changed in place in between: the greys kept from the first
    // rendering must follow the change.
    struct Case {
        const char* name;
        int colour, filterMode, elimNeg, unsignedDisp, spread;
        bool otherBackground;
    };
    const Case cases[] = {
        {"blend, smoothed", 1, 2, 0, 0, 400, false},
        {"blend, large values", 1, 2, 0, 0, 20000, false},
        {"colour, no filter", 1, 1, 0, 0, 400, false},
        {"colour, filter, upper side only", 1, 3, 1, 0, 400, false},
        {"grey signed", 0, 2, 0, 0, 400, false},
        {"grey unsigned, large values", 0, 3, 0, 1, 9000, false},
        {"blend, other background", 1, 2, 0, 0, 400, true},
        {"colour, other background, no filter", 1, 1, 1, 0, 400, true},
    };
    const ColorTable table = Table();
    for (const Case& c : cases)
        for (int W : {1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19, 33, 40}) {
            SCOPED_TRACE(testing::Message() << c.name << ", width " << W);
            const int H = 4;
            const RmGeometry g = Geometry(W, H);
            std::vector<std::int16_t> frame(std::size_t(W * H)), bg(frame.size()), bg2(frame.size());
            std::uint32_t seed = std::uint32_t(W * 31 + c.spread);
            auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
            for (std::size_t i = 0; i < frame.size(); ++i) {
                frame[i] = std::int16_t(int(next() % std::uint32_t(2 * c.spread + 1)) - c.spread);
                bg[i] = std::int16_t(next() % 6000);
                bg2[i] = std::int16_t(next() % 6000);
            }
            RmInfoBlock b = Block();
            b.pseudoColor = std::uint8_t(c.colour);
            b.filterMode = std::int16_t(c.filterMode);
            b.eliminateNeg = std::uint8_t(c.elimNeg);
            b.unsignedDisplay = std::int16_t(c.unsignedDisp);
            b.imageGain = c.spread > 1000 ? 1 : 50;
            ImageRenderInput in = PlainInput(frame.data(), bg.data(), g, b, table);
            if (c.otherBackground) {
                in.mode = ImageRenderMode::OtherBackground;
                in.other = {nullptr, bg2.data(), &g, nullptr};
            }
            ImageRenderWork work;
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1)  // one background row changed in place
                    for (int x = 0; x < W; ++x) (c.otherBackground ? bg2 : bg)[std::size_t(W + x)] += 700;
                const std::vector<std::int16_t>& shown = c.otherBackground ? bg2 : bg;
                DibBuffer out;
                ImageRenderStats st;
                ASSERT_TRUE(RenderImage(in, out, st, work));
                int colored = 0;
                std::array<std::int32_t, 256> hist{};
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const std::int16_t* mid = frame.data() + y * W;
                        const bool inner = c.filterMode != 1 && x > 0 && x < W - 1 && y > 0 && y < H - 1;
                        const int S = inner ? SmoothDirectional3x3At(mid - W, mid, mid + W, x) : mid[x];
                        const int B = shown[std::size_t(y * W + x)];
                        const int L = int(double(S * -b.imageGain) / 32.0 + 128.0);
                        const int G = std::clamp(int(double(B * b.monitorGain) / 640.0), 0, 255);
                        const std::array<int, 3> want = WantPixel(L, G, b.threshold, c.elimNeg, c.colour,
                                                                  c.filterMode == 2, c.unsignedDisp, table,
                                                                  colored, hist);
                        const std::uint8_t* px = out.Pixel(x, H - 1 - y);
                        for (int ch = 0; ch < 3; ++ch)
                            ASSERT_EQ(px[ch], want[std::size_t(ch)]) << "pass " << pass << " pixel " << x << "," << y;
                    }
                EXPECT_EQ(st.colored, colored);
                EXPECT_EQ(st.histogram, hist);
            }
        }
}

TEST_P(ImageRenderForms, PermuteRowsGiveThePixelsOfTheTableRows)
{
    // Each case renders one frame with the permute rows allowed and with the
    // look-up table alone (separate works), and the two bitmaps, their
    // stretches to the zoom and the counts must be the same. Widths around
    // the 64-pixel pieces (the rest of a row goes to the table rows), ROIs at
    // the frame's edges and inside it, values at both ends of the 16-bit
    // range, levels beyond both ends of the colour table, a divisor that is
    // no power of two, a product that wraps, thresholds past the int range.
    struct Case {
        const char* name;
        int W, H, roiX, roiY, roiW, roiH;
        int colour, filterMode, elimNeg, unsignedDisp, inverse, gain, offset, threshold, base;
        float averaging;
        int valueScale, spread, zoom;
        bool otherBackground;
    };
    // clang-format off
    const Case cases[] = {
        {"blend, width 65", 65, 6, 0, 0, -1, -1, 1, 2, 0, 0, 0, 50, 0, 20, 128, 1.0f, 1, 400, 2, false},
        {"colour, width 64 inside a wider frame", 70, 5, 3, 1, 64, 3, 1, 1, 0, 0, 1, 50, 0, 20, 128, 1.0f, 1, 400, 1, false},
        {"blend, width 129 at the right and bottom edges", 140, 7, 11, 2, 129, 5, 1, 2, 0, 0, 0, 50, 0, 20, 128, 1.0f, 1, 400, 3, false},
        {"colour, width 63 (table rows only)", 63, 4, 0, 0, -1, -1, 1, 2, 0, 0, 0, 50, 0, 20, 128, 1.0f, 1, 400, 2, false},
        {"levels past both ends of the table", 191, 5, 0, 0, -1, -1, 1, 3, 0, 0, 0, 3000, 0, 1, 128, 1.0f, 1, 32768, 2, false},
        {"grey signed, whole range", 257, 4, 0, 0, -1, -1, 0, 1, 0, 0, 1, 7, 0, 30, 128, 1.0f, 1, 32768, 1, false},
        {"grey unsigned, upper side only", 127, 5, 0, 0, -1, -1, 0, 2, 1, 1, 0, 90, -300, 10, 100, 1.0f, 1, 2000, 3, false},
        {"divisor no power of two", 193, 5, 0, 0, -1, -1, 1, 2, 0, 0, 0, 37, 11, 3, 128, 0.7f, 3, 5000, 2, false},
        {"product wraps", 128, 4, 0, 0, -1, -1, 1, 1, 0, 0, 1, 2000000, 30000, 40, 128, 1.0f, 1, 32768, 1, false},
        // A divisor below 1: levels beyond the int range (INT_MIN, as the
        // processor's conversion gives) and bounds past it on either side.
        {"threshold past the int range", 130, 4, 0, 0, -1, -1, 1, 2, 0, 0, 0, 2000000, 0, 2147483647, 10, 0.01f, 1, 32768, 2, false},
        {"lower bound below the int range", 130, 4, 0, 0, -1, -1, 1, 1, 0, 0, 1, 2000000, 0, 5, -2147483647 - 1, 0.01f, 1, 32768, 1, false},
        {"negative threshold, base at the int's end", 130, 4, 0, 0, -1, -1, 1, 2, 0, 0, 0, 50, 0, -5, -2147483647 - 1, 1.0f, 1, 32768, 2, false},
        // Bounds at the clamped level's ends (asked of the clamped byte) and
        // just past them (asked of the level).
        {"bounds 255 and 1", 150, 4, 0, 0, -1, -1, 1, 2, 0, 0, 0, 50, 0, 127, 128, 1.0f, 1, 2000, 2, false},
        {"bounds 256 and 0", 150, 4, 0, 0, -1, -1, 1, 2, 0, 0, 0, 50, 0, 128, 128, 1.0f, 1, 2000, 2, false},
        {"bound 0, upper side only", 150, 4, 0, 0, -1, -1, 1, 1, 1, 0, 1, 50, 0, 0, 0, 1.0f, 1, 2000, 1, false},
        {"bounds 1 and 255", 150, 4, 0, 0, -1, -1, 1, 2, 0, 0, 0, 50, 0, -127, 128, 1.0f, 1, 2000, 3, false},
        {"blend, other background", 200, 5, 0, 0, -1, -1, 1, 2, 0, 0, 0, 50, 0, 20, 128, 1.0f, 1, 400, 2, true},
    };
    // clang-format on
    struct AllowAgain {
        ~AllowAgain() { imagerender::AllowPermuteRows(true); }
    } allowAgain;
    // Extreme colours at both ends: black at level 0, white at 255.
    ColorTable table = Table();
    table.SetRgb(0, 0, 0, 0);
    table.SetRgb(255, 255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RmGeometry g = Geometry(c.W, c.H, c.roiX, c.roiY, c.roiW, c.roiH);
        RmGeometry geo = g;
        geo.averaging = c.averaging;
        geo.valueScale = std::int16_t(c.valueScale);
        std::vector<std::int16_t> frame(std::size_t(c.W * c.H)), bg(frame.size()), bg2(frame.size());
        std::uint32_t seed = std::uint32_t(c.W * 7 + c.spread);
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = std::int16_t(std::clamp(int(next() % std::uint32_t(2 * c.spread + 1)) - c.spread,
                                               -32768, 32767));
            bg[i] = std::int16_t(next());
            bg2[i] = std::int16_t(next() % 6000);
        }
        frame[0] = -32768;
        frame[frame.size() - 1] = 32767;
        RmInfoBlock b = Block();
        b.pseudoColor = std::uint8_t(c.colour);
        b.filterMode = std::int16_t(c.filterMode);
        b.eliminateNeg = std::uint8_t(c.elimNeg);
        b.unsignedDisplay = std::int16_t(c.unsignedDisp);
        b.inverse = std::uint8_t(c.inverse);
        b.imageGain = c.gain;
        b.imageOffset = c.offset;
        b.threshold = c.threshold;
        b.displayBase = c.base;
        b.zoom = c.zoom;
        ImageRenderInput in = PlainInput(frame.data(), bg.data(), geo, b, table);
        if (c.otherBackground) {
            in.mode = ImageRenderMode::OtherBackground;
            in.other = {nullptr, bg2.data(), &geo, nullptr};
        }
        DibBuffer out[2];
        ImageRenderStats st[2];
        ImageRenderWork work[2];
        const std::int64_t before = imagerender::PermutedPixels();
        for (int form = 0; form < 2; ++form) {
            imagerender::AllowPermuteRows(form == 0);
            ASSERT_TRUE(RenderImage(in, out[form], st[form], work[form]));
            CountKeptLevels(work[form], st[form]);
        }
        // Where the processor has them, the permute rows made every whole
        // 64-pixel piece of every row.
        const int roiW = geo.roiWidth, roiH = geo.roiHeight;
        EXPECT_EQ(imagerender::PermutedPixels() - before,
                  imagerender::PermuteRowsAvailable() ? std::int64_t(roiW / 64 * 64) * roiH : 0);
        ASSERT_EQ(out[0].Width(), roiW);
        EXPECT_TRUE(out[0] == out[1]);
        for (int row = 0; row < out[0].Height(); ++row)
            for (int x = 0; x < out[0].Width(); ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(out[0].Pixel(x, row)[ch], out[1].Pixel(x, row)[ch]) << x << "," << row;
        EXPECT_TRUE(out[0].StretchNearest(c.zoom * roiW, c.zoom * roiH) ==
                    out[1].StretchNearest(c.zoom * roiW, c.zoom * roiH));
        // The same bytes as the baseline processor's forms make.
        {
            DibBuffer base;
            ImageRenderStats baseStats;
            ImageRenderWork baseWork;
            const kernels::CpuLevel level = kernels::UseCpuLevel(kernels::CpuLevel::Baseline);
            const bool rendered = RenderImage(in, base, baseStats, baseWork);
            const DibBuffer baseShown = base.StretchNearest(c.zoom * roiW, c.zoom * roiH);
            kernels::UseCpuLevel(level);
            ASSERT_TRUE(rendered);
            EXPECT_TRUE(base == out[0]);
            EXPECT_TRUE(baseShown == out[0].StretchNearest(c.zoom * roiW, c.zoom * roiH));
        }
        EXPECT_EQ(st[0].histogram, st[1].histogram);
        EXPECT_EQ(st[0].colored, st[1].colored);
        EXPECT_EQ(st[0].pixelCountText, st[1].pixelCountText);
    }
}

}  // namespace imagerendertest
