/*
 * Builds derived measurements in stages. PrepareNewData copies the source's records, a further
 * Prepare function adjusts frame count and timing where the result differs, and a Create function
 * allocates the store and fills it from the source's frames. The adjustments must come before the
 * creator, because the store is sized from the new measurement's own geometry. Creators read and
 * write only the region of interest of the frames and link the result to its source last. A
 * separate table holds the callbacks for the two-data kinds.
 */
#include "processing/NewDataSteps.h"

#include "data/CRmData.h"
#include "data/CheckedStore.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "processing/RegionLoops.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

namespace processing {

namespace {

const char* const kMemory = "Error[RM 0364]: Create ReverseData  Memory Error!";

// The size comes from made's geometry record, so a caller that wants fewer frames than the source
// must have set frameCount first.
bool AllocateLike(CRmData& made)
{
    const RmGeometry& g = made.m_geometry;
    if (made.AllocateFrames(g.width, g.height, g.frameCount) != 1) {
        msg::Report(kMemory);
        return false;
    }
    return true;
}

void CopyBackground(CRmData& made, const CRmData& source)
{
    // A measurement without a background image is left as it is; CreateMbrData, which needs one,
    // checks the source for itself.
    if (!made.m_background || !source.m_background)
        return;
    const std::size_t a = std::size_t(std::max(0, int(made.m_geometry.width))) *
                          std::size_t(std::max(0, int(made.m_geometry.height)));
    const std::size_t b = std::size_t(std::max(0, int(source.m_geometry.width))) *
                          std::size_t(std::max(0, int(source.m_geometry.height)));
    // The smaller pixel count bounds the copy, and a negative dimension counts as 0 instead of
    // becoming a huge size_t.
    std::copy_n(source.m_background, std::min(a, b), made.m_background);
}

// The source's region row `row` of frame k, at the same place as in the new
// measurement (equal geometry).
const std::int16_t* SourceRow(const CRmData& s, const Region& g, int k, int row)
{
    // The offset is formed in size_t because it can pass the int range: with 65536 samples a
    // frame, frame 40000 starts at 2621440000.
    return s.m_frames + std::size_t(k) * g.frameSize + std::size_t(g.y0 + row) * g.width + std::size_t(g.x0);
}

// SourceRow applies made's region and width to the source's store, so both must agree. Frame
// counts are left out on purpose: a moving sum or an average has fewer frames than its source, and
// each creator bounds its own frame loop.
bool SameLayout(const CRmData& made, const CRmData& source)
{
    const RmGeometry &a = made.m_geometry, &b = source.m_geometry;
    return source.HasFrameStore() && a.width == b.width && a.height == b.height && a.roiX == b.roiX &&
           a.roiY == b.roiY && a.roiWidth == b.roiWidth && a.roiHeight == b.roiHeight;
}

std::map<TwoDataKind, TwoDataCreator>& Creators()
{
    // Built on first use, so a creator may be registered during static initialisation of another
    // file whatever the order.
    static std::map<TwoDataKind, TwoDataCreator> creators;
    return creators;
}

}  // namespace

std::unique_ptr<CRmData> PrepareNewData(const CRmData& c, const std::string& name, const std::string& path,
                                        const std::string& mappingName)
{
    auto made = std::make_unique<CRmData>(path);
    made->m_geometry = c.m_geometry;
    made->m_info = c.m_info;
    made->m_analogLayout = c.m_analogLayout;
    made->m_extension = c.m_extension;
    made->m_state = DATA_STATE_DERIVED;
    made->m_info.title = name;
    made->m_info.displayName = name;
    made->m_info.mappingName = mappingName;
    // The copied display record still names the source's merge partner; clearing the pointer and
    // the switch keeps the new measurement from referring to it.
    made->m_info.mergePartner = nullptr;
    made->m_info.mergeOn = 0;
    return made;
}

// Counts the full windows. 24 to 29 frames give 1, 30 give 2, and 100 give 76 / 6 + 1 = 13.
// CreateMoveAveData reaches the same count with window 24 and step 6.
int MoveAveFrameCount(int n)
{
    return n < 24 ? 0 : (n - 24) / 6 + 1;
}

void PrepareMoveAve(CRmData& made, const CRmData& source, int frames)
{
    made.m_geometry.frameCount = std::uint16_t(frames);
    // The factors 24 here and 6 below are fixed, so the records are right only when
    // CreateMoveAveData is called with window 24 and step 6.
    made.m_geometry.averaging = source.m_geometry.averaging * 24.0f;
    // One output frame every 6 source frames.
    made.m_geometry.samplingTime = source.m_geometry.samplingTime * 6.0f;
    // The creator clears the analog samples, so the layout must not announce channels.
    made.m_analogLayout.channelCount = 0;
    made.m_info.startFrame = 0;
    // The max keeps a count of 0 frames from wrapping to 65535.
    made.m_info.endFrame = std::uint16_t(std::max(0, frames - 1));
    made.m_info.movieStep = 1;
}

void PrepareMbr(CRmData& made)
{
    made.m_analogLayout.channelCount = 0;
}

void PrepareMbrAve(CRmData& made)
{
    made.m_geometry.frameCount = 1;
    made.m_analogLayout.channelCount = 0;
    made.m_info.startFrame = 0;
    made.m_info.endFrame = 0;
    made.m_info.movieStep = 1;
}

std::int32_t CreateLogScaleData(CRmData& made, const CRmData& source, int constant)
{
    if (!SameLayout(made, source) || !AllocateLike(made))
        return 0;
    const RmAnalogLayout& al = made.m_analogLayout;
    const std::size_t analog = std::size_t(std::max(0, int(al.channelCount))) *
                               std::size_t(std::max(0, int(al.samplesPerFrame))) * std::size_t(made.GetFrameCount());
    try {
        made.m_analogData.assign(analog, 0);
    } catch (const std::bad_alloc&) {
        msg::Report("Error[RM 0365]: Create ReverseData  Memory Error for Aux-Data");
        return 0;
    }
    CopyBackground(made, source);
    // The region hands out pointers into made's frames and background, so it is built after the
    // allocation.
    const Region g(made);
    const int frames = std::min(g.n, source.GetFrameCount());
    const int fmax = made.m_info.fmax;
    const double c = constant;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames, double(g.Pixels()) * platform::kNsPerSampleFiltered))
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < g.h; ++y) {
            const std::int16_t* in = SourceRow(source, g, k, y);
            const std::int16_t* b = g.BackgroundRow(y);
            std::int16_t* out = g.Row(k, y);
            for (int x = 0; x < g.w; ++x) {
                const int m = in[x];
                // A nonzero fmax serves as F for the whole image; otherwise F is the pixel's own
                // background, read as unsigned.
                const double f = fmax != 0 ? double(fmax) : double(std::uint16_t(b[x]));
                double u = 0;
                if (f != 0 && m != 0) {
                    // With c = 1000, m = -200 and F = 5000 the argument is 40 and its logarithm
                    // 1.602; the sign of m is put back, giving -160.2, stored as -160.
                    u = std::log10(c * (std::abs(double(m)) / f));
                    // Written as a negated comparison so that NaN, from a negative constant,
                    // becomes 0 along with negative logarithms.
                    if (!(u > 0))
                        u = 0;
                    if (m < 0)
                        u = -u;
                }
                const double v = u * 100.0;
                // Half away from zero, so that -F gives -200 as F gives 200.
                out[x] = rm::StoreInt16(v >= 0 ? v + 0.5 : v - 0.5);
            }
        }
    // This must follow the frame loop, which still reads the copied background as F when fmax is
    // 0.
    for (int y = 0; y < g.h; ++y) {
        std::fill_n(const_cast<std::int16_t*>(g.BackgroundRow(y)), g.w, std::int16_t(100));
        if (g.n > 0)
            std::fill_n(g.Row(0, y), g.w, std::int16_t(0));
    }
    // The new layout and the source's sample vector may differ in length; the shorter one is
    // copied and the rest stays at the zeros assigned above.
    std::copy_n(source.m_analogData.begin(), std::min(analog, source.m_analogData.size()), made.m_analogData.begin());
    made.SetSource(source);
    return 1;
}

