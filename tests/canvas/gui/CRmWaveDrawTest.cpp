// Pixel probes on rendered wave boxes at the positions the drawing rules give,
// and the texts the boxes draw.
#include "canvas/CRmWave.h"

#include "WaveDrawingSupport.h"
#include "canvas/CanvasSize.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using wavetest::RecordingDevice;
using wavetest::Surface;

const QColor kRed(255, 0, 0);
const QColor kGrey(100, 100, 100);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 255, 0);
constexpr std::uint32_t kRedRef = 0x000000FF;

struct Measurement {
    RmGeometry geo;
    std::vector<std::int16_t> frames, background;
    RmInfoBlock info;

    Measurement(int w, int h, int n)
    {
        geo.width = std::int16_t(w);
        geo.height = std::int16_t(h);
        geo.roiWidth = std::int16_t(w);
        geo.roiHeight = std::int16_t(h);
        geo.frameCount = std::uint16_t(n);
        geo.valueScale = 1;
        geo.averaging = 1.0f;
        geo.samplingTime = 1.0f;
        geo.seTotal = 1;
        frames.assign(std::size_t(w) * h * n, 0);
        background.assign(std::size_t(w) * h, 0);
        info.waveSize = 400;
        info.waveGain = 32;  // one pixel per unit
        info.imageGain = 50;
        info.displayBase = 128;
        info.threshold = 20;
        info.inverse = 1;
        info.waveFilterTime = 1;
        info.zoom = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(n - 1);
        info.frameCursors.fill(-1);
    }
    std::int16_t& P(int k, int x, int y)
    {
        return frames[(std::size_t(k) * geo.height + y) * geo.width + x];
    }
    std::int16_t& B(int x, int y) { return background[std::size_t(y) * geo.width + x]; }
};

constexpr int bx = 100, by = 300;

class CRmWaveDrawTest : public ::testing::Test {
protected:
    void SetUp() override { canvas::SetCanvasSize(QSize(1024, 2400)); }

    // A point wave at (5, 5) with value v(f) in frame f, computed and placed.
    std::unique_ptr<CRmWave> PointWave(Measurement& m, const std::function<int(int)>& v)
    {
        for (int f = 0; f < m.geo.frameCount; ++f)
            m.P(f, 5, 5) = std::int16_t(v(f));
        auto w = std::make_unique<CRmWave>(m.frames.data(), m.background.data(), QPoint(5, 5),
                                           m.geo.frameCount, kRedRef, false, m.geo);
        w->BindInfo(m.info);
        w->SetPosition(QPoint(bx, by), false);
        w->Compute(m.info);
        return w;
    }
    void Draw(CRmWave& w, Surface& s, RmInfoBlock& info, int mode = WAVE_DRAW_PREVIEW,
              bool first = false, bool fmaxRef = false)
    {
        QPainter p(&s.image);
        w.Draw(p, 10, 10, info, first, fmaxRef, mode);
    }
    std::vector<std::string> Texts(CRmWave& w, RmInfoBlock& info, bool first = true,
                                   bool fmaxRef = false, int mode = WAVE_DRAW_PREVIEW)
    {
        RecordingDevice dev;
        {
            QPainter p(&dev);
            w.Draw(p, 10, 10, info, first, fmaxRef, mode);
        }
        std::vector<std::string> out;
        for (const auto& t : dev.Texts())
            out.push_back(t.text);
        return out;
    }
    msg::ScopedMessageCapture messages;
};

int Value(int f) { return 6 + (f * 7) % 40; }  // 6 .. 45: the curve stays above the ticks

TEST_F(CRmWaveDrawTest, TimeAxisAndCurveVertices)
{
    Measurement m(20, 16, 101);
    auto w = PointWave(m, Value);
    Surface s;
    Draw(*w, s, m.info);
    const int yb = by + 50;
    // The axis from bx to bx + W (the end pixel left out), ticks every W / 10.
    // (bx, yb) itself belongs to the curve, which starts on the baseline.
    EXPECT_TRUE(s.Is(bx, yb, kRed));
    for (int x = bx + 1; x < bx + 400; ++x)
        ASSERT_TRUE(s.Is(x, yb, kGrey)) << x;
    for (int k = 0; k <= 10; ++k) {
        if (k > 0) {  // the curve rises from (bx, yb) over the first tick
            EXPECT_TRUE(s.Is(bx + 40 * k, yb - 5, kGrey)) << k;
        }
        EXPECT_TRUE(s.Is(bx + 40 * k, yb + 4, kGrey)) << k;
        EXPECT_TRUE(s.White(bx + 40 * k, yb + 5)) << k;
    }
    EXPECT_TRUE(s.White(bx + 41, yb + 4));
    EXPECT_TRUE(s.White(bx + 401, yb));
    // Frame f at x = bx + trunc(f x 400 / 100), value v at yb - v.
    for (int f = 0; f < 100; ++f)
        EXPECT_TRUE(s.Is(bx + 4 * f, yb - Value(f), kRed)) << f;
    EXPECT_EQ(w->GetVerticalScaleDrawn(), 32.0);
    // The marker of a preview: filled with the wave colour, white outline.
    EXPECT_TRUE(s.Is(15, 15, kRed));
    EXPECT_TRUE(s.Is(13, 13, kRed));
    EXPECT_TRUE(s.White(12, 12));
    EXPECT_TRUE(s.White(17, 17));
}

