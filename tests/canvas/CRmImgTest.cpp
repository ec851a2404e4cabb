// The image object: stripes, placement, record, caption texts, the display
// modes chosen by Update and the pixel-count export. Record bytes: docs/FORMATS.md.
#include "canvas/CRmImg.h"

#include "canvas/CanvasSize.h"
#include "data/CRmData.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace crmimgtest {

namespace {

// The region covers the whole frame, so region and frame coordinates are equal. One frame is the
// default, and Measurement raises the count.
RmGeometry Geometry(int roiW, int roiH)
{
    RmGeometry g;
    g.width = std::int16_t(roiW);
    g.height = std::int16_t(roiH);
    g.roiWidth = std::int16_t(roiW);
    g.roiHeight = std::int16_t(roiH);
    g.frameCount = 1;
    g.valueScale = 1;
    g.averaging = 1.0f;
    g.samplingTime = 2.5f;
    return g;
}

// Bitmap pixels are stored blue, green, red, so byte 0 of a coloured pixel is the level itself.
// This lets the tests read levels directly from a bitmap.
ColorTable Table()
{
    ColorTable t;
    for (int i = 0; i < 256; ++i) t.SetRgb(i, 7, std::uint8_t(255 - i), std::uint8_t(i));
    return t;
}

// The first cursor is on frame 0 and the others hold -1, the mark for unused. With base 128 and
// threshold 20, levels from 109 to 147 are not coloured.
RmInfoBlock Block(int zoom = 1)
{
    RmInfoBlock b;
    b.displayBase = 128;
    b.imageGain = 50;
    b.threshold = 20;
    b.pseudoColor = 1;
    b.filterMode = 1;
    b.monitorGain = 50;
    b.zoom = zoom;
    b.frameCursors.fill(-1);
    b.frameCursors[0] = 0;
    b.mergeParams.zoomX = b.mergeParams.zoomY = b.mergeParams.gain = 1.0;
    return b;
}

// An image without frames: stripes, placement and records need none.
struct Bare {
    // Must stay ahead of the image: the image is given the address of this member and reads the
    // region size through it later, as RectsAtEachZoom shows.
    RmGeometry geometry = Geometry(100, 80);
    CRmImg img{nullptr, nullptr, Table(), 0, &geometry};
};

// A measurement with a frame store of F frames: frame k holds -8 x (k + 1)
// at every pixel; background 1280 (grey 100).
std::unique_ptr<CRmData> Measurement(int w, int h, int frames)
{
    // The process id and the counter make each mapping name unique, so two measurements alive at
    // once, or two test processes, do not share one store.
    static std::atomic<int> counter{0};
    auto d = std::make_unique<CRmData>("/tmp/img.gsd");
    d->m_info.mappingName =
        "canvasimgtest" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    d->m_geometry = Geometry(w, h);
    d->m_geometry.frameCount = std::uint16_t(frames);
    EXPECT_EQ(d->AllocateFrames(w, h, frames), 1);
    // At gain 50 a value of -8 moves the level by 8 x 50 / 32 = 12.5, so frames 0, 1 and 2 have
    // levels 140, 153 and 165. Frame 0 is therefore below the threshold and the later ones are
    // above it.
    for (int k = 0; k < frames; ++k)
        for (int i = 0; i < w * h; ++i)
            d->m_frames[std::size_t(k) * w * h + i] = std::int16_t(-8 * (k + 1));
    for (int i = 0; i < w * h; ++i) d->m_background[i] = 1280;
    d->m_palette = Table();
    return d;
}

}  // namespace

// ---- stripes ----------------------------------------------------------------

