// Files of the activation map, stripes and the help line.
#include "ActivationFixture.h"

#include "analysis/activation/ActivationFiles.h"
#include "analysis/activation/ActivationStripe.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Checks the activation files and stripe geometry mostly against values worked out by hand. Result
// supplies a map whose times follow from the column alone, so CSV text and stripe profiles can be
// predicted without running the map computation; one test does compute a map, from a constant
// recording. Setup records are encoded, damaged at known byte offsets and loaded again. Captured
// messages are part of the checks, since some refusals must report exactly one error and others
// must stay silent.
std::string ReadAll(const std::filesystem::path& p)
{
    // Binary mode keeps CR LF pairs as stored, also on platforms that translate line ends in text
    // mode.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A hand-made result: W x H, S = 2, dt = 0.5, frames = S + x.
ActivationResult Result(int W, int H)
{
    ActivationResult r;
    r.name = "heart";
    r.W = W;
    r.H = H;
    r.S = 2;
    r.L = 14;
    r.step = 3;
    r.N = 5;
    r.dt = 0.5f;
    r.mode = kActivationHalf;
    r.activationFrames.resize(std::size_t(W) * H);
    r.areaMask.assign(std::size_t(W) * H, 1);
    // All rows are alike: column x passes at frame 2 + x, which is x * 0.5 ms after the start
    // frame.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            r.activationFrames[y * W + x] = 2 + x;
    return r;
}

TEST(ActivationFiles, ActivationCsvByteForByte)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture messages;
    ActivationResult r = Result(3, 2);
    r.activationFrames[1 * 3 + 0] = -1;  // never passed
    r.areaMask[0 * 3 + 2] = 0;           // outside the area
    ASSERT_TRUE(WriteActivationCsv(r, dir / "a.csv"));
    // Header times count from frame 0, so frame 14 gives 7.00, while pixel times count from the
    // start frame: column 2 holds frame 4 and prints (4 - 2) * 0.5 = 1.00. A pixel that never
    // passed and one outside the area both print -1. The doubled percent sign is expected
    // literally in the file.
    EXPECT_EQ(ReadAll(dir / "a.csv"),
              "heart\r\n"
              "Threshold + 50%% of Vmax-Vmin\r\n"
              "SamplingTime,0.50 msec\r\n"
              "Start, 2 Frm, 1.00 msec\r\n"
              "End, 14 Frm, 7.00 msec\r\n"
              "Step, 3 Frm, 1.50 msec\r\n"
              "0.00,0.50,-1,\r\n"
              "-1,0.50,1.00,\r\n");
    r.mode = kActivationPeak;
    EXPECT_EQ(ActivationCsvLines(r)[1], "Threshold + Peak");
    r.mode = kActivationNone;
    EXPECT_EQ(ActivationCsvLines(r)[1], "ThresHold + None");
    // A file that cannot be created.
    EXPECT_FALSE(WriteActivationCsv(r, dir / "no" / "a.csv"));
    // One message in total also proves that the successful write above reported nothing.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0],
              "Error[DLG 0524]: File can not open! " + (dir / "no" / "a.csv").string());
}

TEST(ActivationFiles, CsvOfAComputedMapOutsideA10x10Rectangle)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    // A constant 100 lies above the threshold of 50 from the first frame on, so each pixel inside
    // the area has time 0.00.
    auto d = actfix::Make(14, 12, 4, [](int, int, int) { return 100; });
    ActivationSettings s;
    s.intervalMs = 1;
    s.threshold = 50;
    s.windowZoom = 1;
    s.areaMode = kAreaRectangle;
    // The right and bottom edges are exclusive: columns 2 to 11 and rows 1 to 10 are inside, which
    // makes 10 x 10.
    s.areaRect = {2, 1, 12, 11};
    ActivationResult r;
    ASSERT_TRUE(ComputeActivationMap(*d, s, r));
    const std::vector<std::string> lines = ActivationCsvLines(r);
    // Six header lines come first, then one line per row.
    ASSERT_EQ(lines.size(), 6u + 12u);
    for (int y = 0; y < 12; ++y) {
        std::string want;
        for (int x = 0; x < 14; ++x)
            want += (x >= 2 && x < 12 && y >= 1 && y < 11) ? "0.00," : "-1,";
        EXPECT_EQ(lines[6 + y], want) << y;
    }
}

