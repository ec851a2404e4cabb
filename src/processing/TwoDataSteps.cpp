/*
 * Changes a measurement's frames with a reference map or with a second measurement that is added
 * or divided pixel by pixel. The reference functions average frames into a map, keep it in the
 * measurement and add or subtract it with 16-bit wrapping, so the stored map can be taken off
 * again later. The functions for a second measurement find each pixel's counterpart, through
 * PlacedReader where a placement applies, and treat only the frames both have. The file variants
 * load the second measurement under an unused section name, compare its length and size, and then
 * run the same arithmetic. The undo copy is taken after the input checks and before the first
 * frame is written.
 */
#include "processing/TwoDataSteps.h"

#include "data/CRmData.h"
#include "data/CheckedStore.h"
#include "data/RmRecords.h"
#include "kernels/SampleBilinearRotated.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/SharedSection.h"
#include "processing/RegionLoops.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

namespace processing {

namespace {

const char* const kRefAverageRefusal = "Error[RM 0274]: Reference parameter Error!";
const char* const kRefFramesRefusal = "Error[RM 0275]: Reference parameter Error!";

// Region takes a non-const measurement, so constness is cast away here. Whoever passes a const
// measurement must only read through the result, as PlacedReader and BuildReferenceMap do.
Region RegionOf(const CRmData& d)
{
    return Region(const_cast<CRmData&>(d));
}

// Adds sign x low16(map) to every frame's region (16-bit arithmetic).
void AddMapToFrames(CRmData& d, const std::vector<std::int32_t>& map, int sign)
{
    const Region g(d);
    // A map made for another region size would be indexed past its end below, so the frames are
    // left alone.
    if (map.size() != g.Pixels())
        return;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(std::int64_t(g.n) * g.h, g.w * platform::kNsPerSampleMoved))
    for (int k = 0; k < g.n; ++k)
        for (int y = 0; y < g.h; ++y) {
            std::int16_t* row = g.Row(k, y);
            const std::int32_t* m = map.data() + std::size_t(y) * g.w;
            // Both the map value and the sum wrap: a map value of 70000 counts as 4464, and 32000
            // + 4464 is stored as -29072. Because everything is modulo 65536, adding and then
            // subtracting the same map restores the frames exactly.
            for (int x = 0; x < g.w; ++x)
                row[x] = Low16(std::int32_t(row[x]) + sign * std::int32_t(rm::Wrap16(m[x])));
        }
}

// The second measurement's value for region pixel (c, r) of the first: its
// own region pixel (neutral placement) or the placed sample, read through the
// AlignedSampler the new-measurement creators use (the shift, rotation and
// zooms applied alike, the same cells); nothing where it has none, and
// nothing where the whole-pixel point lies on or outside the second region's
// 1-pixel border.
class PlacedReader {
public:
    // The reader keeps pointers into the second measurement's store, so that measurement must
    // outlive it. The sampler is built only for a real placement; in the neutral case m_aligned
    // stays empty and must not be dereferenced.
    PlacedReader(const CRmData& second, const Placement& p)
        : m_g(RegionOf(second)), m_neutral(p.Neutral())
    {
        if (!m_neutral)
            m_aligned.emplace(p.dx, p.dy, p.angle, p.zoomX, p.zoomY, second.m_geometry);
    }
    // `full` is a whole frame (or the background) of the second measurement.
    bool Read(const std::int16_t* full, int c, int r, std::int32_t& out) const
    {
        // The regions may differ in size, so a pixel beyond the second region has no value. Only
        // the upper limits are tested; callers pass c and r from 0 up.
        if (m_neutral) {
            if (c >= m_g.w || r >= m_g.h)
                return false;
            // Region coordinates become an index into the whole frame: with x0 = 10, y0 = 5 and
            // width 128, pixel (3, 2) is sample 7 * 128 + 13 = 909.
            out = full[std::size_t(m_g.y0 + r) * m_g.width + std::size_t(m_g.x0 + c)];
            return true;
        }
        if (!m_aligned->InsideBorder(c, r))
            return false;
        bool valid = false;
        out = m_aligned->Sample(full, c, r, valid);
        return valid;
    }
    // The place of ROI pixel (c, r), the same in every frame: false where
    // Read gives no value. Read(full, c, r) equals ReadAt(full, place) then.
    struct Place {
        // Which member counts depends on the reader: the tap with a placement, the index without
        // one.
        BilinearRotatedSampler::Tap tap;
        std::size_t index = 0;  // the neutral placement's sample
    };
    // Makes the same tests as Read but touches no frame data, so a loop over many frames pays for
    // the geometry once. The contents of place may be used only after a true result.
    bool Prepare(int c, int r, Place& place) const
    {
        if (m_neutral) {
            if (c >= m_g.w || r >= m_g.h)
                return false;
            place.index = std::size_t(m_g.y0 + r) * m_g.width + std::size_t(m_g.x0 + c);
            return true;
        }
        if (!m_aligned->InsideBorder(c, r))
            return false;
        place.tap = m_aligned->Prepare(c, r);
        return place.tap.valid;
    }
    // Needs a place for which Prepare of this same reader returned true; nothing is checked again
    // here.
    std::int32_t ReadAt(const std::int16_t* full, const Place& place) const
    {
        return m_neutral ? full[place.index] : m_aligned->Cells()->Apply(full, place.tap);
    }
    // Away from the neutral placement: ReadAt of the places [at, at + n) of
    // a table made of the valid places' taps (0 where there is none).
    void ReadRowAt(const std::int16_t* full, const BilinearRotatedSampler::Taps& taps,
                   std::size_t at, int n, std::int32_t* out) const
    {
        // Without cells the whole row is filled with 0, so out holds n defined values in either
        // case.
        if (const BilinearRotatedSampler* cells = m_aligned->Cells())
            cells->ApplyRow(full, taps, at, n, out);
        else
            std::fill_n(out, n, 0);
    }
    bool Neutral() const { return m_neutral; }
    // k is not checked; callers limit it with FrameCount.
    const std::int16_t* Frame(int k) const { return m_g.frames + std::size_t(k) * m_g.frameSize; }
    const std::int16_t* Background() const { return m_g.background; }
    int FrameCount() const { return m_g.n; }

private:
    Region m_g;
    bool m_neutral;
    std::optional<AlignedSampler> m_aligned;
};

// trunc(x + 0.5) stored as 16 bits (negative results keep that rule).
std::int16_t RoundUp16(double x)
{
    // Truncation goes toward zero, so this is ordinary rounding only for positive values: 2.7
    // gives 3, but -2.7 gives -2 and -2.3 gives -1.
    return rm::StoreInt16(x + 0.5);
}

}  // namespace