TEST(CRmImgStripes, DefaultsAndEndPoints)
{
    Bare b;
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(b.img.GetStripeMode(s), STRIPE_MODE_LINE);
        EXPECT_EQ(b.img.GetStripeEndPoint(s, 0), QPoint(20, 16));
        EXPECT_EQ(b.img.GetStripeEndPoint(s, 1), QPoint(40, 32));
        EXPECT_EQ(b.img.GetStripeEndPoint(s, 2), QPoint(0, 0));
    }
    b.img.SetStripeMode(0, STRIPE_MODE_BEZIER1);
    b.img.ComputeStripeCurve(0, 2);  // segment 2 ends at E5
    EXPECT_EQ(b.img.GetStripeCurvePoint(0, 2, 0), QPoint(60, 48));
    EXPECT_EQ(b.img.GetStripeCurvePoint(0, 2, 20), QPoint(80, 64));
    // A curve has 21 computed points, 0 to 20, and slot 21 holds the segment's end point once
    // more; 22 is the first index out of range.
    EXPECT_EQ(b.img.GetStripeCurvePoint(0, 2, 21), QPoint(80, 64));
    EXPECT_EQ(b.img.GetStripeCurvePoint(0, 2, 22), QPoint(0, 0));
    EXPECT_EQ(b.img.GetStripeCurvePoint(0, 2, -1), QPoint(0, 0));
    EXPECT_EQ(b.img.GetStripeControlOffset(0, 0), QPoint(-10, -10));
    EXPECT_EQ(b.img.GetStripeControlOffset(0, 5), QPoint(10, 10));
    // Out of range stripes and segments are ignored.
    b.img.SetStripeMode(10, 2);
    b.img.MoveStripeHandle(-1, 0, QPoint(1, 1), 0);
    EXPECT_EQ(b.img.GetStripeMode(10), 0);
}

// Going to three segments cuts the line at its thirds; going back keeps the outer ends and drops
// the inner joints.
TEST(CRmImgStripes, ModeChangesSplitAndJoinTheCurve)
{
    Bare b;
    b.img.MoveStripeHandle(1, 0, QPoint(80, 64), 1);  // mode 1: E1
    ASSERT_EQ(b.img.GetStripeEndPoint(1, 1), QPoint(80, 64));
    b.img.SetStripeMode(1, STRIPE_MODE_BEZIER3);
    // Thirds, each division truncating on its own.
    b.img.ComputeStripeCurve(1, 0);
    b.img.ComputeStripeCurve(1, 1);
    b.img.ComputeStripeCurve(1, 2);
    // 2 x 20 / 3 = 13 and 80 / 3 = 26 make 39, where exact arithmetic would give 40. For y it is
    // 10 + 21 = 31.
    EXPECT_EQ(b.img.GetStripeCurvePoint(1, 0, 21), QPoint(39, 31));  // E1
    EXPECT_EQ(b.img.GetStripeCurvePoint(1, 1, 0), QPoint(39, 31));   // E2
    EXPECT_EQ(b.img.GetStripeCurvePoint(1, 1, 21), QPoint(59, 47));  // E3
    EXPECT_EQ(b.img.GetStripeCurvePoint(1, 2, 0), QPoint(59, 47));   // E4
    EXPECT_EQ(b.img.GetStripeCurvePoint(1, 2, 21), QPoint(80, 64));  // E5
    // The outer controls keep their offsets of 10, while the four at the new joints start with 5.
    const QPoint controls[6] = {{-10, -10}, {-5, -5}, {5, 5}, {-5, -5}, {5, 5}, {10, 10}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.img.GetStripeControlOffset(1, i), controls[i]) << i;
    // Mode 2 to mode 3 and back: nothing moves the second time.
    b.img.MoveStripeHandle(1, 2, QPoint(90, 70), 3);  // C5 := point - E5
    b.img.SetStripeMode(1, STRIPE_MODE_LINE);
    EXPECT_EQ(b.img.GetStripeEndPoint(1, 1), QPoint(80, 64));
    // The last control becomes the second control of the single segment: (90, 70) - (80, 64) =
    // (10, 6).
    EXPECT_EQ(b.img.GetStripeControlOffset(1, 1), QPoint(10, 6));
    b.img.SetStripeMode(1, STRIPE_MODE_BEZIER1);
    EXPECT_EQ(b.img.GetStripeEndPoint(1, 1), QPoint(80, 64));
}

