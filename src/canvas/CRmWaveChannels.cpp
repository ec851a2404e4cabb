// CRmWave: the channel kinds (ADC input, analog channel, stimulus bits,
// stimulus channel with its pulse outline, pixel count) and the value
// read-out beside a box.
#include "canvas/CRmWave.h"

#include "canvas/DrawingObjects.h"
#include "kernels/WaveFilters.h"
#include "canvas/WaveTimeWindow.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using gdi::PenPath;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Sample positions of the kinds with several samples per frame.
struct SampleLayout {
    int p = 1;      // samples per frame
    int drawn = 1;  // samples drawn per frame
    // Places sample s of frame f by its count of samples since the window start, so all samples of
    // the window share the box width evenly. With p = 20, w.n = 100 and W = 200, sample 10 of the
    // fourth frame gives 70 x 200 / 2000 = 7 pixels right of bx. The product is formed in 64 bits
    // before the division, and w.n must not be zero.
    int X(const WaveTimeWindow& w, int f, int s, int bx, int W) const
    {
        const long long k = f - w.first;
        return bx + int(((p * k + s) * (long long)W) / ((long long)p * w.n));
    }
};

SampleLayout MakeSamples(int p, const WaveTimeWindow& w, int W)
{
    SampleLayout s;
    s.p = std::max(1, p);
    // Once the window holds at least one frame per pixel, further samples of a frame would fall on
    // the same column, so one is enough. For W = 200, 199 frames still draw all p samples and 200
    // frames draw one.
    s.drawn = w.n >= W ? 1 : s.p;
    return s;
}

}  // namespace

