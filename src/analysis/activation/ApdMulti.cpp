/*
 * Turns the wave of each pixel, or of the whole region, into a list of beats with an action
 * potential duration (APD) per beat, and derives maps, histograms and CSV text from these slots. A
 * slot is computed in fixed steps: smoothed derivative, beats from its runs below a threshold,
 * cycle length from the beat intervals, repolarisation per beat, then statistics. The tables must
 * be allocated and the valid mask built before the maps are computed. The map run fills the pixel
 * slots row by row in parallel and merges the APD range, and the histograms and colour ranges
 * follow from that. The region path fills one further slot and replaces the shared APD range and
 * histograms with its own. Throughout, -1 marks a repolarisation, mean or SD that does not exist.
 */
#include "analysis/activation/ApdMulti.h"

#include "analysis/activation/ApdSingle.h"
#include "kernels/ChainExtremes.h"
#include "kernels/CpuFeatures.h"
#include "kernels/PixelRowWaves.h"
#include "kernels/SmoothedDerivative.h"
#include "data/CRmData.h"
#include "platform/NumericCast.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// The largest int32 as a double. It serves as the start value of minimum searches and as the
// smallest derivative of a wave too short to have one.
constexpr double kBig = 2147483647.0;
// Pixels whose waves are made at a time (512 KiB at 2048 frames).
constexpr int kPart = 32;

// Both ends are kept within 0 .. T - 1 (0 when there are no frames), so later indexing by them
// stays inside the wave. Their order is not enforced: with e <= a the beat search has no frames to
// visit and finds nothing.
void FrameRange(const RmInfoBlock& info, int T, int& a, int& e)
{
    a = std::clamp<int>(info.startFrame, 0, std::max(T - 1, 0));
    e = std::clamp<int>(info.endFrame, 0, std::max(T - 1, 0));
}

// The chain extremes and searches of one form (the baseline processor's
// or AVX-512's; the same results).
struct PlainChains {
    static void MinMax(const double* v, int n, double& lo, double& hi) { chainextremes::MinMax(v, n, lo, hi); }
    static int FirstAtLeast(const double* v, int from, int to, double level)
    {
        return chainextremes::FirstAtLeast(v, from, to, level);
    }
    static int FirstBelow(const double* v, int from, int to, double level)
    {
        return chainextremes::FirstBelow(v, from, to, level);
    }
    static int FirstNotBelow(const double* v, int from, int to, double level)
    {
        return chainextremes::FirstNotBelow(v, from, to, level);
    }
};

struct WideChains {
    static void MinMax(const double* v, int n, double& lo, double& hi) { chainextremes::wide::MinMax(v, n, lo, hi); }
    static int FirstAtLeast(const double* v, int from, int to, double level)
    {
        return chainextremes::wide::FirstAtLeast(v, from, to, level);
    }
    static int FirstBelow(const double* v, int from, int to, double level)
    {
        return chainextremes::wide::FirstBelow(v, from, to, level);
    }
    static int FirstNotBelow(const double* v, int from, int to, double level)
    {
        return chainextremes::wide::FirstNotBelow(v, from, to, level);
    }
};

}  // namespace

namespace {

// ApdCycleLength with the intervals in `I` (work space kept by the caller).
std::int32_t CycleLength(const std::vector<std::int32_t>& beats, std::vector<std::int32_t>& I)
{
    // Fewer than two beats have no interval and give -1, which callers take as "no cycle length".
    const std::size_t n = beats.size();
    if (n < 2)
        return -1;
    I.resize(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k)
        I[k] = beats[k + 1] - beats[k];
    if (I.size() == 1)
        return I[0];
    // The result is truncated, not rounded: intervals 100 and 103 give (203 + 0.5) * 0.5 = 101.75,
    // hence 101.
    if (I.size() == 2)
        return std::int32_t(std::trunc((double(I[0]) + I[1] + 0.5) * 0.5));
    // From three intervals on, the shortest and the longest are dropped, so one missed or extra
    // beat hardly shifts the result. Intervals 90, 100, 101, 140 leave 100 and 101: (201 + 0.5) /
    // 2 = 100.75, hence 100. The sort is what puts the two extremes at the ends that the loop
    // skips.
    std::sort(I.begin(), I.end(), [](std::int32_t a, std::int32_t b) { return CompareBeatIntervals(a, b) < 0; });
    double sum = 0;
    for (std::size_t k = 1; k + 1 < I.size(); ++k)
        sum += I[k];
    return std::int32_t(std::trunc((sum + 0.5) / double(I.size() - 2)));
}

}  // namespace