// Neighbouring segments store their shared joint twice, so moving one copy must move the other, or
// the stripe would break apart. Handles 0 and 1 are a segment's start and end, 2 and 3 their
// controls.
TEST(CRmImgStripes, HandlesMoveJointsAndControls)
{
    Bare b;
    b.img.SetStripeMode(2, STRIPE_MODE_BEZIER3);
    // The end of segment 0 drags the start of segment 1, and back.
    b.img.MoveStripeHandle(2, 0, QPoint(30, 30), 1);
    // The curve points are computed on request, so each move is followed by a computation of the
    // neighbouring segment before its joint is read.
    b.img.ComputeStripeCurve(2, 1);
    EXPECT_EQ(b.img.GetStripeCurvePoint(2, 1, 0), QPoint(30, 30));
    b.img.MoveStripeHandle(2, 1, QPoint(33, 33), 0);
    b.img.ComputeStripeCurve(2, 0);
    EXPECT_EQ(b.img.GetStripeCurvePoint(2, 0, 21), QPoint(33, 33));
    b.img.MoveStripeHandle(2, 1, QPoint(50, 44), 1);
    b.img.ComputeStripeCurve(2, 2);
    EXPECT_EQ(b.img.GetStripeCurvePoint(2, 2, 0), QPoint(50, 44));
    b.img.MoveStripeHandle(2, 2, QPoint(52, 46), 0);
    b.img.ComputeStripeCurve(2, 1);
    EXPECT_EQ(b.img.GetStripeCurvePoint(2, 1, 21), QPoint(52, 46));
    // A control handle keeps its offset from its end point.
    b.img.MoveStripeHandle(2, 1, QPoint(40, 20), 2);  // C2 := (40, 20) - E2
    // (40, 20) minus the joint at (33, 33). Since the offset is what is stored, the control
    // travels with the joint when that moves to (43, 23).
    EXPECT_EQ(b.img.GetStripeControlOffset(2, 2), QPoint(7, -13));
    b.img.MoveStripeHandle(2, 1, QPoint(43, 23), 0);
    EXPECT_EQ(b.img.GetStripeControlOffset(2, 2), QPoint(7, -13));
    // Mode 1 has only handles 0 and 1, whatever the segment.
    b.img.MoveStripeHandle(3, 2, QPoint(5, 6), 0);
    EXPECT_EQ(b.img.GetStripeEndPoint(3, 0), QPoint(5, 6));
    b.img.MoveStripeHandle(3, 0, QPoint(9, 9), 2);
    // Handle 2 does not exist for a plain line, so the call changes nothing and the default offset
    // remains.
    EXPECT_EQ(b.img.GetStripeControlOffset(3, 0), QPoint(-10, -10));
}

// Pins the exact rounding of the curve, since a rearranged sum or a directly computed t can move
// single points by one pixel.
TEST(CRmImgStripes, CurveOfStraightControls)
{
    Bare b;
    b.img.SetStripeMode(4, STRIPE_MODE_BEZIER1);
    b.img.MoveStripeHandle(4, 0, QPoint(10, 5), 0);
    b.img.MoveStripeHandle(4, 0, QPoint(50, 5), 1);
    b.img.MoveStripeHandle(4, 0, QPoint(10, 5), 2);  // control offsets (0, 0)
    b.img.MoveStripeHandle(4, 0, QPoint(50, 5), 3);
    b.img.ComputeStripeCurve(4, 0);
    // On the line from P0 to P3, each coordinate truncated after the sum in
    // double precision (so 4.999999999999998 gives 4), t accumulated by 0.05.
    const int xs[21] = {10, 10, 11, 12, 14, 16, 18, 21, 24, 27, 29,
                        32, 35, 38, 41, 43, 45, 47, 48, 49, 50};
    for (int n = 0; n <= 20; ++n) {
        const QPoint p = b.img.GetStripeCurvePoint(4, 0, n);
        EXPECT_EQ(p.x(), xs[n]) << n;
        EXPECT_EQ(p.y(), (n == 6 || n == 11 || n == 18) ? 4 : 5) << n;
    }
    EXPECT_EQ(b.img.GetStripeCurvePoint(4, 0, 20), QPoint(50, 5));  // exactly P3
    // A curved segment: at point 10 (t = 0.49999999999999994) the weights
    // 1, 3, 3, 1 / 8 give (44.99.., 34.99..).
    b.img.MoveStripeHandle(4, 0, QPoint(30, 45), 2);  // P1
    b.img.MoveStripeHandle(4, 0, QPoint(70, 45), 3);  // P2
    b.img.ComputeStripeCurve(4, 0);
    // x = (10 + 3 x 30 + 3 x 70 + 50) / 8 = 45 and y = (5 + 135 + 135 + 5) / 8 = 35 in exact
    // arithmetic, each truncated from just below.
    EXPECT_EQ(b.img.GetStripeCurvePoint(4, 0, 10), QPoint(44, 34));
    EXPECT_EQ(b.img.GetStripeCurvePoint(4, 0, 3), QPoint(20, 20));
}