// ---- reference -----------------------------------------------------------

void ComputeReferenceMap(CRmData& d, int start, int step, int count)
{
    // Neither checks its arguments nor takes the undo copy: the caller must ensure a frame store,
    // count >= 1 and that every frame start + i * step exists.
    const Region g(d);
    std::vector<std::int32_t> map(g.Pixels(), 0);
    for (int i = 0; i < count; ++i) {
        // Start 2, step 5 and count 3 average the frames 2, 7 and 12.
        const int k = start + i * step;
        for (int y = 0; y < g.h; ++y) {
            const std::int16_t* row = g.Row(k, y);
            std::int32_t* m = map.data() + std::size_t(y) * g.w;
            // The 32-bit sum has room for 65535 full-scale frames.
            for (int x = 0; x < g.w; ++x) m[x] += row[x];
        }
    }
    // Integer division drops the fraction toward zero: a sum of -7 over 2 frames gives -3.
    for (std::int32_t& v : map) v /= count;
    // The map is stored before it is applied, and the subtraction reads the stored one, since the
    // local vector is empty after the move.
    d.m_referenceMap = std::move(map);
    d.m_hasReferenceMap = 1;
    AddMapToFrames(d, d.m_referenceMap, -1);
}

std::int32_t SubtractReferenceAverage(CRmData& d, int count)
{
    if (!d.HasFrameStore())
        return 0;
    // Refused before the undo copy, so a bad count leaves both the frames and the previous undo
    // state as they were.
    if (count < 1 || count > d.GetFrameCount()) {
        msg::Report(kRefAverageRefusal);
        return 0;
    }
    d.SaveUndoCopy();
    ComputeReferenceMap(d, 0, 1, count);
    return 1;
}