TEST(ActivationFiles, PixelTotalInBothOrders)
{
    ActivationResult r = Result(2, 2);
    r.S = 2;
    r.L = 8;
    r.step = 3;
    // The counts keep their order in both listings; only the times assigned to them change. Step k
    // spans the offsets 3k to 3k + 2 from the start frame, so k = 2 covers 6 to 8, or 3.00 to 4.00
    // ms.
    r.stepCounts = {4, 1, 0};
    const std::vector<std::string> normal = PixelTotalCsvLines(r);
    ASSERT_EQ(normal.size(), 11u);
    EXPECT_EQ(normal[5], "Step, 3 Frm, 1.50 msec");
    EXPECT_EQ(normal[6], "");
    EXPECT_EQ(normal[7], "Time1(msec), Time2(msec), PixelTotal");
    EXPECT_EQ(normal[8], "4.00, 3.00, 4");  // the last step first
    EXPECT_EQ(normal[9], "2.50, 1.50, 1");
    EXPECT_EQ(normal[10], "1.00, 0.00, 0");
    // Now the first count belongs to the first step, so 4 moves from 3.00 - 4.00 ms to 0.00 - 1.00
    // ms.
    r.inverse = true;
    const std::vector<std::string> inverse = PixelTotalCsvLines(r);
    EXPECT_EQ(inverse[8], "1.00, 0.00, 4");
    EXPECT_EQ(inverse[10], "4.00, 3.00, 0");
}