TEST(CRmImgStripes, HandleRectanglesAtTheZoom)
{
    Bare b;
    RmInfoBlock block = Block(-2);
    b.img.Update(block);  // binds the zoom (no frames: nothing rendered)
    b.img.SetDrawOrigin(QPoint(100, 200));
    b.img.MoveStripeHandle(0, 0, QPoint(41, 41), 0);
    // At zoom -2 the coordinate 41 becomes 20. With the origin that is (120, 220), and the 20
    // pixel square starts 10 before it.
    EXPECT_EQ(b.img.GetStripeHandleRect(0, 0, 0), QRect(110, 210, 20, 20));
    EXPECT_EQ(b.img.GetStripeHandleRect(0, 0, 2), QRect(0, 0, 0, 0));  // mode 1
    EXPECT_EQ(b.img.GetStripeHandleRect(0, 0, 4), QRect(0, 0, 0, 0));
    block.zoom = 3;
    b.img.Update(block);
    b.img.SetStripeMode(0, STRIPE_MODE_BEZIER3);
    // Segment 1, handle 3: E3 + C3 = (x0/3 + 2 x1/3, ...) + (-5, -5).
    const QPoint e3 = b.img.GetStripeCurvePoint(0, 1, 21);
    EXPECT_EQ(b.img.GetStripeHandleRect(0, 1, 3).center(),
              QRect(100 + 3 * (e3.x() - 5) - 10, 200 + 3 * (e3.y() - 5) - 10, 20, 20).center());
    b.img.ComputeStripeCurve(0, 0);
    EXPECT_EQ(b.img.GetStripeScreenPoint(0, 0, 0), QPoint(100 + 3 * 41, 200 + 3 * 41));
}

// ---- placement and record -----------------------------------------------------

TEST(CRmImg, PositionClampAndSnap)
{
    Bare b;
    const QSize canvas = canvas::GetCanvasSize();
    struct Case {
        QPoint in;
        bool snap;
        QPoint out;
    };
    // Snapping adds 5, divides by 10 and multiplies by 10: 15 gives 20, while -14 + 5 = -9
    // truncates to 0 and -16 + 5 = -11 to -10.
    const Case cases[] = {
        {{canvas.width(), 5}, false, {canvas.width() - 200, 5}},
        {{3, canvas.height() + 7}, false, {3, canvas.height() - 200}},
        {{14, 15}, true, {10, 20}},
        {{-14, -16}, true, {0, -10}},  // truncating division, no correction
        {{-30, 7}, false, {-30, 7}},
    };
    for (const Case& c : cases) {
        b.img.SetPosition(c.in, c.snap);
        EXPECT_EQ(b.img.GetPosition(), c.out) << c.in.x() << "," << c.in.y();
    }
}

TEST(CRmImg, RectsAtEachZoom)
{
    Bare b;
    // An odd width set after the image was made: it shows the truncation, 101 / 2 = 50 and 101 / 4
    // = 25, and that the image reads the geometry anew.
    b.geometry.roiWidth = 101;
    b.img.SetPosition(QPoint(10, 20), false);
    const std::pair<int, QSize> cases[] = {
        {1, {101, 80}}, {2, {202, 160}}, {8, {808, 640}}, {-2, {50, 40}}, {-4, {25, 20}}};
    for (auto [zoom, size] : cases) {
        RmInfoBlock block = Block(zoom);
        b.img.Update(block);
        EXPECT_EQ(b.img.GetRect(), QRect(QPoint(10, 20), size)) << zoom;
        // The caption adds 20 pixels of height at each zoom; it is not scaled with the image.
        EXPECT_EQ(b.img.GetRectWithCaption(), QRect(QPoint(10, 20), size + QSize(0, 20)));
    }
}