std::int32_t SubtractReferenceFrames(CRmData& d, int start, int count)
{
    if (!d.HasFrameStore())
        return 0;
    // The sum is formed in 64 bits: a start near the largest int plus count would overflow in 32
    // bits and could slip past the comparison.
    if (start < 0 || count < 1 || std::int64_t(start) + count > d.GetFrameCount()) {
        msg::Report(kRefFramesRefusal);
        return 0;
    }
    d.SaveUndoCopy();
    ComputeReferenceMap(d, start, 1, count);
    return 1;
}

std::int32_t ApplyReferenceMap(CRmData& d, const std::vector<std::int32_t>& map)
{
    // A map of another size returns 0 without a message; reporting it is left to the caller.
    if (!d.HasFrameStore() || map.size() != RegionOf(d).Pixels())
        return 0;
    d.SaveUndoCopy();
    d.m_referenceMap = map;
    d.m_hasReferenceMap = 1;
    // Here the map is added, whereas ComputeReferenceMap subtracts its own. Maps from
    // BuildReferenceMap already contain the reference mean with a negative sign.
    AddMapToFrames(d, d.m_referenceMap, +1);
    return 1;
}

void SubtractStoredReference(CRmData& d)
{
    if (!d.HasFrameStore())
        return;
    d.SaveUndoCopy();
    // Works on whichever map was stored last. After ApplyReferenceMap it takes the added map off
    // again exactly, thanks to the wrapping.
    if (d.m_hasReferenceMap)
        AddMapToFrames(d, d.m_referenceMap, -1);
}

std::vector<std::int32_t> BuildReferenceMap(const CRmData& c, const CRmData& r, int start, int count)
{
    const Region gc = RegionOf(c), gr = RegionOf(r);
    // The map has the size of c's region, but only the rectangle common to both regions is filled;
    // pixels outside it stay 0 and change nothing when the map is applied. The caller must make
    // sure that frames start to start + count - 1 exist in r.
    const int w = std::min(gc.w, gr.w), h = std::min(gc.h, gr.h);
    std::vector<std::int32_t> map(gc.Pixels(), 0);
    if (count < 1 || !gc.background || !gr.background)
        return map;
    const double aR = r.m_geometry.averaging, aC = c.m_geometry.averaging;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(h, double(w) * count * platform::kNsPerSampleMoved))
    // Work is split by rows, not frames: each thread then writes only its own row of the map, and
    // the sums need no locking.
    for (int y = 0; y < h; ++y) {
        std::int32_t* m = map.data() + std::size_t(y) * gc.w;
        for (int k = 0; k < count; ++k) {
            const std::int16_t* row = gr.Row(start + k, y);
            for (int x = 0; x < w; ++x) m[x] += row[x];
        }
        const std::int16_t* bc = gc.BackgroundRow(y);
        const std::int16_t* br = gr.BackgroundRow(y);
        for (int x = 0; x < w; ++x) {
            const std::int32_t mean = m[x] / count;
            // Backgrounds are read unsigned, so a stored -25536 counts as 40000.
            const double b = double(std::uint16_t(bc[x])) - double(std::uint16_t(br[x]));
            // The mean is brought to r's unaveraged units, taken from the background difference,
            // and scaled to c's averaging. Backgrounds 1200 and 1000, mean 40, aR 4 and aC 2 give
            // (200 - 40 / 4) * 2 = 380.
            m[x] = TruncD((b - double(mean) / aR) * aC);
        }
    }
    return map;
}

// ---- second measurement --------------------------------------------------