// Common frame of the channel kinds: time window, axis, pen, cursor lines,
// time label and personal mark around the kind's own drawing.
namespace {

// Refers to the display block and geometry without copying them, so it must not outlive the draw
// call. W is the block's wave size as it stands, without the limit of 400 that optical boxes have.
struct ChannelBox {
    const RmInfoBlock& info;
    const RmGeometry& geo;
    WaveTimeWindow win;
    int bx, by, W;
};

void DrawAxis(QPainter& dc, const ChannelBox& b, bool pixelCount)
{
    if (!b.info.xScale)
        return;
    dc.setPen(GREY_PEN);
    const int step = b.W / 10;
    // Counts cannot be negative, so their axis runs along the bottom with an upright line at the
    // left. The other kinds swing both ways or step up from the middle and get their axis at half
    // height.
    if (pixelCount) {
        PenPath path(dc);
        path.MoveTo(b.bx, b.by);
        path.LineTo(b.bx, b.by + 100);
        path.LineTo(b.bx + b.W, b.by + 100);
        for (int k = 0; k <= 10; ++k)
            gdi::Line(dc, QPoint(b.bx + k * step, b.by + 95), QPoint(b.bx + k * step, b.by + 105));
    } else {
        gdi::Line(dc, QPoint(b.bx, b.by + 50), QPoint(b.bx + b.W, b.by + 50));
        for (int k = 0; k <= 10; ++k)
            gdi::Line(dc, QPoint(b.bx + k * step, b.by + 45), QPoint(b.bx + k * step, b.by + 55));
    }
}

// Leaves the dotted pen selected when the frame line is on, so code that draws with the wave's
// colour afterwards must select its pen again.
void DrawCursorLines(QPainter& dc, const ChannelBox& b)
{
    if (!b.info.frameLine)
        return;
    dc.setPen(DOTTED_BLUE_PEN);
    for (const std::int32_t cursor : b.info.frameCursors) {
        // The first negative entry ends the cursor list; entries behind it are not looked at.
        if (cursor < 0)
            break;
        const int x = b.win.X(cursor, b.bx, b.W);
        if (b.bx <= x && x < b.bx + b.W)
            gdi::Line(dc, QPoint(x, b.by), QPoint(x, b.by + 100));
    }
}

void DrawTimeLabel(QPainter& dc, const ChannelBox& b, const QFont& font, bool firstWave,
                   bool pixelCount)
{
    if (!firstWave || !b.info.xScale)
        return;
    // A division is a tenth of the window: a sampling time of 0.5 ms and 100 frames give 5.00
    // ms/div.
    float perDiv = b.geo.samplingTime * float(b.win.n) / 10.0f;
    // The time per division is stretched by seTotal / seOpen, so 4 and 2 turn 5 ms into 10 ms. The
    // test for zero keeps the division defined.
    if (b.geo.seTotal != 1 && b.geo.seOpen != 0)
        perDiv = perDiv * float(b.geo.seTotal) / float(b.geo.seOpen);
    const int y = pixelCount ? b.by + 100 : (b.info.xScaleLower ? b.by + 80 : b.by + 50);
    const QFont previous = dc.font();
    dc.setFont(font);
    gdi::Text(dc, b.bx + b.W, y, Q(text::FormatC("%.2f ms/div", double(perDiv))),
              gdi::AlignRight, gdi::AlignTop);
    dc.setFont(previous);
}

void DrawPersonalMark(QPainter& dc, const ChannelBox& b)
{
    // Frame 0 stands for no mark, and a window without frames has no place for one.
    if (b.geo.personalMarkFrame == 0 || b.win.n == 0)
        return;
    const int x = b.win.X(b.geo.personalMarkFrame, b.bx, b.W);
    if (b.bx <= x && x <= b.bx + b.W)
        gdi::Text(dc, x, b.by + 50, QStringLiteral("\u25B2"), gdi::AlignCenter, gdi::AlignTop);
}

// The vertical scale bar of the analog kinds.
void DrawScaleBar(QPainter& dc, int bx, int by)
{
    dc.setPen(GREY_PEN);
    gdi::Line(dc, QPoint(bx, by), QPoint(bx, by + 100));
    for (const int ty : {100, 75, 50, 25, 0})
        gdi::Line(dc, QPoint(bx - 5, by + ty), QPoint(bx + 5, by + ty));
}

// Analog gain G (tenths, negated with the inverse switch off) and offset o.
struct AnalogScale {
    float G = 0;
    int o = 0;
    int rate = 1;
    int Dy(int v) const
    {
        // With a gain of 1.0 and rate 1, 41 units move the curve by one pixel, so v = 410 gives
        // 10. The rate must not be zero.
        const float d = float(v) * G / float(rate * 41);
        // Limits a swing to 200 pixels either way, so a large sample can leave the 100-pixel box
        // but not run across the whole canvas.
        return std::clamp(TruncF(d), -200, 200);
    }
};

AnalogScale MakeAnalogScale(const RmInfoBlock& info, const RmAnalogLayout& layout)
{
    AnalogScale a;
    // The block keeps the gain in tenths, so 25 becomes 2.5. The curves subtract Dy from their
    // base line: with the inverse switch on positive samples go up, with it off the negated gain
    // sends them down.
    a.G = float(info.analogGain) / 10.0f;
    if (!info.inverse)
        a.G = -a.G;
    a.o = info.analogDetail == 1 ? layout.valueOffset : 0;
    a.rate = layout.rateFactor;
    return a;
}

// The frame store holds frames of the raw camera layout (128 x 100 words).
bool HasRawLayout(const RmGeometry& g) { return g.width == 128 && g.height == 100; }

// Opens a channel box: saves the painter, draws the axis and takes the wave pen.
ChannelBox OpenChannel(QPainter& dc, const RmInfoBlock& info, const RmGeometry& geo, QPoint pos,
                       bool pixelCount, const QPen& wavePen)
{
    const ChannelBox b{info, geo, WaveTimeWindow::Make(info, geo), pos.x(), pos.y(),
                       info.waveSize};
    // Paired with the restore in CloseChannel. A drawing method that has opened a box must
    // therefore reach CloseChannel on every path, or the painter keeps the changed pen and hints.
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    DrawAxis(dc, b, pixelCount);
    // Has to follow the axis, which leaves the grey pen selected.
    dc.setPen(wavePen);
    return b;
}

// The cursor lines and the time label over the kind's curves.
void DrawTimeMarks(QPainter& dc, const ChannelBox& b, const QFont& font, bool firstWave,
                   bool pixelCount)
{
    DrawCursorLines(dc, b);
    DrawTimeLabel(dc, b, font, firstWave, pixelCount);
}

// Closes a channel box: the personal mark, then the saved painter state.
void CloseChannel(QPainter& dc, const ChannelBox& b)
{
    DrawPersonalMark(dc, b);
    dc.restore();
}

// One word per drawn sample of the raw frames: frame f, sample s at
// f x WAVE_RAW_FRAME_WORDS + s x stride + column; yOf(word, base) gives the
// height. The curve is traced again one pixel lower for a thick line, and a
// merge partner of the raw layout is traced in green.
template <class YOf>
void TraceRawChannel(QPainter& dc, const ChannelBox& b, const SampleLayout& pos, int stride,
                     int column, const std::int16_t* frames, int frameCount, bool thick,
                     const QPen& wavePen, YOf&& yOf)
{
    // Traces one frame store. The window always comes from this wave's box, while the frame count
    // belongs to the data passed in, so a shorter partner simply ends earlier.
    auto curve = [&](const std::int16_t* data, int count, int base) {
        if (!data)
            return;
        PenPath path(dc);
        // The curve starts on the base line at the left edge, and the first sample is joined to
        // that point.
        path.MoveTo(b.bx, base);
        const int end = std::min(b.win.end, count - 1);
        for (int f = std::max(0, b.win.first); f <= end; ++f) {
            // The window's end frame only closes the curve, so its first sample is enough.
            const int drawn = f == b.win.end ? 1 : pos.drawn;
            for (int s = 0; s < drawn; ++s) {
                // The offset is computed in std::ptrdiff_t because 12800 x f no longer fits 32
                // bits from frame 167773 on.
                const int word =
                    data[std::ptrdiff_t(WAVE_RAW_FRAME_WORDS) * f + stride * s + column];
                path.LineTo(pos.X(b.win, f, s, b.bx, b.W), yOf(word, base));
            }
        }
    };
    curve(frames, frameCount, b.by + 50);
    if (thick)
        curve(frames, frameCount, b.by + 51);
    if (b.info.mergeOn && b.info.mergePartner) {
        const CRmData& q = *b.info.mergePartner;
        // A partner with another frame size has no sample words at these offsets, so it is left
        // out.
        if (q.m_frames && HasRawLayout(q.m_geometry)) {
            dc.setPen(GREEN_PEN);
            curve(q.m_frames, q.m_geometry.frameCount, b.by + 50);
            dc.setPen(wavePen);
        }
    }
}

}  // namespace