// A record has 16 bytes: x and y as 32-bit integers and eight reserved bytes, written as zero. It
// can go through a byte writer or a device.
TEST(CRmImg, RecordWriteAndRead)
{
    Bare b;
    b.img.SetPosition(QPoint(-7, 123456), false);
    rec::ByteWriter w;
    b.img.WriteRecord(w);
    ASSERT_EQ(w.Bytes().size(), 16u);
    EXPECT_EQ(rec::Get<std::int32_t>(w.Bytes(), 0), -7);
    // The stored y is the position after clamping, not the 123456 that was passed in.
    EXPECT_EQ(rec::Get<std::int32_t>(w.Bytes(), 4), canvas::GetCanvasSize().height() - 200);
    EXPECT_EQ(rec::Get<std::uint64_t>(w.Bytes(), 8), 0u);

    std::vector<std::uint8_t> bytes(16, 0xEE);  // reserved bytes are ignored
    rec::Put<std::int32_t>(bytes, 0, 14);
    rec::Put<std::int32_t>(bytes, 4, 25);
    rec::ByteReader r(bytes);
    ASSERT_TRUE(b.img.ReadRecord(r));
    // Snapping would have given (10, 30), so a restored image stays exactly where it was saved.
    EXPECT_EQ(b.img.GetPosition(), QPoint(14, 25));  // not snapped

    // Ten bytes hold all of x but just half of y. The failed read must not take over x alone.
    const std::vector<std::uint8_t> shortRecord(10, 0);
    rec::ByteReader rs(shortRecord);
    EXPECT_FALSE(b.img.ReadRecord(rs));
    EXPECT_EQ(b.img.GetPosition(), QPoint(14, 25));

    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(b.img.WriteRecord(buf));
    EXPECT_EQ(data.size(), 16);
    buf.seek(0);
    // Moves the image away first, so that the following read has something to restore.
    b.img.SetPosition(QPoint(0, 0), false);
    ASSERT_TRUE(b.img.ReadRecord(buf));
    EXPECT_EQ(b.img.GetPosition(), QPoint(14, 25));
    QBuffer small;
    small.setData(QByteArray(10, 0));
    small.open(QIODevice::ReadOnly);
    EXPECT_FALSE(b.img.ReadRecord(small));
    EXPECT_EQ(b.img.GetPosition(), QPoint(14, 25));
}

TEST(CRmImg, CaptionFrameTime)
{
    auto data = Measurement(4, 3, 12);
    CRmImg img(data->m_frames, data->m_background, data->m_palette, 0, &data->m_geometry);
    RmInfoBlock block = Block();
    block.frameCursors[0] = 10;
    block.t0Frame = 4;
    block.timeLine = 1;
    // The second argument counts cursors from 1, so 1 takes frameCursors[0]. The time is (10 - 4)
    // x 2.5 = 15 ms, counted from the frame t0Frame.
    img.SetFrameFromList(block, 1);
    EXPECT_EQ(img.GetFrame(), 10);
    EXPECT_EQ(img.GetFrameLabel(block), "15.00 ms");
    data->m_geometry.seOpen = 2;
    data->m_geometry.seTotal = 5;
    data->m_geometry.seDelay = 1;
    // With these three fields set the label counts 16 sampling times of 2.5 ms instead of 6.
    EXPECT_EQ(img.GetFrameLabel(block), "40.00 ms");
    block.timeLine = 0;
    EXPECT_EQ(img.GetFrameLabel(block), "10");
    block.divFlags = 8;
    // Value 8 in divFlags appends the pixel count to the frame number; all 4 x 3 pixels of this
    // frame are coloured.
    EXPECT_EQ(img.GetFrameLabel(block), "10(12/12)");
}

// ---- display modes ------------------------------------------------------------