void AddData(CRmData& d, float a, const CRmData& second, const Placement& p)
{
    if (!d.HasFrameStore() || !second.HasFrameStore())
        return;
    const PlacedReader reader(second, p);
    d.SaveUndoCopy();
    const Region g(d);
    // Frames beyond the shorter measurement keep their values.
    const int frames = std::min(g.n, reader.FrameCount());
    const float s2a2 = float(second.m_geometry.valueScale) * second.m_geometry.averaging;
    // Marks whether the second measurement has a usable scale; at 0 the division below is skipped.
    const float factor = s2a2 == 0.0f ? 0.0f : 1.0f;
    // Away from the neutral placement each pixel's place is made once for
    // all frames (a table read a row at a time); 0 where it has none.
    const bool neutral = reader.Neutral();
    // One tap per region pixel, in row order, so that y * w + x finds it again; empty for the
    // neutral placement, which reads directly.
    BilinearRotatedSampler::Taps taps(neutral ? 0 : g.Pixels());
    if (!neutral) {
#pragma omp parallel for schedule(static) if (platform::ParallelPays(g.h, g.w * 8 * platform::kNsPerSampleFiltered))
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                PlacedReader::Place place;
                if (reader.Prepare(x, y, place))
                    taps.Set(std::size_t(y) * g.w + x, place.tap);
            }
    }
    // The resize inside the loop can throw, and an exception must not leave an OpenMP loop. The
    // body therefore runs through the guard, and Rethrow follows once the threads have joined.
    platform::RegionGuard guard;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames, double(g.Pixels()) * platform::kNsPerSampleFiltered))
    for (int k = 0; k < frames; ++k) guard.Run([&] {
        const std::int16_t* f2 = reader.Frame(k);
        // One row buffer per thread, reused from frame to frame, so the loop does not allocate for
        // each one.
        thread_local std::vector<std::int32_t> samples;
        samples.resize(std::size_t(g.w));
        for (int y = 0; y < g.h; ++y) {
            std::int16_t* row = g.Row(k, y);
            const std::size_t at = std::size_t(y) * g.w;
            if (!neutral)
                reader.ReadRowAt(f2, taps, at, g.w, samples.data());
            for (int x = 0; x < g.w; ++x) {
                std::int32_t u = 0;
                // A pixel without a counterpart is set to 0, not left at its old value.
                if (neutral ? !reader.Read(f2, x, y, u) : !taps.valid[at + std::size_t(x)]) {
                    row[x] = 0;
                    continue;
                }
                if (!neutral)
                    u = samples[x];
                // A second measurement without a scale adds nothing (no division by 0).
                const float t = factor == 0.0f ? 0.0f
                                               : a * float(u) * d.m_geometry.averaging *
                                                     float(d.m_geometry.valueScale) / s2a2;
                // The sample is converted from the second measurement's averaging and scale to the
                // first's before it is added. With a = 0.5, u = 200, a product of averaging and
                // scale of 20 here and 40 there, t is 0.5 * 200 * 20 / 40 = 50, and a row value of
                // 100 becomes 150.
                row[x] = rm::StoreInt16(float(row[x]) + t);
            }
        }
    });
    guard.Rethrow();
}