TEST(ActivationFiles, SetupRecordLayoutAndRoundTrip)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture messages;
    ActivationSetup a;
    ActivationSettings& s = a.settings;
    s.filterSize = 7;
    s.intervalMs = 12.5f;
    s.inverse = true;
    s.threshold = 99;
    s.thresholdMode = kActivationHalf;
    s.colorMode = 0;
    s.colorBar = true;
    s.barVertical = true;
    s.contourLines = false;
    s.showBackImage = false;
    s.windowZoom = 3;
    a.colorPath = "/home/u/map.csv";

    struct Case {
        int area;
        std::size_t size;
    };
    // The fixed part takes 284 bytes. A rectangle adds four 4-byte values, giving 300; a polygon
    // adds a 2-byte count and 8 bytes per vertex, giving 318 for four. Rectangle and polygon are
    // both filled in every pass, so the size also shows that only the selected area is written.
    for (Case c : {Case{kAreaAll, 284}, Case{kAreaRectangle, 300}, Case{kAreaPolygon, 284 + 2 + 4 * 8}}) {
        s.areaMode = c.area;
        s.areaRect = {1, 2, 30, 40};
        s.polygon = {{1, 1}, {20, 1}, {5, 9}, {1, 1}};
        const std::vector<std::uint8_t> b = EncodeActivationSetup(a);
        ASSERT_EQ(b.size(), c.size) << c.area;
        // Bytes 2 and 3 are filler between the 16-bit filter size at 0 and the float interval at
        // 4.
        EXPECT_EQ(b[2], 0);
        EXPECT_EQ(b[3], 0);
        EXPECT_EQ(b[24], '/');
        EXPECT_EQ(b[24 + a.colorPath.size()], 0);
        ASSERT_TRUE(SaveActivationSetup(a, dir / "x.set2"));
        ActivationSetup back;
        ASSERT_TRUE(LoadActivationSetup(dir / "x.set2", back));
        EXPECT_EQ(back.colorPath, a.colorPath);
        EXPECT_EQ(back.settings.filterSize, 7);
        EXPECT_FLOAT_EQ(back.settings.intervalMs, 12.5f);
        EXPECT_TRUE(back.settings.inverse);
        EXPECT_EQ(back.settings.threshold, 99);
        EXPECT_EQ(back.settings.thresholdMode, kActivationHalf);
        EXPECT_EQ(back.settings.colorMode, 0);
        EXPECT_EQ(back.settings.areaMode, c.area);
        EXPECT_TRUE(back.settings.colorBar);
        EXPECT_TRUE(back.settings.barVertical);
        EXPECT_FALSE(back.settings.contourLines);
        EXPECT_FALSE(back.settings.showBackImage);
        EXPECT_EQ(back.settings.windowZoom, 3);
        if (c.area == kAreaRectangle)
            EXPECT_EQ(back.settings.areaRect, (ActivationRect{1, 2, 30, 40}));
        if (c.area == kAreaPolygon)
            EXPECT_EQ(back.settings.polygon, s.polygon);  // closing copy kept
    }
    // A colour path of 256 bytes or more is saved empty.
    a.colorPath = std::string(256, 'p');
    ActivationSetup back;
    ASSERT_TRUE(DecodeActivationSetup(EncodeActivationSetup(a), back));
    EXPECT_EQ(back.colorPath, "");
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(ActivationFiles, SetupRefusals)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture messages;
    ActivationSetup good;
    good.settings.areaMode = kAreaPolygon;
    good.settings.polygon = {{1, 1}, {5, 1}, {1, 5}, {1, 1}};
    // A polygon record is the base because only it has a vertex count at offset 284 to damage.
    const std::vector<std::uint8_t> base = EncodeActivationSetup(good);
    struct Case {
        const char* what;
        std::size_t offset;
        int value;  // int16 written at offset; -1 offset: cut the file
    };
    // Each case replaces one field of a valid record, so the refusal can only come from that
    // field. A count of 5 asks for 40 bytes of vertices where 32 are stored.
    const std::vector<Case> cases{
        {"filter 4", 0, 4},        {"inverse 2", 8, 2},     {"threshold 129", 10, 129},
        {"mode 3", 12, 3},         {"colour 2", 14, 2},     {"area 3", 16, 3},
        {"bar 2", 18, 2},          {"orientation -1", 20, -1}, {"contour 5", 22, 5},
        {"back 2", 280, 2},        {"zoom 0", 282, 0},      {"zoom 5", 282, 5},
        {"101 vertices", 284, 101}, {"negative count", 284, -1}, {"5 vertices, 4 stored", 284, 5},
    };
    // Recognisable values that must survive a refused load; a loader that filled the target while
    // still checking would overwrite them.
    ActivationSetup kept;
    kept.settings.filterSize = 9;
    kept.colorPath = "keep";
    auto refused = [&](const std::vector<std::uint8_t>& bytes, const std::string& what) {
        {
            // The inner scope closes the stream, so the bytes are on file before the load opens
            // it.
            std::ofstream out(dir / "bad.set2", std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        messages.Clear();
        ActivationSetup out = kept;
        EXPECT_FALSE(LoadActivationSetup(dir / "bad.set2", out)) << what;
        EXPECT_EQ(out.settings.filterSize, 9) << what;
        EXPECT_EQ(out.colorPath, "keep") << what;
        ASSERT_EQ(messages.Messages().size(), 1u) << what;
        EXPECT_EQ(messages.Messages()[0],
                  "Error[DLG 0528]: file format error! " + (dir / "bad.set2").string());
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = base;
        // Low byte first, as the record stores it; -1 becomes ff ff.
        b[c.offset] = std::uint8_t(c.value & 0xff);
        b[c.offset + 1] = std::uint8_t((c.value >> 8) & 0xff);
        refused(b, c.what);
    }
    // Short record, short rectangle, vertex far outside any region, NaN interval.
    refused(std::vector<std::uint8_t>(base.begin(), base.begin() + 283), "short record");
    ActivationSetup rect;
    rect.settings.areaMode = kAreaRectangle;
    std::vector<std::uint8_t> r = EncodeActivationSetup(rect);
    refused(std::vector<std::uint8_t>(r.begin(), r.end() - 1), "short rectangle");
    std::vector<std::uint8_t> far = base;
    // Vertices start at 286, after the 2-byte count, and offset 3 is the top byte of the first x.
    far[286 + 3] = 0x7f;  // x of vertex 0 = 0x7f000001
    refused(far, "vertex out of range");
    std::vector<std::uint8_t> nan = base;
    // The bytes 00 00 c0 7f form the float 0x7fc00000, a NaN. Every ordered comparison with NaN is
    // false, so a check that only looks for values too small or too large would let it through.
    nan[4] = 0, nan[5] = 0, nan[6] = 0xc0, nan[7] = 0x7f;
    refused(nan, "interval NaN");
    // A file that does not exist.
    messages.Clear();
    ActivationSetup out;
    EXPECT_FALSE(LoadActivationSetup(dir / "none.set2", out));
    ASSERT_EQ(messages.Messages().size(), 1u);
    // The path field is read up to its first NUL only.
    std::vector<std::uint8_t> junk = EncodeActivationSetup(ActivationSetup{});
    junk[24] = 'a';
    junk[25] = 0;
    junk[26] = 'z';
    ASSERT_TRUE(DecodeActivationSetup(junk, out));
    EXPECT_EQ(out.colorPath, "a");
}

TEST(ActivationStripe, RasterAndOrder)
{
    msg::ScopedMessageCapture messages;
    ActivationResult r = Result(12, 8);
    // This is pixel (9, 3), the far end of the stripe below.
    r.activationFrames[3 * 12 + 9] = -1;
    r.areaMask.assign(r.areaMask.size(), 0);  // profiles ignore the area
    // The end points are named variables because the call writes the clamped positions back into
    // them.
    QPoint a(0, 0), b(9, 3);
    ActivationStripe s = BuildActivationStripe(a, b, r, 50);
    ASSERT_EQ(s.points.size(), 10u);
    for (int x = 0; x < 10; ++x) {
        // The stripe is wider than high, so it has one point per column, with y cut to a whole
        // number: x = 8 gives 24 / 9 = 2.
        EXPECT_EQ(s.points[x], QPoint(x, 3 * x / 9));
        EXPECT_EQ(s.profile[x], x == 9 ? -1 : 2 + x);
    }
    // The -1 at the end counts for neither limit: the maximum is 2 + 8 = 10 and the minimum stays
    // 2.
    EXPECT_EQ(s.maxFrame, 10);
    EXPECT_EQ(s.minFrame, 2);
    EXPECT_DOUBLE_EQ(s.length, std::sqrt(90.0));
    const std::vector<std::string> csv = StripeCsvLines(s, r);
    EXPECT_EQ(csv[0], "pt[x][y], distance,ActivationTime(msec)");
    EXPECT_EQ(csv[1], "[0][0],0.00,0.00");
    // Distance is measured straight from the start, sqrt(9 + 1) = 3.16, and the time is (5 - 2) *
    // 0.5 = 1.50.
    EXPECT_EQ(csv[4], "[3][1],3.16,1.50");
    EXPECT_EQ(csv[10], "[9][3],9.49,###");

    // Drawn from the lower right to the upper left: listed from its start.
    QPoint c(9, 3), e(0, 0);
    ActivationStripe rev = BuildActivationStripe(c, e, r, 50);
    ASSERT_EQ(rev.points.size(), 10u);
    EXPECT_EQ(rev.points.front(), QPoint(9, 3));
    EXPECT_EQ(rev.points.back(), QPoint(0, 0));

    // End points outside the region are clamped and stored back; one point.
    QPoint f(-5, 40), g(-1, 99);
    // In the 12 x 8 region both ends clamp to column 0 and row 7, so the stripe shrinks to one
    // point of length 0.
    ActivationStripe one = BuildActivationStripe(f, g, r, 50);
    EXPECT_EQ(f, QPoint(0, 7));
    EXPECT_EQ(g, QPoint(0, 7));
    ASSERT_EQ(one.points.size(), 1u);
    EXPECT_EQ(one.length, 0.0);
    EXPECT_TRUE(messages.Messages().empty());
    QPoint s1, e1, s2, e2;
    DefaultStripeEnds(1, 100, 80, s1, e1);
    DefaultStripeEnds(2, 100, 80, s2, e2);
    // The two default stripes are the diagonals of one rectangle, here 20 pixels inside each
    // border.
    EXPECT_EQ(s1, QPoint(20, 20));
    EXPECT_EQ(e1, QPoint(80, 60));
    EXPECT_EQ(s2, QPoint(20, 60));
    EXPECT_EQ(e2, QPoint(80, 20));
}

// Takes the ends by value, so clamping never reaches the caller's points. The 100 x 100 map is
// larger than the regions given to ComputeHelpLine, which keeps the table's stripes unclamped.
std::vector<QPoint> StripePoints(QPoint a, QPoint b)
{
    ActivationResult r = Result(100, 100);
    ActivationStripe s = BuildActivationStripe(a, b, r, 10);
    return s.points;
}

TEST(ActivationStripe, HelpLineTable)
{
    msg::ScopedMessageCapture messages;
    const int W = 60, H = 40;
    struct Case {
        const char* what;
        QPoint a, b;
        int index;
        const char* angle;
        bool ok;
        QPoint p1, p2;
    };
    // The index picks the stripe point the help line passes through, and the angle is measured
    // from the stripe. Index 3 on a stripe starting at x = 5 gives x = 8; index 10 on the diagonal
    // gives (10, 10), where y = 20 - x meets the left border at 20 and the top at 20.
    const std::vector<Case> cases{
        {"horizontal stripe, 90 deg: full-height vertical", {5, 10}, {30, 10}, 3, "90", true, {8, 0}, {8, 39}},
        {"vertical stripe, 90 deg: full-width horizontal", {5, 2}, {5, 30}, 4, "90", true, {0, 6}, {59, 6}},
        // 45-degree stripe, help line at 90 degrees through (10, 10): slope -1.
        {"diagonal stripe, 90 deg", {0, 0}, {30, 30}, 10, "90", true, {0, 20}, {20, 0}},
        // Horizontal stripe, 45 degrees through (10, 5): slope tan(45) ~ 1.
        {"angle 180 on a horizontal stripe gives slope 0", {0, 5}, {30, 5}, 10, "180", true, {0, 5}, {59, 5}},
        {"vertical stripe, 180 deg: infinite slope", {7, 2}, {7, 30}, 3, "180", true, {7, 0}, {7, 39}},
        {"one-point stripe", {3, 3}, {3, 3}, 0, "90", false, {}, {}},
        {"angle not a number", {0, 5}, {30, 5}, 0, "deg", false, {}, {}},
    };
    for (const Case& c : cases) {
        messages.Clear();
        const std::vector<QPoint> pts = StripePoints(c.a, c.b);
        const std::optional<HelpLine> h = ComputeHelpLine(pts, c.index, c.angle, W, H);
        EXPECT_EQ(h.has_value(), c.ok) << c.what;
        // A one-point stripe or an unreadable angle is refused silently, unlike a line with too
        // few crossings, which is reported at the end of this test.
        EXPECT_TRUE(messages.Messages().empty()) << c.what;
        if (!h)
            continue;
        EXPECT_EQ(h->p1, c.p1) << c.what;
        EXPECT_EQ(h->p2, c.p2) << c.what;
    }
    // 45 degrees on a horizontal stripe through (10, 5): b = trunc(5 - 10 m + 0.5)
    // = -4 (m slightly below 1 by the rounded pi) is off the left border; the
    // right border at y = trunc(59 m - 4 + 0.5) = 55 > H; the top at
    // x = -trunc(-4 / m - 0.5) = 4, the bottom at x = trunc(43 / m) = 43.
    const std::optional<HelpLine> h =
        ComputeHelpLine(StripePoints({0, 5}, {30, 5}), 10, "45", W, H);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->p1, QPoint(4, 0));
    EXPECT_EQ(h->p2, QPoint(43, 39));
    // Under two crossings: slope about -0.11 through the lower right corner
    // (15, 9) of a 16 x 10 region keeps only the right border.
    messages.Clear();
    // At the left border the line has reached about 9 + 15 * 0.11 = 10.65, below the last row 9.
    EXPECT_FALSE(ComputeHelpLine(StripePoints({0, 9}, {15, 9}), 15, "173.72", 16, 10));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[DLG 0526]: Help line error! ");
}

}  // namespace