TEST(CRmImgUpdate, PlainFrameClampHistogramAndCount)
{
    auto data = Measurement(5, 4, 3);
    data->m_frames[2 * 20 + 0] = 0;  // frame 2, pixel (0, 0): not coloured
    CRmImg img(data->m_frames, data->m_background, data->m_palette, 0, &data->m_geometry);
    ASSERT_TRUE(img.IsValid());
    RmInfoBlock block = Block();
    block.frameCursors[1] = 99;
    img.SetFrameFromList(block, 2);
    // Cursor 99 is beyond the three frames, and the image falls back to the last one instead of
    // reading past the store.
    EXPECT_EQ(img.GetFrame(), 2);  // clamped to the last frame
    // -24 x -50 / 32 = 37.5 -> level 165.
    EXPECT_EQ(img.GetHistogram()[165], 19);
    EXPECT_EQ(img.GetPixelCount(), 19);
    EXPECT_EQ(img.GetPixelCountText(), "(19/20)");
    const DibBuffer& bmp = img.GetBitmap();
    // Bitmap rows run from the bottom up, so row 3 of 4 is the top row of the image.
    EXPECT_EQ(bmp.Pixel(0, 3)[0], 100);  // grey background at the top left
    EXPECT_EQ(bmp.Pixel(1, 3)[0], 165);
    // Interpolated: the zoomed bitmap, no count, histogram of this update only.
    block.interpolation = 1;
    block.zoom = 2;
    img.Update(block);
    EXPECT_EQ(img.GetZoomedBitmap().Width(), 10);
    EXPECT_EQ(img.GetPixelCountText(), "");
    EXPECT_EQ(img.GetPixelCount(), 19);
    // The histogram now counts pixels of the zoomed 10 x 8 bitmap, so its bin exceeds 19, while
    // the pixel count is still that of the plain display.
    EXPECT_GT(img.GetHistogram()[165], 19);
}

// The counts (histogram, pixel count, count text, caption) are those of the
// frames last shown, however the frames, the settings or the data changed
// since and whether or not they were asked for in between.
TEST(CRmImgUpdate, CountsFollowTheLastFramesShown)
{
    // Frame 0: level 140 (not coloured); frame 1: 153, its first row 165;
    // frame 2: 165, its first pixel level 128 (not coloured).
    struct Scene {
        std::unique_ptr<CRmData> data = Measurement(5, 4, 3);
        std::unique_ptr<CRmData> partner = Measurement(5, 4, 1);
        RmInfoBlock block = Block();
        // Declared last and so destroyed first, while the measurement whose frames it points to
        // still exists.
        std::unique_ptr<CRmImg> img;
        Scene()
        {
            // Each frame has 5 x 4 = 20 values, so index 20 is the first pixel of frame 1 and
            // index 40 that of frame 2.
            for (int i = 0; i < 5; ++i) data->m_frames[20 + i] = -24;
            data->m_frames[40] = 0;
            block.divFlags = 8;
            img = std::make_unique<CRmImg>(data->m_frames, data->m_background, data->m_palette,
                                           0, &data->m_geometry);
        }
        void Show(int frame)
        {
            block.frameCursors[0] = frame;
            img->SetFrameFromList(block, 1);
        }
        void Ask() { (void)img->GetHistogram(); }
    };
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers; all they change
        // is in the Scene, which is built anew for each case.
        void (*steps)(Scene&);
        int h153, h165;  // histogram bins (-1: not checked)
        int count;
        const char* label;
    };
    const Case cases[] = {
        {"the last of two frames", [](Scene& s) { s.Show(1), s.Show(2); }, 0, 19, 19, "2(19/20)"},
        {"asked between two frames", [](Scene& s) { s.Show(2), s.Ask(), s.Show(1); }, 15, 5, 20,
         "1(20/20)"},
        {"grey display after the frame",
         [](Scene& s) { s.Show(2), s.block.pseudoColor = 0, s.img->Update(s.block); }, 0, 0, 19,
         "2(19/20)"},
        {"a threshold change after the frame",
         [](Scene& s) { s.Show(1), s.block.threshold = 30, s.img->Update(s.block); }, 0, 5, 5,
         "1(5/20)"},
        {"the data changed in place after the frame", [](Scene& s) {
             s.Show(2);
             s.data->m_frames[41] = 0;  // shown at the next update only
         },
         0, 19, 19, "2(19/20)"},
        {"the data changed and shown", [](Scene& s) {
             s.Show(2), s.data->m_frames[41] = 0, s.img->Update(s.block);
         },
         0, 18, 18, "2(18/20)"},
        {"an interpolated update keeps the plain count", [](Scene& s) {
             // The bins are skipped here because they count zoomed pixels. The label has no count
             // text, but the count of the plain display is still available.
             s.Show(2), s.block.interpolation = 1, s.block.zoom = 2, s.img->Update(s.block);
         },
         -1, -1, 19, "2"},
        {"an overlay without the partner's frame", [](Scene& s) {
             // The partner has a single frame, so nothing can be drawn for frame 2: the histogram
             // is emptied while count and text keep their last values.
             s.Show(1), s.Show(2), s.block.mergeOn = 1, s.block.mergePartner = s.partner.get();
             s.img->Update(s.block);
         },
         0, 0, 19, "2(19/20)"},
        {"another background counts, the plain count stays", [](Scene& s) {
             // Frame 1 is shown plainly and leaves a count of 20. Frame 2 over the partner's
             // background updates the text to 19 but not that plain count.
             s.Show(1), s.block.imageSource = 1, s.block.mergePartner = s.partner.get();
             s.Show(2);
         },
         0, 19, 20, "2(19/20)"},
        {"the pixel-count export in between", [](Scene& s) {
             s.Show(2);
             testenv::TempDir dir;
             // The export goes through all frames with the same image, so its counts must not
             // remain as those of the frame on display.
             ASSERT_EQ(s.img->ExportPixelCountCsv((dir / "count.csv").string()), 1);
             s.Show(1);
             ASSERT_EQ(s.img->ExportPixelCountCsv((dir / "count.csv").string()), 1);
         },
         15, 5, 20, "1(20/20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.steps(s);
        const auto& h = s.img->GetHistogram();
        if (c.h153 >= 0) {
            EXPECT_EQ(h[153], c.h153);
            EXPECT_EQ(h[165], c.h165);
            int all = 0;
            for (int v : h) all += v;
            // The sum over all bins shows that nothing was counted elsewhere; pixels that are not
            // coloured do not enter the histogram.
            EXPECT_EQ(all, c.h153 + c.h165);
        }
        EXPECT_EQ(s.img->GetPixelCount(), c.count);
        EXPECT_EQ(s.img->GetFrameLabel(s.block), c.label);
    }
}