void DivideByData(CRmData& d, float a, const CRmData& second, const Placement& p)
{
    if (!d.HasFrameStore() || !second.HasFrameStore() || !d.m_background || !second.m_background)
        return;
    const PlacedReader reader(second, p);
    const Region g(d);
    std::vector<std::int32_t> r0;
    try {
        // Allocated before the undo copy, so that running out of memory here ends the division
        // with nothing changed.
        r0.resize(g.Pixels());
    } catch (const std::bad_alloc&) {
        msg::Report("Error[CALC 0447]: Division memory Error!");
        return;
    }
    d.SaveUndoCopy();
    // Each pixel's place in the second measurement, its background there and
    // its reference ratio, made once for all frames.
    std::vector<PlacedReader::Place> places(g.Pixels());
    // Bytes and not vector<bool>: its packed bits could put the flags of neighbouring rows,
    // written by different threads, into one word.
    std::vector<std::uint8_t> placed(g.Pixels(), 0);
    std::vector<std::int32_t> back2(g.Pixels(), 0);
    // Away from the neutral placement the places also as a table, read a
    // row at a time.
    const bool neutral = reader.Neutral();
    BilinearRotatedSampler::Taps taps(neutral ? 0 : g.Pixels());
#pragma omp parallel for schedule(static) if (platform::ParallelPays(g.h, g.w * 8 * platform::kNsPerSampleFiltered))
    for (int y = 0; y < g.h; ++y) {
        const std::int16_t* b = g.BackgroundRow(y);
        for (int x = 0; x < g.w; ++x) {
            const std::size_t i = std::size_t(y) * g.w + x;
            std::int32_t b2 = 0;
            if (reader.Prepare(x, y, places[i])) {
                placed[i] = 1;
                b2 = reader.ReadAt(reader.Background(), places[i]);
                if (!neutral)
                    taps.Set(i, places[i].tap);
            }
            back2[i] = b2;
            // The numerator is held at 100 or more, here and in the frame loop, so dark pixels do
            // not give ratios near zero or below.
            const double n0 = std::max(100.0, double(b[x]));
            const double d0 = double(a) * double(b2);
            // The resting ratio in thousandths: background 2000 over 1000 with a = 1 gives 2000. A
            // zero denominator gives 0.
            r0[i] = d0 == 0 ? 0 : TruncD(n0 / d0 * 1000.0 + 0.5);
        }
    }
    // Later frames of a longer first measurement are not divided and keep their intensities.
    const int frames = std::min(g.n, reader.FrameCount());
    platform::RegionGuard guard;
#pragma omp parallel for schedule(dynamic) if (platform::ParallelPays(frames, double(g.Pixels()) * platform::kNsPerSampleFiltered))
    // Starts at 1 because frame 0 serves as the zero point and is cleared after the loop.
    for (int k = 1; k < frames; ++k) guard.Run([&] {
        const std::int16_t* f2 = reader.Frame(k);
        thread_local std::vector<std::int32_t> samples;
        samples.resize(std::size_t(g.w));
        for (int y = 0; y < g.h; ++y) {
            std::int16_t* row = g.Row(k, y);
            const std::int16_t* b = g.BackgroundRow(y);
            const std::size_t at = std::size_t(y) * g.w;
            if (!neutral)
                reader.ReadRowAt(f2, taps, at, g.w, samples.data());
            for (int x = 0; x < g.w; ++x) {
                const std::size_t i = at + std::size_t(x);
                if (!placed[i]) {
                    row[x] = 0;
                    continue;
                }
                const std::int32_t s2 = neutral ? reader.ReadAt(f2, places[i]) : samples[x];
                const double num = std::max(100.0, double(b[x]) + double(row[x]));
                const double den = double(back2[i]) + double(a) * double(s2);
                // Stores the change of the ratio against r0 in thousandths. With backgrounds 2000
                // and 1000, a = 1, a row value of 100 and s2 = 0, it is 2100 / 1000 * 1000 - 2000
                // = 100.
                row[x] = den == 0 ? 0 : RoundUp16(num / den * 1000.0 - double(r0[i]));
            }
        }
    });
    guard.Rethrow();
    // Frame 0 is cleared over the whole region, including pixels without a counterpart.
    if (g.n > 0)
        for (int r = 0; r < g.h; ++r) std::fill_n(g.Row(0, r), g.w, std::int16_t(0));
}