TEST_F(CRmWaveDrawTest, AxisDependsOnTheMode)
{
    Measurement m(20, 16, 101);
    auto w = PointWave(m, Value);
    struct Case {
        int mode;
        std::uint8_t xScale;
        bool axis;
    } cases[] = {
        {WAVE_DRAW_NORMAL, 0, false},          {WAVE_DRAW_NORMAL, 1, true},
        {WAVE_DRAW_SELECTED, 2, false},        {WAVE_DRAW_SELECTED, 1, true},
        {WAVE_DRAW_PREVIEW, 0, true},          {WAVE_DRAW_PREVIEW_NO_AXIS, 1, false},
    };
    for (const Case& c : cases) {
        m.info.xScale = c.xScale;
        Surface s;
        Draw(*w, s, m.info, c.mode);
        EXPECT_EQ(s.Is(bx + 2, by + 50, kGrey), c.axis) << c.mode << " " << int(c.xScale);
    }
}

TEST_F(CRmWaveDrawTest, SignClampBaselineZeroAndBold)
{
    Measurement m(20, 16, 101);
    auto w = PointWave(m, [](int f) { return f == 10 ? 1000 : (f == 20 ? -1000 : Value(f)); });
    {
        Surface s;
        Draw(*w, s, m.info);
        EXPECT_TRUE(s.Is(bx + 40, by + 50 - 200, kRed));  // clamped at 200 above
        EXPECT_TRUE(s.Is(bx + 80, by + 50 + 200, kRed));  // and below
        EXPECT_TRUE(s.White(bx + 4 * 30, by + 50 - Value(30) + 1));
    }
    {
        // Inverse off: positive values go down.
        m.info.inverse = 0;
        Surface s;
        Draw(*w, s, m.info);
        EXPECT_TRUE(s.Is(bx + 4 * 30, by + 50 + Value(30), kRed));
        m.info.inverse = 1;
    }
    {
        // Baseline at the bottom; the axis follows it only for the value 1.
        m.info.unsignedDisplay = 1;
        Surface s;
        Draw(*w, s, m.info);
        EXPECT_TRUE(s.Is(bx + 4 * 30, by + 100 - Value(30), kRed));
        EXPECT_TRUE(s.Is(bx + 2, by + 100, kGrey));
        m.info.unsignedDisplay = 2;
        Surface s2;
        Draw(*w, s2, m.info);
        EXPECT_TRUE(s2.Is(bx + 4 * 30, by + 100 - Value(30), kRed));
        EXPECT_TRUE(s2.Is(bx + 2, by + 50, kGrey));
        m.info.unsignedDisplay = 0;
    }
    {
        // Zero switch: relative to the first frame of the window.
        m.info.zero = 1;
        m.info.startFrame = 30;
        Surface s;
        Draw(*w, s, m.info);
        EXPECT_TRUE(s.Is(bx, by + 50, kRed));
        // Frames 30 .. 100: n = 70.
        EXPECT_TRUE(s.Is(bx + 5 * 400 / 70, by + 50 - (Value(35) - Value(30)), kRed));
        m.info.zero = 0;
        m.info.startFrame = 0;
    }
    {
        // Bold: a second copy one pixel lower.
        w->SetLineWidth(1);
        Surface s;
        Draw(*w, s, m.info);
        for (const int f : {30, 31, 50})
            EXPECT_TRUE(s.Is(bx + 4 * f, by + 51 - Value(f), kRed)) << f;
    }
}