std::int32_t CreateMoveAveData(CRmData& made, const CRmData& source, int window, int step)
{
    // A step of 0 would never end the counting loop below.
    if (window < 1 || step < 1 || !SameLayout(made, source) || !AllocateLike(made))
        return 0;
    made.m_analogData.clear();
    CopyBackground(made, source);
    const Region g(made);
    const int n = source.GetFrameCount();
    int outputs = 0;
    // Counts the windows that end inside the source, capped by the frames made has room for.
    // Counting them first gives the parallel loop a fixed bound.
    for (int dd = window - 1; dd < n && outputs < g.n; dd += step) ++outputs;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(outputs, double(g.Pixels()) * window * platform::kNsPerSampleMoved))
    for (int j = 0; j < outputs; ++j) {
        // d is the last source frame of the window: with window 24 and step 6, output 2 has d = 35
        // and sums frames 12 to 35.
        const int d = window - 1 + j * step;
        for (int y = 0; y < g.h; ++y) {
            std::int16_t* out = g.Row(j, y);
            for (int x = 0; x < g.w; ++x) {
                std::int32_t sum = 0;
                for (int i = 0; i < window; ++i) sum += SourceRow(source, g, d - i, y)[x];
                // The sum is formed in 32 bits and cut to 16 only here: 24 frames of 2000 make
                // 48000, which wraps to -17536.
                out[x] = rm::Wrap16(sum);
            }
        }
    }
    made.SetSource(source);
    return 1;
}