void Divide2ByData(CRmData& d, float a, const CRmData& second, const Placement& p)
{
    if (!d.HasFrameStore() || !second.HasFrameStore() || !d.m_background || !second.m_background)
        return;
    // Only shift and rotation place the second measurement here.
    Placement q = p;
    // Reset before the reader is built and before Neutral is asked, so a zoom has no influence on
    // which path is taken.
    q.zoomX = q.zoomY = 1;
    const PlacedReader reader(second, q);
    const Region g(d);
    std::vector<std::int32_t> r0;
    try {
        r0.resize(g.Pixels());
    } catch (const std::bad_alloc&) {
        msg::Report("Error[CALC 0447]: Division memory Error!");
        return;
    }
    d.SaveUndoCopy();
    const bool neutral = q.Neutral();
    for (int y = 0; y < g.h; ++y) {
        const std::int16_t* b = g.BackgroundRow(y);
        // Here the reference ratio includes frame 0 as well as the background, unlike
        // DivideByData, which uses the backgrounds alone. It has to be computed before frame 0 is
        // cleared at the end.
        const std::int16_t* f = g.Row(0, y);
        for (int x = 0; x < g.w; ++x) {
            std::int32_t b2 = 0, f2 = 0;
            const bool ok = reader.Read(reader.Background(), x, y, b2) && reader.Read(reader.Frame(0), x, y, f2);
            const double n0 = std::max(100.0, double(b[x]) + double(f[x]));
            const double d0 = !ok ? 0.0 : (neutral ? (double(b2) + double(f2)) * double(a)
                                                   : double(f2) + double(a) * double(b2));
            r0[std::size_t(y) * g.w + x] = d0 == 0 ? 0 : TruncD(n0 / d0 * 1000.0 + 0.5);
        }
    }
    const int frames = std::min(g.n, reader.FrameCount());
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames, double(g.Pixels()) * 4 * platform::kNsPerSampleFiltered))
    for (int k = 1; k < frames; ++k)
        for (int y = 0; y < g.h; ++y) {
            std::int16_t* row = g.Row(k, y);
            const std::int16_t* b = g.BackgroundRow(y);
            for (int x = 0; x < g.w; ++x) {
                std::int32_t b2 = 0, f2 = 0;
                // Both the background and the frame must have a value at the placed point;
                // otherwise the result is 0.
                if (!reader.Read(reader.Background(), x, y, b2) || !reader.Read(reader.Frame(k), x, y, f2)) {
                    row[x] = 0;
                    continue;
                }
                const double num = std::max(100.0, double(b[x]) + double(row[x]));
                const double den = double(b2) + double(a) * double(f2);
                // With background 1000, row value 500, b2 = 1000, f2 = 0 and r0 = 1000, the result
                // is 1500 - 1000 = 500.
                row[x] = den == 0 ? 0 : RoundUp16(num / den * 1000.0 - double(r0[std::size_t(y) * g.w + x]));
            }
        }
    // Must follow the frame loop, which still needs the original background for its numerator.
    for (int y = 0; y < g.h; ++y) {
        std::int16_t* b = const_cast<std::int16_t*>(g.BackgroundRow(y));
        // The reference ratio becomes the new background, so background plus frame gives the ratio
        // in thousandths again: 1000 + 500 means 1.5. Values above 32767 wrap, so 40000 is stored
        // as -25536.
        for (int x = 0; x < g.w; ++x) b[x] = rm::Wrap16(r0[std::size_t(y) * g.w + x]);
        std::fill_n(g.Row(0, y), g.w, std::int16_t(0));
    }
}

void DividePercentByData(CRmData& d, float a, const CRmData& second)
{
    if (!d.HasFrameStore() || !second.HasFrameStore() || !d.m_background || !second.m_background)
        return;
    d.SaveUndoCopy();
    const Region g(d), g2 = RegionOf(second);
    const int frames = std::min(g.n, g2.n);
    // There is no placement here: pixels are paired by region coordinates, and those outside the
    // common rectangle are not divided.
    const int w = std::min(g.w, g2.w), h = std::min(g.h, g2.h);
    const float A = d.m_geometry.averaging, S = float(d.m_geometry.valueScale);
    const float A2 = second.m_geometry.averaging, S2 = float(second.m_geometry.valueScale);
    const int fmax = d.m_info.fmax, fmax2 = second.m_info.fmax;
    // Converts a frame value to a percentage of its reference intensity: 400 with averaging 2,
    // scale 10 and reference 1000 gives 2 percent. A zero reference gives 0 instead of a division
    // by zero.
    auto percent = [](float f, float avg, float scale, int fr) {
        return fr == 0 ? 0.0f : f / avg / scale * 100.0f / float(fr);
    };
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames, double(w) * h * platform::kNsPerSampleFiltered))
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < h; ++y) {
            std::int16_t* row = g.Row(k, y);
            const std::int16_t* row2 = g2.Row(k, y);
            const std::int16_t* b = g.BackgroundRow(y);
            const std::int16_t* b2 = g2.BackgroundRow(y);
            for (int x = 0; x < w; ++x) {
                // A nonzero fmax replaces the pixel's own background as the reference, separately
                // for each measurement.
                const int fr = fmax != 0 ? fmax : b[x];
                const int fr2 = fmax2 != 0 ? fmax2 : b2[x];
                const float p1 = percent(float(row[x]), A, S, fr);
                const float p2 = percent(float(row2[x]), A2, S2, fr2);
                const double result = fr2 == 0 || p2 == 0 ? 0.0 : double(p1) / (double(a) * double(p2));
                // The ratio is kept in hundredths: 2 percent over 4 percent with a = 1 gives 50.
                // The clamp turns an infinite ratio into 32000 or -32000, while a NaN, such as 0 /
                // 0 when a is 0, passes through it and becomes 0 in the next line.
                const double v = std::clamp(std::trunc(result * 100.0 + 0.5), -32000.0, 32000.0);
                row[x] = std::isfinite(v) ? std::int16_t(v) : 0;
            }
        }
    // The old units no longer apply to the frames. With averaging 1, scale 1, fmax 0 and a
    // background of 100, the percent formula returns the stored number itself, so 50 reads as 50
    // percent. The background is overwritten only now because the loop used it as reference.
    d.m_geometry.averaging = 1.0f;
    d.m_geometry.valueScale = 1;
    d.m_info.fmax = 0;
    for (int y = 0; y < g.h; ++y)
        std::fill_n(const_cast<std::int16_t*>(g.BackgroundRow(y)), g.w, std::int16_t(100));
}

