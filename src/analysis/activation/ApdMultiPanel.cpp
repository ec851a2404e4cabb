/*
 * Works out where the multi-beat panel's curves, bars, markers and notes go, and the rate values
 * it prints. Apart from the last function, which paints the note through a QPainter, everything is
 * plain arithmetic on its arguments with no shared state, so the calls need no order. Frames and
 * counts go in, and pixels, milliseconds or text lines come out.
 */
#include "analysis/activation/ApdMultiPanel.h"

#include "canvas/WaveInBox.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>

int ApdDerivY(int y0, double G, double S)
{
    // The sum is 64-bit and clamped before the cast, so a huge product cannot overflow int. With
    // y0 400, G 2 and S -80 the term is -5 and y is 405, below the zero line.
    return int(std::clamp<std::int64_t>(std::int64_t(y0) - TruncD(G * S * 0.03125), -100000, 100000));
}

std::vector<ApdOverlapBeat> ApdOverlapBeats(const std::vector<std::int32_t>& beats, int L, int e)
{
    std::vector<ApdOverlapBeat> out;
    if (L <= 0 || beats.size() < 2)
        return out;
    // With L 100 the window opens 30 frames before the beat: beat 120 gives start 90, kept only if
    // 190 is less than e.
    const int off = TruncD(L * 0.3);
    for (std::size_t k = 0; k + 1 < beats.size(); ++k) {
        const int start = beats[k] - off;
        if (start >= 0 && std::int64_t(start) + L < e)
            out.push_back({int(k), start});
    }
    return out;
}

ApdRateValues ApdMultiRates(double meanFrames, double sdFrames, int L, float dt)
{
    ApdRateValues r;
    const float RR = float(L) * dt;
    r.mean = double(dt) * meanFrames;
    r.sd = double(dt) * sdFrames;
    r.bpm = 60000.0 / double(RR);
    r.bazett = r.mean / std::sqrt(double(RR) / 1000.0);
    r.fridericia = r.mean / std::cbrt(double(RR) / 1000.0);
    r.framingham = double(1000.0f - RR) * 0.154 + r.mean;
    return r;
}

ApdHistogramLayout ApdMultiHistogramBars(const std::int32_t* counts, int apdMin, int apdMax, int meanBeatCount)
{
    ApdHistogramLayout h;
    if (!counts || apdMax < apdMin)
        return h;
    const std::int64_t range = std::int64_t(apdMax) - apdMin;
    // A range of 99 has 100 values, so px is 2 and the width 200; a range of 599 has 600 values,
    // so two share a bar and the width is 300.
    if (range < 250) {
        h.px = int(250 / (range + 1));
        h.perBin = 1;
    } else {
        h.px = 1;
        h.perBin = int((range + 1) / 250);
    }
    const std::int64_t f = h.perBin;
    h.width = int((range + 1) * h.px / f);
    const int beats = std::max(meanBeatCount, 1);
    for (std::int64_t v = apdMin; v <= apdMax; v += f) {
        std::int32_t c = 0;
        // A bar shows the largest count among its values, not their sum.
        for (std::int64_t u = v; u < v + f && u <= apdMax; ++u)
            c = std::max(c, counts[u - apdMin]);
        if (c <= 0)
            continue;
        const std::int64_t height = std::int64_t(c) * 100 / beats;
        ApdHistogramBar b;
        b.x1 = int(70 + (v - apdMin) * h.px / f);
        b.x2 = int(70 + (v - apdMin + f) * h.px / f);
        // At one value a bar, 3 counts over 10 beats give height 30 and top 750. A height that
        // rounds to 0 still gets one pixel.
        b.top = height < 1 ? 779 : height * f < 100 ? int(780 - height) : 680;
        h.bars.push_back(b);
    }
    return h;
}

int StepStartFrameScroll(int position, processing::ScrollCode code, int thumb, int T)
{
    using processing::ScrollCode;
    int p = position;
    switch (code) {
        case ScrollCode::LineUp:
            if (p > 0)
                --p;
            break;
        case ScrollCode::LineDown:
            if (p < T - 2)
                ++p;
            break;
        case ScrollCode::PageUp:
            if (p > 10)
                p -= 10;
            break;
        case ScrollCode::PageDown:
            if (p < T - 11)
                p += 10;
            break;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack: p = thumb; break;
        default: break;
    }
    // The inner max keeps the upper bound from falling below the lower one when T is 0.
    return std::clamp(p, 0, std::max(T - 1, 0));
}

double ApdMarkerFraction(int x, int B, double current)
{
    // The box starts at x 20, so x 70 with B 500 gives 0.1.
    return B > 0 ? double(x - 20) / double(B) : current;
}

std::vector<std::string> LeftOutPointNote(int x, int y, int maskFrame, int validCount)
{
    const std::string frame = text::FormatC("in frame %d (frame cursor 1):", maskFrame);
    const std::string again = "on a beat, then Canvas setting reload.";
    if (validCount <= 0)
        return {"No point reaches the display threshold", frame, "no point is in the maps. Set cursor 1", again};
    return {text::FormatC("(%d,%d) is under the display threshold", x, y), frame,
            "it is not in the maps. Set cursor 1", again};
}

void DrawLeftOutPointNote(QPainter& p, int x, int y, int maskFrame, int validCount, int y0, int right)
{
    const std::vector<std::string> note = LeftOutPointNote(x, y, maskFrame, validCount);
    for (std::size_t k = 0; k < note.size(); ++k)
        DrawTextInRoom(p, 20, y0 - 30 + 20 * int(k), QString::fromStdString(note[k]), 0, right);
}