// Draws the wave's analog channel with the shared scale, then the same channel of the merge
// partner in green, and last the marks and the voltage scale. The curve lambda serves both data
// sets, so each is read by its own layout.
void CRmWave::DrawAnalog(QPainter& dc, bool firstWave)
{
    if (!m_info || !m_geometry || !m_analogLayout || m_analogLayout->channelCount == 0)
        return;
    const RmInfoBlock& info = *m_info;
    const RmAnalogLayout& lay = *m_analogLayout;
    const QPen wavePen = gdi::SolidPen(gdi::FromColorRef(m_color));
    const ChannelBox b = OpenChannel(dc, info, *m_geometry, m_position, false, wavePen);
    const AnalogScale sc = MakeAnalogScale(info, lay);
    gdi::Text(dc, b.bx, b.by + 50, Q(text::FormatC("A%d", int(m_analogChannel))), gdi::AlignRight,
              gdi::AlignBottom);

    const int ch = m_analogChannel;
    // One channel's samples: (frames x (c - 1) + f) x p + s, inside the data.
    auto curve = [&](const std::int16_t* data, std::size_t size, const RmAnalogLayout& l,
                     int lastFrame, int drawnPerFrame, int base, const AnalogScale& s) {
        // Channels count from 1; a number outside the layout draws no curve, though the box, axis
        // and marks still appear.
        if (!data || ch < 1 || ch > l.channelCount)
            return;
        const int p = std::max<int>(1, l.samplesPerFrame);
        // The number drawn per frame is chosen for this wave, so it is cut to what the given data
        // really holds: 20 wanted from a partner with 4 samples per frame gives 4.
        const SampleLayout pos{p, std::min(drawnPerFrame, p)};
        auto index = [&](int f, int smp) -> long long {
            // The channels lie one after another, each with all its frames. With 100 frames, 4
            // samples per frame and channel 2, sample 1 of frame 3 is at (100 + 3) x 4 + 1 = 413.
            return ((long long)l.frameCount * (ch - 1) + f) * p + smp;
        };
        auto sample = [&](int f, int smp, bool& ok) -> int {
            const long long i = index(f, smp);
            // The frame is tested on its own because a frame number past the end would still give
            // a valid index, but into the next channel's samples.
            ok = f >= 0 && f < int(l.frameCount) && i >= 0 && std::size_t(i) < size;
            return ok ? data[i] : 0;
        };
        bool ok0 = false;
        // Each curve takes its own first sample in the window as zero, so wave and partner both
        // start on the base line. A sample outside the data counts as 0 here.
        const int zeroRef = info.zero ? sample(b.win.first, 0, ok0) : 0;
        PenPath path(dc);
        path.MoveTo(b.bx, base);
        const int end = std::min(b.win.end, lastFrame);
        for (int f = b.win.first; f <= end; ++f) {
            const int count = f == b.win.end ? 1 : pos.drawn;
            for (int smp = 0; smp < count; ++smp) {
                bool ok = false;
                int v = sample(f, smp, ok);
                // A skipped sample adds no point, so the line runs straight between its
                // neighbours.
                if (!ok)
                    continue;
                int y;
                // With the zero switch on the height is a difference of two samples, so the fixed
                // offset is not applied.
                if (info.zero) {
                    v -= zeroRef;
                    y = base - s.Dy(v);
                } else {
                    y = (base - s.o) - s.Dy(v);
                }
                path.LineTo(pos.X(b.win, f, smp, b.bx, b.W), y);
            }
        }
    };
    // The analog data comes as a bare pointer, so its size has to be worked out from the layout.
    // The partner's data is a vector and brings its own.
    const std::size_t ownSize = std::size_t(std::max<int>(0, lay.channelCount)) *
                                std::size_t(lay.frameCount) *
                                std::size_t(std::max<int>(1, lay.samplesPerFrame));
    const SampleLayout own = MakeSamples(lay.samplesPerFrame, b.win, b.W);
    curve(m_analogData, ownSize, lay, b.win.end, own.drawn, b.by + 50, sc);
    if (m_lineWidth != 0)
        curve(m_analogData, ownSize, lay, b.win.end, own.drawn, b.by + 51, sc);
    if (info.mergeOn && info.mergePartner) {
        const CRmData& q = *info.mergePartner;
        if (!q.m_analogData.empty() && ch <= q.m_analogLayout.channelCount) {
            // The partner is drawn with this wave's gain and offset, but its samples are scaled by
            // its own rate factor.
            AnalogScale s2 = sc;
            s2.rate = q.m_analogLayout.rateFactor;
            dc.setPen(GREEN_PEN);
            curve(q.m_analogData.data(), q.m_analogData.size(), q.m_analogLayout,
                  int(q.m_geometry.frameCount) - 1, own.drawn, b.by + 50, s2);
            dc.setPen(wavePen);
        }
    }
    DrawTimeMarks(dc, b, m_font, firstWave, false);
    if (info.yScale) {
        DrawScaleBar(dc, b.bx, b.by);
        const int g = info.analogGain;
        // The gain and the scale divisor both divide below, so the label is left out when either
        // is zero.
        if (info.analogDetail == 1 && g != 0 && lay.scaleDivisor != 0) {
            // Gain 10 gives 102.5; range code 0 turns this into 102.5 x 1000 / 2050 = 50. With a
            // scale divisor of 1 the label reads 50.00mV/div, or 0.05V/div when the unit flag is
            // 0. An unlisted range code keeps the value as it is.
            double V = 1025.0 / double(g);
            switch (lay.rangeCode) {
            case 0: V = V * 1000.0 / 2050.0; break;
            case 1: V = V * 160000.0 / 32800.0 * 0.5; break;
            case 2: V = V * 10000.0 / 2050.0; break;
            case 3: V = V * 25000.0 / 2050.0; break;
            case 4: V = V * 100000.0 / 2050.0; break;
            default: break;
            }
            const std::string label =
                lay.unitFlag == 0
                    ? text::FormatC("%.2fV/div ", V / (double(lay.scaleDivisor) * 1000.0))
                    : text::FormatC("%.2fmV/div", V / double(lay.scaleDivisor));
            const QFont previous = dc.font();
            dc.setFont(m_font);
            gdi::Text(dc, b.bx - 20, b.by, Q(label), gdi::AlignLeft, gdi::AlignBottom);
            dc.setFont(previous);
        }
    }
    CloseChannel(dc, b);
}