TEST_F(CRmWaveDrawTest, TimeWindowRewritesTheBlock)
{
    Measurement m(20, 16, 80);
    auto w = PointWave(m, Value);
    m.info.startFrame = m.info.endFrame = 10;
    Surface s;
    Draw(*w, s, m.info);
    EXPECT_EQ(m.info.startFrame, 10);
    EXPECT_EQ(m.info.endFrame, 11);
    m.info.startFrame = m.info.endFrame = 79;
    Draw(*w, s, m.info);
    EXPECT_EQ(m.info.startFrame, 78);
    EXPECT_EQ(m.info.endFrame, 79);

    // 10 ms per division at 1 ms from frame 50: n = 100, frames 50 .. 79.
    m.info.divFlags = 2;
    m.info.divTime = 10.0f;
    m.info.startFrame = 50;
    m.info.endFrame = 60;
    Surface f;
    Draw(*w, f, m.info);
    EXPECT_EQ(m.info.endFrame, 79);
    for (int k = 50; k < 79; ++k)
        EXPECT_TRUE(f.Is(bx + (k - 50) * 4, by + 50 - Value(k), kRed)) << k;
    // Nothing right of frame 79 (bx + 116) but the axis.
    for (int x = bx + 118; x < bx + 400; ++x)
        for (int y = by; y < by + 50; ++y)
            ASSERT_TRUE(f.White(x, y) || f.Is(x, y, kGrey)) << x << "," << y;
}

// A time division of 1e30 ms: the span's frame count saturates at the end of
// int32, the window's right edge is taken where it cannot wrap (it stays
// there: the box keeps that scale, every frame at its left edge), and the
// block's end frame follows the span only as far as the data goes.
TEST_F(CRmWaveDrawTest, AFixedSpanBeyondInt32StaysAtItsEnd)
{
    Measurement m(20, 16, 80);
    auto w = PointWave(m, Value);
    m.info.divFlags = 2;
    m.info.divTime = 1e30f;
    m.info.startFrame = 1;
    m.info.endFrame = 40;
    Surface s;
    Draw(*w, s, m.info);
    EXPECT_EQ(m.info.startFrame, 1);
    EXPECT_EQ(m.info.endFrame, 79);
    // Frames 1 .. 79 all fall on x = bx: the curve is a vertical run there.
    EXPECT_TRUE(s.Is(bx, by + 50 - Value(1), kRed));
    for (int x = bx + 2; x < bx + 400; ++x)
        for (int y = by; y < by + 50; ++y)
            ASSERT_TRUE(s.White(x, y) || s.Is(x, y, kGrey)) << x << "," << y;
    // Frames at x: from the start frame at the box's left edge to the last
    // frame of the data anywhere right of it.
    EXPECT_EQ(w->GetFrameAtX(bx), 1);
    EXPECT_EQ(w->GetFrameAtX(bx + 1), 79);
    EXPECT_EQ(w->GetFrameAtX(bx + 400), 79);
    EXPECT_EQ(w->FrameLineX(m.info, 79), bx);
}

TEST_F(CRmWaveDrawTest, CursorAndThresholdLines)
{
    Measurement m(20, 16, 101);
    auto w = PointWave(m, [](int) { return 0; });
    m.info.frameLine = 1;
    m.info.frameCursors = {12, 40, -1, 70, -1, -1, -1, -1};
    m.info.thresholdLine = 1;
    m.info.waveGain = 50;  // vertical scale 50, image gain 50: t = 20
    Surface s;
    Draw(*w, s, m.info, WAVE_DRAW_PREVIEW_NO_AXIS);
    // Dotted: three pixels on, three off, from the top of the box.
    for (const int x : {bx + 48, bx + 160}) {
        EXPECT_TRUE(s.Is(x, by, kBlue)) << x;
        EXPECT_TRUE(s.Is(x, by + 2, kBlue)) << x;
        EXPECT_TRUE(s.White(x, by + 3)) << x;
    }
    EXPECT_TRUE(s.White(bx + 280, by));
    EXPECT_TRUE(s.Is(bx, by + 70, kBlue));
    EXPECT_TRUE(s.Is(bx, by + 30, kBlue));
    EXPECT_TRUE(s.Is(bx + 6, by + 30, kBlue));
    EXPECT_TRUE(s.White(bx + 3, by + 30));
    // A cursor at the last frame lies at bx + W: not drawn.
    m.info.frameCursors = {100, -1, -1, -1, -1, -1, -1, -1};
    m.info.unsignedDisplay = 1;  // bottom baseline: only the upper threshold line
    Surface b;
    Draw(*w, b, m.info, WAVE_DRAW_PREVIEW_NO_AXIS);
    EXPECT_TRUE(b.White(bx + 400, by));
    EXPECT_TRUE(b.Is(bx, by + 80, kBlue));
    EXPECT_TRUE(b.White(bx, by + 120));
}