std::int32_t CreateMbrData(CRmData& made, const CRmData& source)
{
    // Absolute intensity is the sample divided by the averaging plus the background, so a source
    // without a background is refused.
    if (!SameLayout(made, source) || !source.m_background || !AllocateLike(made))
        return 0;
    made.m_analogData.clear();
    CopyBackground(made, source);
    const Region g(made);
    const int frames = std::min(g.n, source.GetFrameCount());
    const float avg = made.m_geometry.averaging;
    platform::RegionGuard guard;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames, double(g.Pixels()) * 4 * platform::kNsPerSampleFiltered))
    // The buffer allocated in each iteration may throw, and an exception must not leave a parallel
    // region; the guard holds it until Rethrow after the loop.
    for (int k = 0; k < frames; ++k) guard.Run([&] {
        // The absolute intensity image of the frame's region.
        std::vector<std::uint16_t> work(g.Pixels());
        for (int y = 0; y < g.h; ++y) {
            const std::int16_t* in = SourceRow(source, g, k, y);
            const std::int16_t* b = g.BackgroundRow(y);
            for (int x = 0; x < g.w; ++x)
                work[std::size_t(y) * g.w + x] =
                    std::uint16_t(TruncF(float(in[x]) / avg + float(std::uint16_t(b[x]))));
        }
        // Each result reads the right, lower and diagonal neighbours, so both loops stop one short
        // of the region's edge.
        for (int y = 0; y + 1 < g.h; ++y) {
            std::int16_t* out = g.Row(k, y);
            for (int x = 0; x + 1 < g.w; ++x) {
                const double v = work[std::size_t(y) * g.w + x];
                const double w = work[std::size_t(y) * g.w + x + 1];
                const double b = work[std::size_t(y + 1) * g.w + x];
                const double q = work[std::size_t(y + 1) * g.w + x + 1];
                const double den = std::abs(b - w) + std::abs(v - b) + std::abs(v - w) + std::abs(v - q);
                // A flat cell has no differences to divide by and gets 0.
                if (den == 0) {
                    out[x] = 0;
                    continue;
                }
                // The weighted intensity is divided by the local differences, so weak contrast
                // gives large values. For v = b = 1000 and w = q = 1010, den is 30 and c is 8030 /
                // 30 = 267.67; squared and divided by 1000 that is 71.65, stored as 72.
                double c = (3 * v + q + 2 * (b + w)) / den;
                c = c * c / 1000.0;
                out[x] = rm::StoreInt16(c + 0.5);
            }
        }
    });
    guard.Rethrow();
    made.m_geometry.averaging = 1.0f;
    made.SetSource(source);
    return 1;
}

std::int32_t CreateMbrAveData(CRmData& made, const CRmData& source)
{
    if (!SameLayout(made, source) || !AllocateLike(made))
        return 0;
    made.m_analogData.clear();
    CopyBackground(made, source);
    const Region g(made);
    const int n = source.GetFrameCount();
    if (g.n > 0 && n > 0) {
#pragma omp parallel for schedule(static) if (platform::ParallelPays(g.h, double(g.w) * n * platform::kNsPerSampleMoved))
        // The rows are shared out, not the frames, so each pixel's sum over time stays within one
        // thread and needs no reduction.
        for (int y = 0; y < g.h; ++y) {
            std::int16_t* out = g.Row(0, y);
            for (int x = 0; x < g.w; ++x) {
                double sum = 0;
                for (int k = 0; k < n; ++k) sum += SourceRow(source, g, k, y)[x];
                out[x] = rm::StoreInt16(sum / double(n));
            }
        }
    }
    made.SetSource(source);
    return 1;
}

void SetTwoDataCreator(TwoDataKind kind, TwoDataCreator creator)
{
    // A second registration for the same kind replaces the first.
    Creators()[kind] = std::move(creator);
}

const TwoDataCreator* FindTwoDataCreator(TwoDataKind kind)
{
    const auto it = Creators().find(kind);
    // An empty function counts as not registered, since calling it would throw. The pointer leads
    // into the map and stays valid when other kinds are added.
    return it == Creators().end() || !it->second ? nullptr : &it->second;
}

}  // namespace processing