void CRmWave::DrawAdc(QPainter& dc, bool firstWave)
{
    // Only frame stores of the raw camera layout carry ADC samples; other
    // data shows nothing and nothing is read outside the store.
    if (!m_info || !m_geometry || !HasRawLayout(*m_geometry))
        return;
    const RmInfoBlock& info = *m_info;
    const QPen wavePen = gdi::SolidPen(gdi::FromColorRef(m_color));
    const ChannelBox b = OpenChannel(dc, info, *m_geometry, m_position, false, wavePen);
    gdi::Text(dc, b.bx, b.by, Q(text::FormatC("ADC[%d]", int(m_adcChannel))), gdi::AlignLeft,
              gdi::AlignBottom);
    // Stands in when the wave has no analog layout: a rate of 1 leaves the scale to the gain alone
    // and keeps the division in Dy defined.
    RmAnalogLayout none;
    none.rateFactor = 1;
    const AnalogScale sc = MakeAnalogScale(info, m_analogLayout ? *m_analogLayout : none);
    const int c = m_adcChannel;
    // Channels 1 to 4 sit at words 16, 144, 272 and 400, and channels 5 to 8 two words further on,
    // so channel 7 is at 128 x 2 + 18 = 274.
    const int column = c <= 4 ? 128 * (c - 1) + 16 : 128 * (c - 5) + 18;
    const SampleLayout pos = MakeSamples(20, b.win, b.W);
    // Samples follow each other every 512 words, four rows of 128. The last one of channel 8 is at
    // 19 x 512 + 402 = 10130, still inside the 12800 words of a frame. The zero switch has no
    // effect on this kind.
    TraceRawChannel(dc, b, pos, 512, column, m_frames, m_geometry->frameCount, m_lineWidth != 0,
                    wavePen, [&](int v, int base) { return base - sc.Dy(v) - sc.o; });
    DrawTimeMarks(dc, b, m_font, firstWave, false);
    if (info.yScale)
        DrawScaleBar(dc, b.bx, b.by);
    CloseChannel(dc, b);
}