std::string SecondDataRefusal(std::int32_t type, const CRmData& d, const CRmData& second,
                              const std::string& secondName)
{
    // The type selects the wording only; every type other than HIST_ADD gets the division codes.
    const bool add = type == HIST_ADD;
    const std::string tail = d.GetName() + " : " + secondName;
    // Length is compared before size, so a file that differs in both reports the length.
    if (d.GetFrameCount() != second.GetFrameCount())
        return std::string(add ? "Error[CALC 0404]: Data Length Error : " : "Error[CALC 0421]: Data Length Error : ") +
               tail;
    if (d.m_geometry.roiWidth != second.m_geometry.roiWidth || d.m_geometry.roiHeight != second.m_geometry.roiHeight)
        return std::string(add ? "Error[CALC 0405]: Data Size Error : " : "Error[CALC 0422]: Data Size Error : ") + tail;
    return "";
}

std::unique_ptr<CRmData> LoadTemporaryData(const std::string& path)
{
    auto data = std::make_unique<CRmData>(path);
    const std::string stem = "twodata" + std::to_string(::getpid()) + "_";
    for (int n = 0;; ++n) {
        const std::string name = stem + std::to_string(n);
        // Counts up until neither the name nor its "back" companion exists. The process id in the
        // stem keeps programs running side by side from trying the same names.
        if (!platform::SharedSection::Exists(name) && !platform::SharedSection::Exists(name + "back")) {
            data->m_info.mappingName = name;
            break;
        }
    }
    // A negative load result and a load without frames both count as failure; the partly loaded
    // object is freed on return.
    if (data->Load(0) < 0 || !data->HasFrameStore())
        return nullptr;
    return data;
}

namespace {

// Runs op on a file's measurement after all refusals, with d unchanged when 0 is returned. The
// second measurement lives only until the return, so op must not keep pointers into it.
template <class Op>
std::int32_t WithFile(CRmData& d, std::int32_t type, const std::string& path, Op op)
{
    if (!d.HasFrameStore())
        return 0;
    const std::unique_ptr<CRmData> second = LoadTemporaryData(path);
    if (!second) {
        msg::Report("Error[CALC 0448]: can not read the second data " + path);
        return 0;
    }
    const std::string refusal = SecondDataRefusal(type, d, *second, path);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return 0;
    }
    op(*second);
    return 1;
}

}  // namespace

// The type passed along decides only the error codes; the arithmetic comes from the function
// called in the lambda.
std::int32_t AddFile(CRmData& d, float a, const std::string& path)
{
    return WithFile(d, HIST_ADD, path, [&](const CRmData& s) { AddData(d, a, s); });
}

std::int32_t DivideByFile(CRmData& d, float a, const std::string& path)
{
    return WithFile(d, HIST_DIVISION, path, [&](const CRmData& s) { DivideByData(d, a, s); });
}

std::int32_t Divide2ByFile(CRmData& d, float a, const std::string& path)
{
    return WithFile(d, HIST_DIVISION2, path, [&](const CRmData& s) { Divide2ByData(d, a, s); });
}

}  // namespace processing