TEST(CRmImgUpdate, OverlayNeedsThePartnersFrame)
{
    auto data = Measurement(6, 5, 4);
    auto partner = Measurement(6, 5, 2);
    CRmImg img(data->m_frames, data->m_background, data->m_palette, 0, &data->m_geometry);
    RmInfoBlock block = Block();
    // Frame 1 exists in both measurements, the partner having frames 0 and 1, so the overlay can
    // be drawn.
    block.frameCursors[0] = 1;
    img.SetFrameFromList(block, 1);
    const DibBuffer plain = img.GetBitmap();
    block.mergeOn = 1;
    block.mergePartner = partner.get();
    img.Update(block);
    EXPECT_NE(img.GetBitmap(), plain);
    EXPECT_EQ(img.GetPixelCountText().front(), '(');
    // The overlay's count text contains a colon, which the plain "(19/20)" form does not have.
    EXPECT_NE(img.GetPixelCountText().find(':'), std::string::npos);
    // Another copy, to compare with the bitmap after an update that has nothing to draw.
    const DibBuffer overlay = img.GetBitmap();
    // Frame 3 is beyond the partner's frames: the old bitmap stays.
    block.frameCursors[0] = 3;
    img.SetFrameFromList(block, 1);
    EXPECT_EQ(img.GetBitmap(), overlay);
    EXPECT_EQ(img.GetHistogram()[165], 0);  // cleared by every update
}