TEST_F(CRmWaveDrawTest, MarkerUsesMergePenNotScreen)
{
    Measurement m(20, 16, 11);
    auto w = PointWave(m, Value);
    // On white the pen colour shows; on black (NOT screen = white) white.
    Surface white;
    Draw(*w, white, m.info, WAVE_DRAW_NORMAL);
    // Rectangles (P - 1, P1) = (14,14)-(16,16), then (P, P1): the pixel P is
    // drawn twice, red | NOT red = white.
    EXPECT_TRUE(white.Is(14, 14, kRed));
    EXPECT_TRUE(white.Is(15, 14, kRed));
    EXPECT_TRUE(white.White(15, 15));
    Surface black;
    black.image.fill(Qt::black);
    Draw(*w, black, m.info, WAVE_DRAW_NORMAL);
    EXPECT_EQ(black.At(14, 14), QColor(Qt::white));
    EXPECT_EQ(black.At(15, 15), kRed);
    EXPECT_EQ(black.At(16, 16), QColor(Qt::black));
    // Selected: filled white, drawn twice.
    Surface sel;
    sel.image.fill(Qt::black);
    Draw(*w, sel, m.info, WAVE_DRAW_SELECTED);
    EXPECT_EQ(sel.At(12, 12), QColor(Qt::white));
    EXPECT_EQ(sel.At(17, 17), QColor(Qt::white));
}

TEST_F(CRmWaveDrawTest, RegionOnTheImage)
{
    Measurement m(20, 16, 11);
    auto w = PointWave(m, Value);
    w->SetRegion({{2, 3}, {5, 3}, {5, 5}, {2, 5}}, ROI_SHAPE_RECTANGLE);
    w->Compute(m.info);
    Surface s;
    Draw(*w, s, m.info, WAVE_DRAW_NORMAL);
    for (int y = 13; y < 15; ++y)
        for (int x = 12; x < 15; ++x)
            EXPECT_TRUE(s.Is(x, y, kRed)) << x << "," << y;
    EXPECT_TRUE(s.White(15, 15));
    EXPECT_TRUE(s.White(11, 13));
    // A list of pixels: each as a small square around the pixel.
    w->SetRegion({{8, 8}}, ROI_SHAPE_LINE);
    Surface l;
    Draw(*w, l, m.info, WAVE_DRAW_NORMAL);
    EXPECT_TRUE(l.Is(17, 17, kRed));
    EXPECT_TRUE(l.Is(18, 18, kRed));
    EXPECT_TRUE(l.White(19, 19));
}

TEST_F(CRmWaveDrawTest, PointerLineLeavesTheMarkerTowardsTheBox)
{
    Measurement m(20, 16, 11);
    auto w = PointWave(m, Value);
    m.info.pointerLine = 1;
    // Box below and right of the marker (15, 15): from (16, 16) to (bx, by + 50).
    Surface s;
    Draw(*w, s, m.info, WAVE_DRAW_PREVIEW_NO_AXIS);
    auto redInRow = [](const Surface& sf, int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            if (sf.Is(x, y, kRed))
                return true;
        return false;
    };
    // Half way down the line lies near x = (16 + 100) / 2.
    EXPECT_TRUE(redInRow(s, (16 + 350) / 2, 55, 60));
    // Box up and left of a marker at (405, 405): to the middle of its right edge.
    w->SetPosition(QPoint(10, 10), false);
    Surface u;
    {
        QPainter p(&u.image);
        w->Draw(p, 400, 400, m.info, false, false, WAVE_DRAW_PREVIEW_NO_AXIS);
    }
    EXPECT_TRUE(redInRow(u, 380, 404, 406));
    EXPECT_TRUE(redInRow(u, 232, 404, 410));
    EXPECT_FALSE(redInRow(u, 232, 0, 300));
}

TEST_F(CRmWaveDrawTest, InvalidPointReportedOnce)
{
    Measurement m(20, 16, 11);
    auto w = PointWave(m, Value);
    RmWaveRecord rec;
    w->GetRecord(rec);
    rec.point = QPoint(25, 3);
    w->SetRecord(rec);
    Surface s;
    Draw(*w, s, m.info);
    Draw(*w, s, m.info);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error[RM 0400]: m_point Error2"});
    EXPECT_TRUE(s.White(bx + 2, by + 50));  // nothing drawn
    w->SetPoint(QPoint(3, 3));
    Draw(*w, s, m.info);
    w->SetRecord(rec);
    Draw(*w, s, m.info);
    EXPECT_EQ(messages.Messages().size(), 2u);
    // A negative point draws nothing, silently.
    rec.point = QPoint(-1, 3);
    w->SetRecord(rec);
    Surface n;
    Draw(*w, n, m.info);
    EXPECT_TRUE(n.White(bx + 2, by + 50));
    EXPECT_EQ(messages.Messages().size(), 2u);
}