void CRmWave::DrawStimulusBits(QPainter& dc, bool firstWave)
{
    if (!m_info || !m_geometry || !HasRawLayout(*m_geometry))
        return;
    const RmInfoBlock& info = *m_info;
    const QPen wavePen = gdi::SolidPen(gdi::FromColorRef(m_color));
    const ChannelBox b = OpenChannel(dc, info, *m_geometry, m_position, false, wavePen);
    // The low byte decides which word column is read: any bit set there selects the pulse column,
    // otherwise the stimulus column is used.
    const bool stimColumn = (m_stimBits & 0xFF) == 0;
    const char* label = nullptr;
    if (stimColumn) {
        if (m_stimBits == 0x100)
            label = "Stim1";
        else if (m_stimBits == 0x200)
            label = "Stim2";
        else if (m_stimBits == 0x300)
            label = "Stim1+Stim2";
    } else {
        if (m_stimBits == 0x10)
            label = "Pulse1";
        else if (m_stimBits == 0x20)
            label = "Pulse2";
        else if (m_stimBits == 0x30)
            label = "Pulse1+Pulse2";
    }
    // A combination without a name of its own is still traced, only without a label.
    if (label)
        gdi::Text(dc, b.bx, b.by, QString::fromLatin1(label), gdi::AlignLeft, gdi::AlignBottom);
    const int column = stimColumn ? 8 : 3;
    // The 20 samples of a frame are one row of 128 words apart, so they come from its first 20
    // rows.
    const SampleLayout pos = MakeSamples(20, b.win, b.W);
    const std::int32_t bits = m_stimBits;
    // High while a bit is set; the base carries the one-pixel shift of a thick line.
    TraceRawChannel(dc, b, pos, 128, column, m_frames, m_geometry->frameCount, m_lineWidth != 0,
                    wavePen, [&](std::int32_t word, int base) {
                        // One set bit is enough, so with 0x300 the curve is high while either
                        // stimulus is on. High is 40 pixels above the base line.
                        const int y = (word & bits) != 0 ? b.by + 10 : b.by + 50;
                        return y + (base - (b.by + 50));
                    });
    DrawTimeMarks(dc, b, m_font, firstWave, false);
    CloseChannel(dc, b);
}

const AqsPulseInfo* CRmWave::PartnerPulseInfo(const CRmData& partner)
{
    // The partner's header is read once and kept; a different partner (or
    // the same one renamed) is read again.
    if (m_partnerPulseInfo && m_partnerPulseOwner == &partner &&
        m_partnerPulsePath == partner.GetPath())
        return m_partnerPulseInfo.get();
    m_partnerPulseOwner = &partner;
    m_partnerPulsePath = partner.GetPath();
    std::vector<std::string> lines;
    auto record = std::make_unique<AqsPulseInfo>();
    // GetHeaderText only reads the measurement and its files.
    if (const_cast<CRmData&>(partner).GetHeaderText(lines) == 1)
        CRmData::ParsePulseInfo(lines, *record);
    // The record is kept even when the header could not be read, so a failing file is not opened
    // again at every repaint. The result is never null and belongs to the wave; it stays valid
    // until another partner is read.
    m_partnerPulseInfo = std::move(record);
    return m_partnerPulseInfo.get();
}

void CRmWave::DrawStimulusChannel(QPainter& dc, bool firstWave)
{
    if (!m_info || !m_geometry)
        return;
    const RmInfoBlock& info = *m_info;
    // A thick line uses a pen two pixels wide here instead of the second trace of the sampled
    // kinds.
    const QPen wavePen = gdi::SolidPen(gdi::FromColorRef(m_color), m_lineWidth != 0 ? 2 : 1);
    const ChannelBox b = OpenChannel(dc, info, *m_geometry, m_position, false, wavePen);
    if (m_stimChannel == 1 || m_stimChannel == 2) {
        gdi::Text(dc, b.bx, b.by, m_stimChannel == 1 ? QStringLiteral("Stim CH1")
                                                     : QStringLiteral("Stim CH2"),
                  gdi::AlignLeft, gdi::AlignBottom);
        DrawStimulusPulses(dc, m_pulseInfo, *m_geometry);
        if (info.mergeOn && info.mergePartner) {
            const CRmData& q = *info.mergePartner;
            const AqsPulseInfo* other = PartnerPulseInfo(q);
            if (other && other->used(m_stimChannel) == 1) {
                dc.setPen(GREEN_PEN);
                // The partner's own geometry is passed because its sampling time places both its
                // window and its pulses.
                DrawStimulusPulses(dc, *other, q.m_geometry);
                dc.setPen(wavePen);
            }
        }
    }
    DrawTimeMarks(dc, b, m_font, firstWave, false);
    CloseChannel(dc, b);
}