std::int32_t ApdCycleLength(const std::vector<std::int32_t>& beats)
{
    std::vector<std::int32_t> I;
    return CycleLength(beats, I);
}

namespace {

// Counts APDs into one flat table of binCount bins per slot, so slot i owns the bins from i *
// binCount on. It relies on apdMin and apdMax having been set from the same slots beforehand: a
// smaller APD than apdMin would index before the slot's own bins.
void Histograms(ApdMultiTables& t, bool roiOnly)
{
    t.histograms.clear();
    t.binCount = 0;
    // These are the start values of the range search; finding either still in place means no beat
    // gave a range, and the table stays empty with binCount 0.
    if (t.apdMax == 0 || t.apdMin == 2147483647)
        return;
    // One bin per frame, both ends included: a range of 80 to 120 gives 41 bins, and an APD of 85
    // in slot 3 lands at 3 * 41 + 5 = 128.
    t.binCount = t.apdMax - t.apdMin + 1;
    t.histograms.assign(t.perSlot.size() * std::size_t(t.binCount), 0);
    auto fill = [&](std::size_t i) {
        const ApdMultiSlot& sl = t.perSlot[i];
        // A slot with beats but no cycle length has an empty repolarisation list, so the sizes
        // differ and it is passed over.
        if (sl.beats.empty() || sl.beats.size() != sl.repols.size())
            return;
        for (std::size_t k = 0; k < sl.beats.size(); ++k) {
            if (sl.repols[k] < 0)
                continue;
            const std::int32_t apd = sl.repols[k] - sl.beats[k];
            if (apd > 0 && apd <= t.apdMax)
                ++t.histograms[i * std::size_t(t.binCount) + std::size_t(apd - t.apdMin)];
        }
    };
    if (roiOnly) {
        fill(t.RoiSlot());
        return;
    }
    for (std::size_t i = 0; i < std::size_t(t.W) * std::size_t(t.H); ++i)
        if (t.validMask[i])
            fill(i);
}

}  // namespace