TEST_F(CRmWaveDrawTest, TimeAndPercentLabels)
{
    Measurement m(20, 16, 101);
    m.geo.samplingTime = 0.5f;
    m.B(5, 5) = 1000;
    auto w = PointWave(m, Value);
    m.info.xScale = 1;
    m.info.yScale = 1;
    m.info.waveGain = 50;
    auto texts = Texts(*w, m.info);
    EXPECT_EQ(texts, (std::vector<std::string>{"5.00 ms/div", "1.600%/div"}));
    EXPECT_DOUBLE_EQ(w->GetPercentPerDiv(), 1.6);
    // Only the first wave carries the time label.
    EXPECT_EQ(Texts(*w, m.info, false), (std::vector<std::string>{"1.600%/div"}));
    // SE mode: x SE total / SE open.
    m.geo.seTotal = 3;
    m.geo.seOpen = 2;
    EXPECT_EQ(Texts(*w, m.info)[0], "7.50 ms/div");
    m.geo.seTotal = 1;
    // Background 0: the placeholder and -1.
    m.B(5, 5) = 0;
    EXPECT_EQ(Texts(*w, m.info, false), (std::vector<std::string>{"-----%/div"}));
    EXPECT_EQ(w->GetPercentPerDiv(), -1.0);
    // Fmax reference: the first wave only.
    m.info.fmax = 2000;
    EXPECT_EQ(Texts(*w, m.info, true, true),
              (std::vector<std::string>{"5.00 ms/div", "0.800%/div"}));
    EXPECT_EQ(Texts(*w, m.info, false, true), std::vector<std::string>{});
    // Personal mark at frame 40.
    m.geo.personalMarkFrame = 40;
    m.info.yScale = 0;
    m.info.xScale = 0;
    EXPECT_EQ(Texts(*w, m.info, false), std::vector<std::string>{"\u25B2"});
}

TEST_F(CRmWaveDrawTest, LabelPlacement)
{
    Measurement m(20, 16, 101);
    m.geo.samplingTime = 0.5f;
    auto w = PointWave(m, Value);
    m.info.xScale = 1;
    m.info.yScale = 1;
    RecordingDevice dev;
    {
        QPainter p(&dev);
        w->Draw(p, 10, 10, m.info, true, false, WAVE_DRAW_PREVIEW);
    }
    const auto* time = dev.Find("5.00 ms/div");
    ASSERT_TRUE(time);
    // Right-aligned with its top at (bx + W, yb): ends left of the edge,
    // baseline below the top.
    EXPECT_LT(time->baseline.x(), bx + 400);
    EXPECT_GT(time->baseline.x(), bx + 300);
    EXPECT_GT(time->baseline.y(), by + 50);
    const auto* pct = dev.Find("-----%/div");
    ASSERT_TRUE(pct);
    EXPECT_EQ(pct->baseline.x(), bx - 20);
    EXPECT_LT(pct->baseline.y(), by);
}

// ---- channel kinds ----

struct Analog {
    RmAnalogLayout layout;
    std::vector<std::int16_t> data;
    Analog(int channels, int spf, int frames)
    {
        layout.channelCount = std::int16_t(channels);
        layout.samplesPerFrame = std::int16_t(spf);
        layout.frameCount = std::uint16_t(frames);
        layout.rateFactor = 1;
        layout.scaleDivisor = 1;
        data.assign(std::size_t(channels) * spf * frames, 0);
    }
    std::int16_t& At(int c, int f, int s)
    {
        return data[(std::size_t(layout.frameCount) * (c - 1) + f) * layout.samplesPerFrame + s];
    }
};

TEST_F(CRmWaveDrawTest, AnalogSamplePositions)
{
    Measurement m(8, 8, 500);
    Analog a(2, 20, 500);
    for (int f = 0; f < 500; ++f)
        for (int s = 0; s < 20; ++s)
            a.At(2, f, s) = std::int16_t(41 * (s % 10));
    CRmWave w(a.data.data(), m.background.data(), 2, 500, kRedRef, a.layout, m.geo);
    w.SetPosition(QPoint(bx, by), false);
    m.info.analogGain = 10;
    m.info.startFrame = 0;
    m.info.endFrame = 100;
    Surface s;
    Draw(w, s, m.info);
    // 100 frames in 400 pixels: all 20 samples, sample s of frame k at
    // bx + ((20k + s) x 400) div 2000, value s % 10 pixels up.
    for (int k : {0, 7, 55})
        for (int smp : {1, 4, 9, 13})
            EXPECT_TRUE(s.Is(bx + (20 * k + smp) * 400 / 2000, by + 50 - smp % 10, kRed))
                << k << " " << smp;
    // 400 frames or more: sample 0 only, on the axis level.
    m.info.endFrame = 450;
    Surface one;
    Draw(w, one, m.info);
    for (int x = bx + 1; x < bx + 399; ++x)
        EXPECT_FALSE(one.Is(x, by + 45, kRed)) << x;
    // Detail offset 100: the absolute curve is 100 pixels higher.
    m.info.endFrame = 100;
    m.info.analogDetail = 1;
    a.layout.valueOffset = 100;
    Surface off;
    Draw(w, off, m.info);
    EXPECT_TRUE(off.Is(bx + (20 * 7 + 4) * 400 / 2000, by + 50 - 100 - 4, kRed));
    // Zero switch: the offset plays no part.
    m.info.zero = 1;
    Surface zero;
    Draw(w, zero, m.info);
    EXPECT_TRUE(zero.Is(bx + (20 * 7 + 4) * 400 / 2000, by + 50 - 4, kRed));
}