// Builds the list of rising and falling edges in ms, then walks it once to draw a low or high
// outline. It draws with the pen the caller has selected, which is how the partner's train becomes
// green.
void CRmWave::DrawStimulusPulses(QPainter& dc, const AqsPulseInfo& pi, const RmGeometry& geometry)
{
    if (!m_info)
        return;
    const int ch = m_stimChannel;
    if (ch != 1 && ch != 2)
        return;
    const RmInfoBlock& info = *m_info;
    const int bx = m_position.x(), by = m_position.y(), W = info.waveSize;
    const float ts = geometry.samplingTime;

    // 1. The channel's train, in ms.
    float d = float(pi.delay(ch));
    // Duration and interval come in tenths: 15 gives a pulse of 1.5 and 85 a gap of 8.5. The gap
    // runs from the end of one pulse to the start of the next, so the period is a + b.
    float a = float(double(pi.duration(ch)) / 10.0);
    float b = float(double(pi.pulseInterval(ch)) / 10.0);
    const int N = pi.count(ch);
    float e[3] = {0, 0, 0};
    if (ch == 1)
        for (int i = 0; i < 3; ++i)
            e[i] = float(double(pi.delayedStim(i)) / 10.0);
    // A delay given in frames becomes a time through the sampling time: 10 frames of 0.5 ms are 5
    // ms.
    if (pi.delayInFrames() != 0)
        d = d * ts;
    if (pi.timeUnit() == 3) {
        d *= 1000.0f;
        a *= 1000.0f;
        b *= 1000.0f;
    }

    // 2. Edges in time order: the train, then the delayed pulses.
    struct Edge {
        float t;
        bool rise;
    };
    std::vector<Edge> edges;
    // Room for two edges per pulse of the train and for three delayed pulses.
    edges.reserve(std::size_t(2 * N + 6));
    for (int i = 0; i < N; ++i) {
        // With d = 5, a = 1.5 and b = 8.5 the pulses rise at 5, 15 and 25 and fall at 6.5, 16.5
        // and 26.5.
        const float r = d + float(i) * (a + b);
        edges.push_back({r, true});
        edges.push_back({r + a, false});
    }
    if (ch == 1) {
        // T is the end of the last pulse: three pulses of the example above give 5 + 4.5 + 17 =
        // 26.5. Each delayed pulse counts from the end of the one before, so a first delay of 3.5
        // rises at 30 and falls at 31.5.
        float T = d + float(N) * a + float(N - 1) * b;
        for (const float ei : e) {
            // The first zero ends the delayed pulses, even if a later entry is set.
            if (ei == 0.0f)
                break;
            edges.push_back({T + ei, true});
            T = T + ei + a;
            edges.push_back({T, false});
        }
    }

    // 3. Window.
    const WaveTimeWindow win = WaveTimeWindow::Make(info, geometry);
    const float t0 = float(win.first) * ts, t1 = float(win.end) * ts;
    const int low = by + 50, high = by + 10;
    PenPath path(dc);

    // 4. Start level.
    int level = low;
    const Edge* firstEdge = nullptr;
    // A train that begins inside or after the window starts low. Otherwise the first edge still to
    // come tells the level: a fall means the window opens within a pulse. This relies on the edges
    // being in time order.
    if (d >= t0) {
        if (!edges.empty())
            firstEdge = &edges.front();
    } else {
        for (const Edge& ed : edges)
            if (ed.t >= t0) {
                firstEdge = &ed;
                break;
            }
        level = firstEdge && !firstEdge->rise ? high : low;
    }
    path.MoveTo(bx, level);
    // A window without length would divide by zero in X, so a flat line stands for it.
    if (!(t1 > t0)) {
        path.LineTo(bx + W, level);
        return;
    }
    // Times before the window fall on the left edge. With a window of 0 to 100 ms and W = 200, an
    // edge at 15 ms lands at bx + 30.
    auto X = [&](float t) {
        if (t < t0)
            t = t0;
        return TruncF((t - t0) * float(W) / (t1 - t0) + float(bx));
    };
    // An edge less than one pixel from the left border would land on bx, where the loop below
    // draws no step. It is drawn here as an upright line on the border.
    if (firstEdge && W > 0 && firstEdge->t - t0 < (t1 - t0) / float(W) && d < t1) {
        level = firstEdge->rise ? high : low;
        path.LineTo(bx, level);
    }

    // 5. The edges: the stretch at the current level, then the step.
    for (const Edge& ed : edges) {
        if (ed.t > t1)
            break;
        const int x = X(ed.t);
        if (bx < x && x <= bx + W)
            path.LineTo(x, level);
        const int next = ed.rise ? high : low;
        // A fall on the right border gets its step here; a rise there is drawn by the closing
        // line, which ends at the new level.
        const bool stepDrawn = ed.rise ? (bx < x && x < bx + W) : (bx < x && x <= bx + W);
        if (stepDrawn) {
            path.MoveTo(x, level);
            path.LineTo(x, next);
        }
        // The level follows edges that draw nothing too, so those before the window still leave
        // the right level for the first visible stretch.
        level = next;
    }

    // 6. The last stretch to the right edge.
    if (t1 < d)
        level = low;
    path.LineTo(bx + W, level);
}