// Compares instead of subtracting, so that values far apart cannot overflow.
int CompareBeatIntervals(std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Makes two passes over the beats that have a repolarisation: the first gives count and mean, the
// second the spread around that mean. Durations 80 and 90 give mean 85 and SD 5.
void ApdSlotStatistics(ApdMultiSlot& slot)
{
    double sum = 0;
    std::int32_t n = 0;
    auto counts = [&](std::size_t k) {
        // The size test comes first because the repolarisation list is empty when no cycle length
        // was found.
        return k < slot.repols.size() && slot.repols[k] >= 0 && slot.repols[k] - slot.beats[k] >= 0;
    };
    for (std::size_t k = 0; k < slot.beats.size(); ++k)
        if (counts(k)) {
            sum += slot.repols[k] - slot.beats[k];
            ++n;
        }
    slot.count = n;
    // Set before the early return, so a slot without durations reads as -1 rather than as a mean
    // of 0.
    slot.mean = slot.sd = -1;
    if (n == 0)
        return;
    slot.mean = sum / n;
    double sq = 0;
    for (std::size_t k = 0; k < slot.beats.size(); ++k)
        if (counts(k)) {
            const double d = slot.repols[k] - slot.beats[k] - slot.mean;
            sq += d * d;
        }
    // The sum is divided by n, not n - 1, so a single beat gives an SD of 0 and not a division by
    // zero.
    slot.sd = std::sqrt(sq / n);
}

// The new tables are built aside and moved in at the end; when memory runs out, the old ones are
// untouched and the result is false after a message.
bool ApdMultiTables::Allocate(const CRmData& d)
{
    try {
        ApdMultiTables fresh;
        fresh.W = std::max<int>(0, d.m_geometry.roiWidth);
        fresh.H = std::max<int>(0, d.m_geometry.roiHeight);
        fresh.T = d.m_geometry.frameCount;
        const std::size_t n = std::size_t(fresh.W) * std::size_t(fresh.H);
        fresh.validMask.assign(n, 0);
        // One slot per pixel in row order, plus two beyond the pixels. Loops over the maps
        // therefore stop at W * H and not at the size of this list.
        fresh.perSlot.resize(n + 2);
        *this = std::move(fresh);
        return true;
    } catch (const std::bad_alloc&) {
        msg::Report("Error[DLG(APD2) 0642]: memory error");
        return false;
    }
}

namespace {

// A slot as a new one is, its lists' memory kept.
void ResetSlot(ApdMultiSlot& slot)
{
    // The lists are moved out before the slot is overwritten and put back empty, because assigning
    // a fresh slot directly would give up their memory. Repeated map runs can then refill them
    // without allocating again.
    std::vector<std::int32_t> beats = std::move(slot.beats), repols = std::move(slot.repols);
    slot = ApdMultiSlot{};
    beats.clear();
    repols.clear();
    slot.beats = std::move(beats);
    slot.repols = std::move(repols);
}

// Work space of one slot's computation, kept from slot to slot by a thread.
struct SlotScratch {
    // The signed signal, its smoothed derivative and the work array of that derivative.
    std::vector<double> s, S, D;
    std::vector<std::int32_t> beats;  // found here, then copied at their size
    std::vector<std::int32_t> intervals;
};

// Fills `slot` as a new slot would be filled; its lists keep their memory.
template <typename Chains>
void ComputeSlotIn(const double* w, int T, const RmInfoBlock& info, const ApdMultiSettings& st,
                   ApdMultiSlotDetail* detail, SlotScratch& work, ApdMultiSlot& slot)
{
    // Both early returns below leave a consistent slot: without a wave it is empty, and without a
    // cycle length it has beats but no repolarisations or statistics.
    ResetSlot(slot);
    if (T <= 0 || !w)
        return;
    // Inverted recordings are multiplied by -1, so the steps after this see one polarity: a beat
    // is a fall of the signal and repolarisation is its rise back.
    const double v = info.inverse ? -1.0 : 1.0;
    std::vector<double>& s = work.s;
    std::vector<double>& S = work.S;
    // Smoothed derivative S of the signal s (steps C1 to C3) and its
    // smallest inner value; every value of s and S is written.
    s.resize(static_cast<std::size_t>(T));
    // The zero derivative of a wave this short never forms a run that closes, so it yields no
    // beats.
    if (T < 5) {
        for (int k = 0; k < T; ++k)
            s[std::size_t(k)] = v * w[k];
        S.assign(std::size_t(T), 0.0);
        slot.minDeriv = kBig;
    } else {
        S.resize(std::size_t(T));
        work.D.resize(std::size_t(T));
        slot.minDeriv = smoothedderivative::Compute(w, v, T, s.data(), work.D.data(), S.data(), kBig);
    }
    int a = 0, e = 0;
    // The threshold is a share of the steepest fall: 40 percent of a smallest derivative of -50 is
    // -20, and frames with a derivative under -20 belong to a beat.
    FrameRange(info, T, a, e);
    // D: the last frame of every run below the threshold; an open run at e gives no beat.
    const double thr = st.derivThresholdPercent * slot.minDeriv / 100;
    std::vector<std::int32_t>& beats = work.beats;
    beats.clear();
    if (thr <= kBig) {
        // Every value below the threshold is below kBig too: a run is found
        // by where it starts and where it ends.
        for (int t = a + 1; t <= e;) {
            // The end e + 1 is exclusive, so frame e itself is searched. With a threshold of -5
            // and derivatives -6, -9, -7, -2 at frames 10 to 13, the run starts at 10, ends at 13,
            // and the beat is frame 12.
            const int first = Chains::FirstBelow(S.data(), t, e + 1, thr);
            const int end = first < 0 ? -1 : Chains::FirstNotBelow(S.data(), first + 1, e + 1, thr);
            if (end < 0)
                break;
            beats.push_back(end - 1);
            // Frame end is already known not to be below the threshold, so the search resumes
            // after it. Neighbouring beats are thus at least two frames apart, which keeps the
            // cycle length positive.
            t = end + 1;
        }
    } else {
        // With a threshold above kBig, a value can be below the threshold and still not below
        // kBig. Such a frame neither opens a run nor closes one, which the two searches above
        // cannot express.
        bool open = false;
        std::int32_t last = 0;
        for (int t = a + 1; t <= e; ++t) {
            const double x = S[std::size_t(t)];
            if (x < thr) {
                if (x < kBig) {
                    open = true;
                    last = t;
                }
            } else if (open) {
                beats.push_back(last);
                open = false;
            }
        }
    }
    slot.beats.assign(beats.begin(), beats.end());
    if (detail) {
        detail->smoothedDeriv = S;
        detail->baselines.clear();
    }
    slot.cycleLength = CycleLength(slot.beats, work.intervals);
    if (slot.cycleLength < 0)
        return;
    const std::int32_t CL = slot.cycleLength;
    // The window of a beat begins 30 percent of a cycle before it. ApdOverlapCsvLines uses the
    // same offset to line the beats up.
    const int off = int(std::trunc(CL * 0.3));
    const int N = std::clamp(st.repolPercent, 1, 100);
    // Every beat starts out without a repolarisation; beats skipped in the loop keep the -1, so
    // both lists stay the same length and share their index.
    slot.repols.assign(slot.beats.size(), -1);
    for (std::size_t k = 0; k < slot.beats.size(); ++k) {
        // With a cycle of 100 frames, a beat at 250 gets the window 220 to 319. A beat whose
        // window does not fit between frame 0 and e is skipped, which also keeps the reads of s
        // inside the wave.
        const int start = slot.beats[k] - off, end = start + CL;
        if (start < 0 || end >= e)
            continue;
        double hi = 0.0, lo = kBig;
        Chains::MinMax(s.data() + start, end - start, lo, hi);
        bool haveBase = true;
        if (st.manualBaseline) {
            // The baseline window is placed relative to the start of the beat's window: start 220,
            // length 100 and fractions 0.1 and 0.3 give frames 230 to 249. It replaces hi alone;
            // lo still comes from the whole cycle.
            const int U = st.fixTime ? st.fixTimeFrames : CL;
            // The baseline window is kept within the frames.
            // In 64 bits: a fixed length up to int32's end times a
            // fraction, plus the start, does not wrap.
            const int b0 = int(std::clamp<std::int64_t>(std::int64_t(start) + TruncD(U * st.baselineStartFraction),
                                                        0, T - 1));
            // This end is exclusive and may equal T, while b0 stops at T - 1 because it is read
            // directly below.
            const int b1 = int(std::clamp<std::int64_t>(std::int64_t(start) + TruncD(U * st.baselineEndFraction),
                                                        0, T));
            if (st.baselineMean) {
                // An empty window has no mean: the beat gets no repolarisation.
                if (b1 <= b0) {
                    haveBase = false;
                } else {
                    double sum = 0;
                    for (int t = b0; t < b1; ++t)
                        sum += s[std::size_t(t)];
                    hi = sum / (b1 - b0);
                }
            } else {
                // Starting from the first frame gives an empty window a value too, unlike the
                // mean.
                hi = s[std::size_t(b0)];
                for (int t = b0; t < b1; ++t)
                    hi = std::max(hi, s[std::size_t(t)]);
            }
        }
        // Multiplying by v again returns the baseline to the polarity of the recording. Beats
        // skipped above add no entry, so a position in this list is not necessarily the beat's
        // index.
        if (detail && k < 200)
            detail->baselines.push_back(v * hi);
        if (!haveBase)
            continue;
        // With hi 1000, lo 900 and 80 percent repolarisation, the level is 20 * (-100) / 100 +
        // 1000 = 980: the signal has regained 80 of the 100 it fell. At 100 percent the level is
        // the baseline itself.
        const double level = (100 - N) * (lo - hi) / 100 + hi;
        // The search starts one frame after the beat and stays within its window; a signal that
        // does not reach the level there leaves the beat without a duration.
        slot.repols[k] = Chains::FirstAtLeast(s.data(), slot.beats[k] + 1, end, level);
    }
    ApdSlotStatistics(slot);
}

void ComputeSlot(const double* w, int T, const RmInfoBlock& info, const ApdMultiSettings& st,
                 ApdMultiSlotDetail* detail, SlotScratch& work, ApdMultiSlot& slot)
{
    // The choice is made once per slot, so the searches inside are direct calls.
    if (kernels::HasAvx512())
        ComputeSlotIn<WideChains>(w, T, info, st, detail, work, slot);
    else
        ComputeSlotIn<PlainChains>(w, T, info, st, detail, work, slot);
}

}  // namespace

// For a single wave, with work space of its own. The map loop calls ComputeSlot instead, to keep
// that memory from pixel to pixel.
ApdMultiSlot ComputeApdSlot(const double* w, int T, const RmInfoBlock& info, const ApdMultiSettings& s,
                            ApdMultiSlotDetail* detail)
{
    SlotScratch work;
    ApdMultiSlot slot;
    ComputeSlot(w, T, info, s, detail, work, slot);
    return slot;
}

// Needed before ComputeMultiApdMaps, which computes no slots while validCount is 0.
void BuildMultiValidMask(const CRmData& d, ApdMultiTables& t)
{
    ApdThresholdMask(d, t.W, t.H, false, t.validMask);
    t.maskFrame = std::clamp(d.m_info.frameCursors[0], 0, std::max(d.m_geometry.frameCount - 1, 0));
    t.validCount = int(std::count(t.validMask.begin(), t.validMask.end(), std::int16_t(1)));
}

namespace {

// The APD range of a slot's counting beats.
void Extend(const ApdMultiSlot& sl, std::int32_t& lo, std::int32_t& hi)
{
    // Leaves lo and hi as they were when no beat has a duration; Histograms recognises an empty
    // range by these untouched start values.
    for (std::size_t k = 0; k < sl.beats.size() && k < sl.repols.size(); ++k)
        if (sl.repols[k] >= 0 && sl.repols[k] - sl.beats[k] >= 0) {
            lo = std::min(lo, sl.repols[k] - sl.beats[k]);
            hi = std::max(hi, sl.repols[k] - sl.beats[k]);
        }
}

}  // namespace

// Fills the pixel slots and then the figures that depend on all of them. Having nothing to compute
// is not a failure: the slots are emptied and the result is true. False follows a memory message.
bool ComputeMultiApdMaps(const CRmData& d, const RmInfoBlock& info, const ApdMultiSettings& st,
                         ApdMultiTables& t)
{
    const std::size_t n = std::size_t(t.W) * std::size_t(t.H);
    std::vector<double> store;
    std::vector<ApdMultiSlot> perSlot;
    std::unique_ptr<PixelRowWaves> rows;
    const bool compute = t.validCount > 0 && d.m_frames && t.T > 0;
    // Tables of this size are filled again in place (every point's slot is
    // computed or reset, the region slot is kept): no new pages to clear.
    const bool reuse = t.perSlot.size() == n + 2 && t.validMask.size() == n;
    // These allocations come before the first change to t, so a failure here leaves the earlier
    // results whole.
    try {
        if (!reuse)
            perSlot.resize(n + 2);
        // The pixel waves are made a region row at a time and used while they
        // are in the cache (settings without row sums compute them all first).
        if (compute)
            rows = std::make_unique<PixelRowWaves>(d.m_frames, d.m_background, d.m_geometry, info, store);
    } catch (const std::bad_alloc&) {
        msg::Report("Error[DLG(APD2) 0642]: memory error");
        return false;
    }
    t.apdMin = 2147483647;
    t.apdMax = 0;
    t.meanBeatCount = 0;
    t.histograms.clear();
    t.binCount = 0;
    if (reuse) {
        ResetSlot(t.perSlot[n]);
        if (!compute)
            for (std::size_t i = 0; i < n; ++i)
                ResetSlot(t.perSlot[i]);
    } else {
        t.perSlot = std::move(perSlot);
    }
    if (!compute) {
        t.meanRangeMax = t.meanRangeMin = t.sdRangeMax = t.sdRangeMin = 0;
        return true;
    }
    const int T = t.T, W = t.W;
    std::int32_t lo = 2147483647, hi = 0;
    // An exception must not leave an OpenMP region, so the work runs through this guard and the
    // exception is raised again after the threads have joined.
    platform::RegionGuard guard;
#pragma omp parallel reduction(min : lo) reduction(max : hi) if (platform::ParallelPays(std::int64_t(t.H) * W, T * platform::kNsPerSampleFiltered))
    {
        // The reader and the work space belong to one thread each. Threads share t.perSlot without
        // locks because each row, and so each slot, is handled by one thread.
        std::unique_ptr<PixelRowWaves::Reader> reader;
        SlotScratch work;
        guard.Run([&] { reader = std::make_unique<PixelRowWaves::Reader>(*rows); });
#pragma omp for schedule(dynamic, 2)
        // Rows are handed out two at a time as threads become free, since a row with few valid
        // points costs far less than a full one.
        for (int y = 0; y < t.H; ++y) guard.Run([&] {
            const std::size_t j0 = std::size_t(y) * std::size_t(W);
            // The waves are made a part of the row at a time, so that they are
            // still in the cache when they are used.
            for (int x0 = 0; x0 < W; x0 += kPart) {
                // A row of 70 pixels is done as 0 to 31, 32 to 63 and 64 to 69.
                const int x1 = std::min(W, x0 + kPart);
                // In region mode all pixels are computed whatever the mask says. Otherwise a part
                // without valid points is skipped before its waves are made, and its slots are
                // reset so that no earlier results remain.
                bool any = st.roiMode;
                for (int x = x0; x < x1 && !any; ++x)
                    any = t.validMask[j0 + std::size_t(x)] != 0;
                if (!any) {
                    for (int x = x0; x < x1; ++x)
                        ResetSlot(t.perSlot[j0 + std::size_t(x)]);
                    continue;
                }
                const double* part = reader->Pixels(y, x0, x1);
                for (int x = x0; x < x1; ++x) {
                    const std::size_t i = j0 + std::size_t(x);
                    if (!t.validMask[i] && !st.roiMode) {
                        ResetSlot(t.perSlot[i]);
                        continue;
                    }
                    // The waves of a part lie one after another, T values each. The prefetch below
                    // steps by 8 doubles, which is one 64-byte cache line.
                    const double* wave = part + std::size_t(x - x0) * std::size_t(T);
                    // The next pixel's wave is fetched while this one is computed.
                    if (x + 1 < x1)
                        for (int k = 0; k < T; k += 8)
                            __builtin_prefetch(wave + std::size_t(T) + std::size_t(k));
                    ApdMultiSlot& sl = t.perSlot[i];
                    ComputeSlot(wave, T, info, st, nullptr, work, sl);
                    Extend(sl, lo, hi);
                }
            }
        });
    }
    try {
        // On a memory failure here some slots may already hold new results, while the APD range
        // stays at its empty start values and the histograms stay cleared.
        guard.Rethrow();
    } catch (const std::bad_alloc&) {
        msg::Report("Error[DLG(APD2) 0642]: memory error");
        return false;
    }
    // Set before Histograms, which sizes and indexes its bins by this range.
    t.apdMin = lo;
    t.apdMax = hi;
    // Beats with a duration per valid point, in integer division.
    std::int64_t beats = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (t.validMask[i])
            beats += t.perSlot[i].count;
    // 700 beats on 200 valid points give 3. Without any beats the value is 1.
    t.meanBeatCount = beats == 0 || t.validCount == 0 ? 1 : int(beats / t.validCount);
    Histograms(t, false);
    if (t.binCount > 0)
        UpdateMultiColorRanges(t);
    return true;
}

// Computes the region's averaged wave into the region slot. The pixel slots are kept, but the APD
// range, mean beat count and histograms they share now describe the region, until
// ComputeMultiApdMaps sets them again.
void ComputeRoiApd(const std::vector<double>& wave, const RmInfoBlock& info, const ApdMultiSettings& s,
                   ApdMultiTables& t)
{
    // Tables that have not been allocated have no region slot, and nothing is changed.
    if (t.perSlot.size() < t.RoiSlot() + 1)
        return;
    ApdMultiSlot& sl = t.perSlot[t.RoiSlot()];
    sl = ComputeApdSlot(wave.data(), int(wave.size()), info, s);
    t.apdMin = 2147483647;
    t.apdMax = 0;
    Extend(sl, t.apdMin, t.apdMax);
    t.meanBeatCount = sl.count > 0 ? sl.count : 1;
    Histograms(t, true);
}

// Finds the smallest and largest mean and SD over the pixel slots. Means of -1, 80 and 95 give 80
// to 95, as the missing one is left out.
void UpdateMultiColorRanges(ApdMultiTables& t)
{
    double meanMax = 0, meanMin = kBig, sdMax = 0, sdMin = kBig;
    for (std::size_t i = 0; i < std::size_t(t.W) * std::size_t(t.H) && i < t.perSlot.size(); ++i) {
        const ApdMultiSlot& sl = t.perSlot[i];
        meanMax = std::max(meanMax, sl.mean);
        // A mean of 0 is left out of the minimum, whereas an SD of 0 counts below, being the
        // normal result of a single beat. If no slot has a value, the minimum stays at kBig and
        // the maximum at 0.
        if (sl.mean > 0)
            meanMin = std::min(meanMin, sl.mean);
        sdMax = std::max(sdMax, sl.sd);
        if (sl.sd >= 0)
            sdMin = std::min(sdMin, sl.sd);
    }
    t.meanRangeMax = meanMax;
    t.meanRangeMin = meanMin;
    t.sdRangeMax = sdMax;
    t.sdRangeMin = sdMin;
}

// Writes a heading and then four W x H blocks: mean and SD in frames, and the same two multiplied
// by the sampling time. The slots must already cover W * H.
std::vector<std::string> ApdMultiMapCsvLines(const CRmData& d, const ApdMultiTables& t,
                                             const ApdMultiSettings& s)
{
    const float dt = d.m_geometry.samplingTime;
    const int a = d.m_info.startFrame, e = d.m_info.endFrame;
    std::vector<std::string> lines{
        d.GetName(),
        text::FormatC("sampling time, %.2f(msec)", double(dt)),
        text::FormatC("start frm, %d, %.2f(msec) ", a, double(float(a) * dt)),
        text::FormatC("end frm, %d, %.2f(msec) ", e, double(float(e) * dt)),
    };
    // The baseline range prints the two fractions of the beat window in percent.
    if (s.manualBaseline)
        lines.push_back(text::FormatC("BaseLine setting, Range(%.2f%%-%.2f%%)", s.baselineStartFraction * 100,
                                      s.baselineEndFraction * 100) +
                        (s.baselineMean ? "Mean" : "Min"));
    else
        lines.push_back("BaseLine setting, Auto");
    lines.push_back(text::FormatC("Repolarization Time(%%), %d%%", s.repolPercent));
    auto block = [&](const char* title, bool sd, double scale) {
        lines.emplace_back(title);
        for (int y = 0; y < t.H; ++y) {
            std::string row;
            for (int x = 0; x < t.W; ++x) {
                const ApdMultiSlot& sl = t.perSlot[std::size_t(y) * t.W + x];
                const double v = sd ? sl.sd : sl.mean;
                // The missing mark is tested before scaling; otherwise a sampling time of 2 would
                // print it as -2.00. The exact comparison works because -1 is assigned literally.
                row += v == -1 ? std::string("-1,") : text::FormatC("%.2f,", v * scale);
            }
            lines.push_back(std::move(row));
        }
    };
    block("APD Mean(frm)", false, 1.0);
    block("APD Standard Deviation(frm)", true, 1.0);
    block("APD Mean(msec)", false, double(dt));
    block("APD Standard Deviation(msec)", true, double(dt));
    return lines;
}

std::vector<std::string> ApdValuesCsvLines(const std::string& name, const ApdMultiSlot& slot, bool roi, int x,
                                           int y, int percent, float samplingTime)
{
    std::vector<std::string> lines{name, roi ? std::string("ROI") : text::FormatC("%d, %d", x, y),
                                   text::FormatC("%d%%", percent), "", ""};
    int k = 0;
    for (std::size_t i = 0; i < slot.beats.size() && i < slot.repols.size(); ++i) {
        const int r = slot.repols[i], b = slot.beats[i];
        // The number k rises with written beats alone, so beats without a duration leave no gap in
        // the numbering.
        if (r >= 0 && r - b >= 0)
            lines.push_back(text::FormatC("%d, %.2f", ++k, double(float(r - b) * samplingTime)));
    }
    return lines;
}

std::string ApdOverlapBackLine(const CRmData& d, int x, int y, double f)
{
    // A nonzero fmax is printed by itself, and neither the background image nor f is looked at.
    if (d.m_info.fmax != 0)
        return text::FormatC("Back, %d", int(d.m_info.fmax));
    const RmGeometry& g = d.m_geometry;
    // x and y count from the region's corner, while the background covers the full frame: roiX 10
    // and x 5 read column 15. A point outside the frame, or a recording without a background,
    // prints 0.
    const std::int64_t gx = std::int64_t(g.roiX) + x, gy = std::int64_t(g.roiY) + y;
    const bool inside = d.m_background && gx >= 0 && gy >= 0 && gx < g.width && gy < g.height;
    // The stored value is read as unsigned 16 bits, so -1 prints as 65535.
    const int bg = inside ? int(std::uint16_t(d.m_background[std::size_t(gy) * std::size_t(g.width) + std::size_t(gx)]))
                          : 0;
    return f != 0 ? text::FormatC("Back, %d, Back-Filterd, %g", bg, f) : text::FormatC("Back, %d", bg);
}

// Lays the beats side by side, one column per beat and one line per frame of the cycle, with their
// average at the end. A slot without a cycle length (-1) gives just the two heading lines.
std::vector<std::string> ApdOverlapCsvLines(const std::string& firstLine, const ApdMultiSlot& slot,
                                            const std::vector<double>& wave, int e)
{
    std::vector<std::string> lines{firstLine};
    std::string head = "Frame,";
    for (std::size_t i = 1; i <= slot.beats.size(); ++i)
        head += text::FormatC("%d,", int(i));
    // The row's trailing comma and this one make an empty column before the average, which the
    // lines below repeat: two beats give "Frame,1,2,,Average" and "0,1.00,2.00,,1.50,".
    lines.push_back(head + ",Average");
    const int L = slot.cycleLength;
    const int off = int(std::trunc(L * 0.3));
    for (int h = 0; h < L; ++h) {
        std::string row = text::FormatC("%d,", h);
        double sum = 0;
        int n = 0;
        for (std::int32_t b : slot.beats) {
            const int t = h + b - off;
            // Here e is inclusive. Frames outside the range or the wave print dashes and are not
            // counted in n, so the average covers the beats that have a value on this line.
            if (t < 0 || t > e || t >= int(wave.size())) {
                row += "---,";
            } else {
                row += text::FormatC("%.2f,", wave[std::size_t(t)]);
                sum += wave[std::size_t(t)];
                ++n;
            }
        }
        // A line without values has no average.
        row += n > 0 ? text::FormatC(",%.2f,", sum / n) : std::string(",---,");
        lines.push_back(std::move(row));
    }
    return lines;
}