TEST(CRmImgUpdate, OtherBackgroundAndPicture)
{
    auto data = Measurement(6, 5, 1);
    auto other = Measurement(6, 5, 1);
    for (int i = 0; i < 30; ++i) other->m_background[i] = 2560;  // grey 200
    data->m_frames[0] = 0;                                       // top left not coloured
    CRmImg img(data->m_frames, data->m_background, data->m_palette, 0, &data->m_geometry);
    RmInfoBlock block = Block();
    block.imageSource = 1;
    block.mergePartner = other.get();
    img.Update(block);
    // Pixel (0, 4) is the top left one, set to 0 above, so the other measurement's background
    // shows through: 2560 x 50 / 64 / 10 = 200.
    EXPECT_EQ(img.GetBitmap().Pixel(0, 4)[0], 200);

    // A picture of the ROI size shows where nothing is coloured.
    testenv::TempDir dir;
    QImage pic(6, 5, QImage::Format_RGB32);
    pic.fill(qRgb(10, 20, 30));
    const std::string path = (dir / "pic.png").string();
    ASSERT_TRUE(pic.save(QString::fromStdString(path)));
    block.imageSource = 2;
    // The picture comes from its file, so this source needs no partner measurement.
    block.mergePartner = nullptr;
    img.SetPicture(path);
    img.Update(block);
    const std::uint8_t* p = img.GetBitmap().Pixel(0, 4);
    // The colour was given as red 10, green 20, blue 30 and is read back in the bitmap's order,
    // blue first.
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    // Interpolated: the picture is resampled to the zoomed size.
    block.interpolation = 1;
    block.zoom = 2;
    img.Update(block);
    ASSERT_EQ(img.GetZoomedBitmap().Width(), 12);
    const std::uint8_t* z = img.GetZoomedBitmap().Pixel(0, 9);
    EXPECT_EQ(z[0], 30);
    EXPECT_EQ(z[2], 10);
}

TEST(CRmImgUpdate, RebindFollowsANewSize)
{
    auto data = Measurement(6, 5, 1);
    CRmImg img(data->m_frames, data->m_background, data->m_palette, 0, &data->m_geometry);
    img.SetStripeMode(0, STRIPE_MODE_BEZIER1);
    img.MoveStripeHandle(0, 0, QPoint(1, 1), 0);
    auto bigger = Measurement(20, 10, 1);
    // The background comes before the frames here, the reverse of the constructor. Both are 16-bit
    // data, so swapped arguments may not be noticed by the compiler.
    img.Rebind(bigger->m_background, bigger->m_frames, &bigger->m_geometry);
    RmInfoBlock block = Block();
    img.Update(block);
    EXPECT_EQ(img.GetBitmap().Width(), 20);
    EXPECT_EQ(img.GetStripeMode(0), STRIPE_MODE_BEZIER1);  // modes stay
    // The moved point (1, 1) belonged to the old size. All points restart on the fifths of the new
    // one: 20 / 5 = 4 and 10 / 5 = 2.
    EXPECT_EQ(img.GetStripeEndPoint(0, 0), QPoint(4, 2));  // points reset
}

// The export renders each frame in turn without interpolation and writes one line per frame, then
// leaves the image on the frame it showed before.
TEST(CRmImgUpdate, PixelCountExport)
{
    msg::ScopedMessageCapture messages;
    auto data = Measurement(4, 2, 3);
    // Eight pixels per frame make index 8 the first pixel of frame 1, hence 7 in its line.
    data->m_frames[8] = 0;  // frame 1 has one pixel fewer
    CRmImg img(data->m_frames, data->m_background, data->m_palette, 0, &data->m_geometry);
    RmInfoBlock block = Block();
    // Times are relative to this frame, so frame 0 is listed at (0 - 1) x 2.5 = -2.50 ms.
    block.t0Frame = 1;
    block.inverse = 0;
    block.frameCursors[0] = 2;
    block.interpolation = 1;  // the export always renders plain
    block.zoom = 2;
    img.SetFrameFromList(block, 1);
    testenv::TempDir dir;
    const auto path = dir / "count.csv";
    ASSERT_EQ(img.ExportPixelCountCsv(path.string()), 1);
    EXPECT_EQ(testenv::ReadFile(path),
              "(4 x 2), samplingTime=2.50 ms\r\n"
              "All pixel num = 8\r\n"
              "Threshold = 20\r\n"
              "Gain = 50\r\n"
              "Frame No., Time(msec), Pixel num\r\n"
              "0, -2.50,0\r\n"  // level 140: below the threshold
              "1, 0.00,7\r\n"
              "2, 2.50,8\r\n");
    EXPECT_EQ(img.GetFrame(), 2);
    EXPECT_TRUE(messages.Messages().empty());
    const std::string bad = (dir / "no folder" / "x.csv").string();
    // The folder does not exist, so the file cannot be created: the call returns 0 and reports one
    // message that ends with the path.
    EXPECT_EQ(img.ExportPixelCountCsv(bad), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[RM 0270]: CSV File can not create! " + bad);
}

}  // namespace crmimgtest