void CRmWave::DrawPixelCount(QPainter& dc, bool firstWave)
{
    if (!m_info || !m_geometry)
        return;
    const RmInfoBlock& info = *m_info;
    const QPen wavePen = gdi::SolidPen(gdi::FromColorRef(m_color));
    const ChannelBox b = OpenChannel(dc, info, *m_geometry, m_position, true, wavePen);
    gdi::Text(dc, b.bx, b.by + 102, QStringLiteral("over threshold"), gdi::AlignLeft,
              gdi::AlignTop);

    // Scale: the largest count over all frames reaches the top of the box.
    double maxAll = 0;
    // The maximum covers every frame and not just the window, so the scale stays the same when the
    // window moves.
    for (const double v : m_values)
        maxAll = std::max(maxAll, v);
    int M = TruncD(maxAll);
    // Without any counted pixel the scale is 1, which avoids a division by zero and keeps the
    // curve on the bottom line.
    if (M == 0)
        M = 1;
    const int nValues = int(m_values.size());
    const int nMerge = int(m_mergeValues.size());
    auto curve = [&](const std::vector<double>& values, int n, int lastFrame, double ratio,
                     int base) {
        PenPath path(dc);
        path.MoveTo(b.bx, base);
        const int end = std::min(b.win.end, lastFrame);
        for (int f = b.win.first; f <= end; ++f) {
            if (f < 0 || f >= n)
                continue;
            const int x = b.bx + int((long long)(f - b.win.first) * b.W / b.win.n);
            // With M = 50 a count of 25 stands 50 pixels above the base. The ratio is 1 for the
            // wave itself and changes only the partner's height.
            const int y = TruncD(double(base) - values[std::size_t(f)] * ratio * 100.0 / double(M));
            path.LineTo(x, y);
        }
    };
    curve(m_values, nValues, b.win.end, 1.0, b.by + 100);
    if (m_lineWidth != 0)
        curve(m_values, nValues, b.win.end, 1.0, b.by + 101);
    if (info.mergeOn && info.mergePartner && nMerge > 0) {
        double ratio = 1.0;
        if (info.mergeParams.AlignMaximum() != 0) {
            int my = 0, mx = 0;
            // Unlike M, these two maxima are taken inside the window, so the peaks that are
            // matched are the ones on view.
            for (int f = std::max(0, b.win.first); f <= b.win.end; ++f) {
                if (f < nValues)
                    my = std::max(my, TruncD(m_values[std::size_t(f)]));
                if (f < nMerge)
                    mx = std::max(mx, TruncD(m_mergeValues[std::size_t(f)]));
            }
            // Maxima of 40 here and 80 in the partner give 0.5, which brings the partner's peak to
            // this wave's height. A maximum of zero counts as 1 so the ratio stays defined and
            // nonzero.
            ratio = double(my == 0 ? 1 : my) / double(mx == 0 ? 1 : mx);
        }
        dc.setPen(GREEN_PEN);
        curve(m_mergeValues, nMerge, int(info.mergePartner->m_geometry.frameCount) - 1, ratio,
              b.by + 100);
        dc.setPen(wavePen);
    }
    DrawTimeMarks(dc, b, m_font, firstWave, true);
    if (info.yScale) {
        // The cursor lines may have left their dotted pen selected.
        dc.setPen(wavePen);
        for (const int ty : {0, 25, 50, 75})
            gdi::Line(dc, QPoint(b.bx - 5, b.by + ty), QPoint(b.bx + 5, b.by + ty));
        gdi::Text(dc, b.bx, b.by, Q(text::FormatC("%dpix", M)), gdi::AlignCenter,
                  gdi::AlignBottom);
    }
    CloseChannel(dc, b);
}