TEST_F(CRmWaveDrawTest, AnalogLabels)
{
    Measurement m(8, 8, 50);
    Analog a(2, 20, 50);
    CRmWave w(a.data.data(), m.background.data(), 2, 50, kRedRef, a.layout, m.geo);
    w.SetPosition(QPoint(bx, by), false);
    m.info.analogGain = 10;
    m.info.analogDetail = 1;
    m.info.yScale = 1;
    EXPECT_EQ(Texts(w, m.info, false), (std::vector<std::string>{"A2", "0.05V/div "}));
    a.layout.unitFlag = 1;
    EXPECT_EQ(Texts(w, m.info, false), (std::vector<std::string>{"A2", "50.00mV/div"}));
    // No channels: nothing at all.
    a.layout.channelCount = 0;
    EXPECT_TRUE(Texts(w, m.info, false).empty());
}

TEST_F(CRmWaveDrawTest, AdcReadsTheRawFrameLayoutOnly)
{
    Measurement m(128, 100, 11);
    // ADC input 6: column 18 of row 4s + 1.
    for (int f = 0; f < 11; ++f)
        for (int s = 0; s < 20; ++s)
            m.frames[std::size_t(12800) * f + 512 * s + 128 * 1 + 18] = std::int16_t(41 * s);
    RmAnalogLayout layout;
    layout.rateFactor = 1;
    CRmWave w(m.frames.data(), 11, kRedRef, layout, m.geo);
    w.SetAdcChannel(6);
    w.SetPosition(QPoint(bx, by), false);
    m.info.analogGain = 10;
    m.info.endFrame = 10;
    Surface s;
    Draw(w, s, m.info);
    // n = 10 < W: sample s of frame k at bx + ((20k + s) x 400) div 200.
    for (int k : {0, 3, 9})
        for (int smp : {2, 11, 19})
            EXPECT_TRUE(s.Is(bx + (20 * k + smp) * 2, by + 50 - smp, kRed)) << k << " " << smp;
    EXPECT_EQ(Texts(w, m.info, false), std::vector<std::string>{"ADC[6]"});

    // Another frame size: nothing drawn, nothing read.
    Measurement other(64, 64, 3);
    CRmWave x(other.frames.data(), 3, kRedRef, layout, other.geo);
    x.SetAdcChannel(1);
    x.SetPosition(QPoint(bx, by), false);
    Surface blank;
    Draw(x, blank, other.info);
    QImage white(blank.image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(blank.image, white);
}

TEST_F(CRmWaveDrawTest, StimulusBits)
{
    Measurement m(128, 100, 11);
    // Bit 8 in frame 2, bit 9 in frame 5 (column 8 of each sample row).
    for (int s = 0; s < 20; ++s) {
        m.frames[std::size_t(12800) * 2 + 128 * s + 8] = 0x100;
        m.frames[std::size_t(12800) * 5 + 128 * s + 8] = 0x200;
        m.frames[std::size_t(12800) * 7 + 128 * s + 3] = 0x10;
    }
    CRmWave w(m.frames.data(), m.background.data(), QPoint(0, 0), 11, kRedRef, false, m.geo);
    w.SetStimBits(0x300);
    w.SetPosition(QPoint(bx, by), false);
    m.info.endFrame = 10;
    Surface s;
    Draw(w, s, m.info);
    EXPECT_TRUE(s.Is(bx + 40 * 2 + 10, by + 10, kRed));  // frame 2 high
    EXPECT_TRUE(s.Is(bx + 40 * 5 + 10, by + 10, kRed));  // frame 5 high (either bit)
    EXPECT_TRUE(s.Is(bx + 40 * 3 + 10, by + 50, kRed));
    EXPECT_TRUE(s.White(bx + 40 * 7 + 10, by + 10));
    EXPECT_EQ(Texts(w, m.info, false), std::vector<std::string>{"Stim1+Stim2"});
    w.SetStimBits(STIM_BITS_PULSE1);
    Surface p;
    Draw(w, p, m.info);
    EXPECT_TRUE(p.Is(bx + 40 * 7 + 10, by + 10, kRed));
    EXPECT_TRUE(p.White(bx + 40 * 2 + 10, by + 10));
    EXPECT_EQ(Texts(w, m.info, false), std::vector<std::string>{"Pulse1"});
    w.SetStimBits(0x400);
    EXPECT_TRUE(Texts(w, m.info, false).empty());
}

AqsPulseInfo Train(std::int16_t unit = 0)
{
    AqsPulseInfo p;
    p.setDelay(1, 10);
    p.setDuration(1, 20);
    p.setCount(1, 3);
    p.setPulseInterval(1, 80);
    p.setTimeUnit(unit);
    p.setUsed(1, 1);
    return p;
}

TEST_F(CRmWaveDrawTest, PulseEdges)
{
    Measurement m(8, 8, 101);
    CRmWave w(Train(), 101, kRedRef, m.geo);
    w.SetStimChannel(1);
    w.SetPosition(QPoint(bx, by), false);
    m.info.endFrame = 100;  // 0 .. 100 ms in 400 pixels
    Surface s;
    Draw(w, s, m.info);
    const int low = by + 50, high = by + 10;
    for (const int rise : {40, 80, 120}) {
        const int fall = rise + 8;
        EXPECT_TRUE(s.Is(bx + rise, by + 30, kRed)) << rise;  // the rising edge
        EXPECT_TRUE(s.Is(bx + rise + 4, high, kRed)) << rise;
        EXPECT_TRUE(s.Is(bx + fall, by + 30, kRed)) << fall;
        EXPECT_TRUE(s.White(bx + rise - 1, by + 30)) << rise;
        EXPECT_TRUE(s.White(bx + fall + 1, by + 30)) << fall;
        EXPECT_TRUE(s.White(bx + fall + 2, high)) << fall;
    }
    EXPECT_TRUE(s.Is(bx + 20, low, kRed));
    EXPECT_TRUE(s.Is(bx + 300, low, kRed));
    EXPECT_TRUE(s.Is(bx + 399, low, kRed));
    EXPECT_EQ(Texts(w, m.info, false), std::vector<std::string>{"Stim CH1"});

    // Seconds: the first rise lies beyond the window; a low line only.
    CRmWave sec(Train(3), 101, kRedRef, m.geo);
    sec.SetStimChannel(1);
    sec.SetPosition(QPoint(bx, by), false);
    Surface l;
    Draw(sec, l, m.info);
    for (int x = bx; x < bx + 400; ++x) {
        ASSERT_TRUE(l.Is(x, low, kRed)) << x;
        ASSERT_TRUE(l.White(x, high)) << x;
    }
}

TEST_F(CRmWaveDrawTest, PulseHighAtTheStartOfTheWindow)
{
    Measurement m(8, 8, 101);
    CRmWave w(Train(), 101, kRedRef, m.geo);
    w.SetStimChannel(1);
    w.SetPosition(QPoint(bx, by), false);
    // Window from 11 ms: the first pulse (10 .. 12 ms) is high at its start.
    m.info.startFrame = 11;
    m.info.endFrame = 61;  // 50 ms in 400 pixels: 8 pixels per ms
    Surface s;
    Draw(w, s, m.info);
    EXPECT_TRUE(s.Is(bx, by + 10, kRed));
    EXPECT_TRUE(s.Is(bx + 7, by + 10, kRed));
    EXPECT_TRUE(s.Is(bx + 8, by + 30, kRed));   // the fall at 12 ms
    EXPECT_TRUE(s.Is(bx + 72, by + 30, kRed));  // the next rise at 20 ms
    // First and last drawn frame the same (a fixed span from the last frame):
    // only the level line from bx to bx + W.
    m.info.startFrame = 100;
    m.info.endFrame = 100;
    m.info.divFlags = 2;
    m.info.divTime = 5.0f;
    Surface one;
    Draw(w, one, m.info);
    for (int x = bx; x < bx + 400; ++x)
        ASSERT_TRUE(one.Is(x, by + 50, kRed)) << x;
    EXPECT_TRUE(one.White(bx, by + 30));
}

TEST_F(CRmWaveDrawTest, StimulusOverlayFromThePartnersHeader)
{
    Measurement m(8, 8, 101);
    CRmWave w(Train(), 101, kRedRef, m.geo);
    w.SetStimChannel(1);
    w.SetPosition(QPoint(bx, by), false);
    m.info.endFrame = 100;
    // A new HX02 measurement: its header lines come from its pulse record.
    CRmData partner("partner.dmn");
    partner.m_geometry = m.geo;
    AqsPulseInfo other = Train();
    other.setDelay(1, 50);
    partner.m_pulseInfo = other;
    m.info.mergeOn = 1;
    m.info.mergePartner = &partner;
    Surface s;
    Draw(w, s, m.info);
    EXPECT_TRUE(s.Is(bx + 40, by + 30, kRed));
    EXPECT_TRUE(s.Is(bx + 200, by + 30, kGreen));  // the partner's rise at 50 ms
    EXPECT_TRUE(s.Is(bx + 208, by + 30, kGreen));
    // The header is read once: a changed record shows only for a new file.
    partner.m_pulseInfo.setDelay(1, 60);
    Surface again;
    Draw(w, again, m.info);
    EXPECT_TRUE(again.Is(bx + 200, by + 30, kGreen));
    partner.SetPath("other.dmn");
    Surface renamed;
    Draw(w, renamed, m.info);
    EXPECT_TRUE(renamed.Is(bx + 240, by + 30, kGreen));
    EXPECT_TRUE(renamed.White(bx + 200, by + 30));
    // The partner's channel 1 unused: no overlay.
    partner.m_pulseInfo.setUsed(1, 0);
    partner.SetPath("third.dmn");
    Surface unused;
    Draw(w, unused, m.info);
    EXPECT_TRUE(unused.White(bx + 240, by + 30));
    m.info.mergePartner = nullptr;
}

TEST_F(CRmWaveDrawTest, PixelCount)
{
    Measurement m(10, 10, 11);
    // Frame k has 10 k pixels over the threshold (value 100 with gain 50).
    for (int k = 0; k < 11; ++k)
        for (int i = 0; i < 10 * k; ++i)
            m.P(k, i % 10, i / 10) = 100;
    CRmWave w(m.frames.data(), m.background.data(), 11, kRedRef, false, m.geo);
    w.SetPosition(QPoint(bx, by), false);
    m.info.endFrame = 10;
    m.info.yScale = 1;
    m.info.xScale = 1;
    Surface s;
    Draw(w, s, m.info, WAVE_DRAW_NORMAL, true);
    EXPECT_EQ(w.GetValues()[7], 70.0);
    // M = 100: frame k at (bx + 40k, by + 100 - 10k).
    for (int k = 1; k < 10; ++k)
        EXPECT_TRUE(s.Is(bx + 40 * k, by + 100 - 10 * k, kRed)) << k;
    // The axis along the left and bottom edges, ticks below.
    EXPECT_TRUE(s.Is(bx + 3, by + 100, kGrey));
    EXPECT_TRUE(s.Is(bx, by + 60, kGrey));
    EXPECT_TRUE(s.Is(bx + 200, by + 104, kGrey));
    // Scale ticks with the wave pen.
    EXPECT_TRUE(s.Is(bx - 5, by + 25, kRed));
    EXPECT_EQ(Texts(w, m.info, true, false, WAVE_DRAW_NORMAL),
              (std::vector<std::string>{"over threshold", "1.00 ms/div", "100pix"}));
}

TEST_F(CRmWaveDrawTest, ValueReadOut)
{
    Measurement m(20, 16, 11);
    m.geo.averaging = 2.0f;
    m.B(5, 5) = 400;
    auto w = PointWave(m, [](int f) { return 10 * f; });
    RmInfoBlock& info = m.info;
    info.regionFrame = -1;
    {
        Surface s;
        Draw(*w, s, info);
    }
    auto readout = [&](int frame) {
        RecordingDevice dev;
        {
            QPainter p(&dev);
            w->DrawValueText(p, frame);
        }
        std::vector<std::string> out;
        for (const auto& t : dev.Texts())
            out.push_back(t.text);
        return out;
    };
    EXPECT_EQ(readout(4), (std::vector<std::string>{" pt=( 5, 5)", " bak=  400",
                                                    " val=20.00(5.000 %)"}));
    EXPECT_EQ(readout(-3)[2], " val=0.00(0.000 %)");
    EXPECT_TRUE(readout(11).empty());
    m.B(5, 5) = 0;
    EXPECT_EQ(readout(4)[2], " val=20.00(-----%)");
    info.fmax = 1000;
    EXPECT_EQ(readout(4)[1], " bakMax= 1000");
    EXPECT_EQ(readout(4)[2], " val=20.00(2.000 %)");
    // Bit 1: the computed value; a region adds the pixel total.
    info.fmax = 0;
    info.dispVal = 3;
    m.B(5, 5) = 400;
    w->Compute(info);
    EXPECT_EQ(readout(4), (std::vector<std::string>{" pt=( 5, 5)", " W/F-bak=400.00",
                                                    " W/F-val=20.00(5.000 %)"}));
    w->SetRegion({{4, 4}, {6, 4}, {6, 6}, {4, 6}}, ROI_SHAPE_RECTANGLE);
    w->Compute(info);
    EXPECT_EQ(readout(4).back(), " px-total=    4");
}

}  // namespace