// Writes the read-out for one frame to the right of the box, one line every 20 pixels. A
// pixel-count wave shows only its count; otherwise the point, the reference and the value with its
// percentage follow.
void CRmWave::DrawValueText(QPainter& dc, std::int32_t frame)
{
    if (!m_info || !m_geometry)
        return;
    const RmInfoBlock& info = *m_info;
    const RmGeometry& geo = *m_geometry;
    const int x0 = m_position.x() + info.waveSize;
    const int by = m_position.y();
    // The text takes the colour of the pen selected on entry, so the caller has to select the
    // wanted pen first.
    const QColor color = dc.pen().color();
    auto line = [&](int y, const std::string& s) {
        gdi::Text(dc, x0, y, Q(s), gdi::AlignLeft, gdi::AlignTop, color);
    };
    if (m_isPixelCount) {
        // A frame outside the data has no count: nothing is shown.
        if (frame >= 0 && frame < int(m_values.size()))
            line(by + 80, text::FormatC("pix =%d", TruncD(m_values[std::size_t(frame)])));
        return;
    }
    // A negative frame reads the first one here, while a pixel-count wave shows nothing for it.
    if (frame < 0)
        frame = 0;
    if (frame >= geo.frameCount)
        return;
    const int px = m_point.x(), py = m_point.y();
    if (px < 0 || py < 0 || px >= geo.roiWidth || py >= geo.roiHeight || !m_frames)
        return;
    // The point is relative to the ROI and the stores hold whole frames. With an ROI origin of (4,
    // 10), point (3, 2) and width 128 the index is 12 x 128 + 7 = 1543; the background uses the
    // same index.
    const std::ptrdiff_t q = std::ptrdiff_t(geo.roiY + py) * geo.width + geo.roiX + px;
    const std::int16_t raw =
        m_frames[std::ptrdiff_t(frame) * geo.width * geo.height + q];
    // A raw word of 800 with averaging 4 and a value scale of 2 reads as 100.
    float v = float(raw) / geo.averaging / float(geo.valueScale);
    const std::int16_t B = m_background ? m_background[q] : std::int16_t(0);

    line(by, text::FormatC(" pt=(%2d,%2d)", px, py));
    std::string l2, l3;
    // Bit 2 of dispVal chooses between the single pixel of the frame store and the wave's computed
    // values with their own background.
    if (!(info.dispVal & 2)) {
        // A nonzero fmax replaces the background as the 100 percent reference. With fmax at 0, a
        // value of 5 over a background of 200 reads 2.500 %, and a background of 0 shows dashes
        // instead of dividing.
        if (info.fmax == 0) {
            l2 = text::FormatC(" bak=%5d", int(B));
            l3 = B == 0 ? text::FormatC(" val=%.2f(-----%%)", double(v))
                        : text::FormatC(" val=%.2f(%.3f %%)", double(v),
                                        double(v * 100.0f / float(B)));
        } else {
            l2 = text::FormatC(" bakMax=%5d", int(info.fmax));
            l3 = text::FormatC(" val=%.2f(%.3f %%)", double(v),
                               double(v * 100.0f / float(info.fmax)));
        }
    } else {
        // A frame without a computed value reads as 0.
        const double wv = frame < int(m_values.size()) ? m_values[std::size_t(frame)] : 0.0;
        if (info.fmax == 0) {
            l2 = text::FormatC(" W/F-bak=%.2f", m_backgroundValue);
            l3 = m_backgroundValue == 0.0
                     ? text::FormatC(" W/F-val=%.2f(-----%%)", wv)
                     : text::FormatC(" W/F-val=%.2f(%.3f %%)", wv,
                                     wv * 100.0 / m_backgroundValue);
        } else {
            l2 = text::FormatC(" bakMax=%5d", int(info.fmax));
            l3 = text::FormatC(" W/F-val=%.2f(%.3f %%)", wv, wv * 100.0 / double(info.fmax));
        }
    }
    line(by + 20, l2);
    line(by + 40, l3);
    // The pixel total belongs to the computed values, so it appears only with them and only when a
    // region shape or a region frame is set.
    if ((info.dispVal & 2) && (m_roiShape != -1 || info.regionFrame >= 0))
        line(by + 60, text::FormatC(" px-total=%5d", m_averagedPixels));
}
