/*
 * Fills a new measurement from an existing one: copied, grouped or thinned by step, mirrored,
 * turned, binned, with a run of frames interpolated, or resized. A creator first sets the records
 * it changes, then calls Allocate, which sizes the store from the made measurement's geometry, and
 * then fills background, frames and analog samples. Made must therefore already carry a geometry
 * that suits the source where the creator does not set it. A return of 0 means a source without a
 * store, a refused value or a failed allocation. The request checks and the builders of base names
 * stand apart; the creators do not call them, so the caller has to.
 */
#include "derive/Creators.h"

#include "derive/CreatorSupport.h"

#include "data/CRmData.h"
#include "data/CheckedStore.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace derive {
namespace {

using namespace detail;

constexpr MemoryTexts kTogetherTexts{
    "Error[RM 0366]: Create Together by Step num Memory Error!",
    "Error[RM 0367]: Create Together by Step num Memory Error for Aux-Data"};
// Also used by CreateCopyData and CreateBinning2x2, so a change here alters the messages of three
// creators.
constexpr MemoryTexts kExtractTexts{
    "Error[RM 0364]: Create Extraction by Step num Memory Error!",
    "Error[RM 0365]: Create Extraction by Step num Memory Error for Aux-Data"};
// Shared by CreateReversedData and CreateFrameReplacedData.
constexpr MemoryTexts kReverseTexts{
    "Error[RM 0364]: Create ReverseData  Memory Error!",
    "Error[RM 0365]: Create ReverseData  Memory Error for Aux-Data"};
constexpr MemoryTexts kRotateTexts{"Error[RM 0364]: Create Rotate Data Memory Error!",
                                   "Error[RM 0365]: Create Rotate Data Memory Error for Aux-Data"};
constexpr MemoryTexts kSizeTexts{"Error[RM 0262]: Create AddSub Memory Error!",
                                 "Error[RM 0263]: Create AddSub Memory Error for Aux-Data"};

// Copies the analog samples of source frame `from(i)` into output frame i of
// every channel, each side indexed by its own analog frame count; source
// frames the source does not have give 0.
template <typename From>
void CopyAnalogFrames(CRmData& made, const CRmData& source, std::int32_t outFrames, From from)
{
    const RmAnalogLayout& a = source.m_analogLayout;
    const std::int32_t C = std::max<std::int32_t>(0, a.channelCount);
    const std::int32_t S = std::max<std::int32_t>(0, a.samplesPerFrame);
    const std::int32_t Fa = a.frameCount;
    const auto& src = source.m_analogData;
    auto& dst = made.m_analogData;
    for (std::int32_t c = 0; c < C; ++c) {
        for (std::int32_t i = 0; i < outFrames; ++i) {
            // Samples lie channel by channel, and inside a channel frame by frame. With S = 4 and
            // 10 output frames, frame 2 of channel 1 starts at (1 x 10 + 2) x 4 = 48.
            const std::size_t to = (std::size_t(c) * outFrames + std::size_t(i)) * S;
            // Positions only grow with c and i, so once one frame does not fit, no later one does
            // and the whole copy can stop.
            if (to + std::size_t(S) > dst.size())
                return;
            const std::int32_t f = from(i);
            const std::size_t at = (std::size_t(c) * Fa + std::size_t(f)) * S;
            // f is tested before `at` because a negative f makes `at` wrap to a huge number.
            if (f < 0 || f >= Fa || at + std::size_t(S) > src.size())
                continue;  // stays 0
            std::copy_n(src.begin() + std::ptrdiff_t(at), S, dst.begin() + std::ptrdiff_t(to));
        }
    }
}

// Records of a step derivation with n output frames of k source frames each.
void SetStepRecords(CRmData& made, const CRmData& source, std::int32_t n, std::int32_t k,
                    bool scaleAveraging)
{
    RmGeometry& g = made.m_geometry;
    g.frameCount = g.origFrameCount = std::uint16_t(std::max(0, n));
    made.m_analogLayout.frameCount = std::uint16_t(std::max(0, n));
    made.m_info.startFrame = 0;
    // With no output frames the last frame is held at 0 instead of wrapping to 65535.
    made.m_info.endFrame = std::uint16_t(std::max(0, n - 1));
    made.m_info.frameCursors[0] = 0;
    made.m_info.cursorCount = 1;
    // Neighbouring output frames lie k source frames apart: a sampling time of 2 with k = 5
    // becomes 10.
    g.samplingTime = float(k) * source.m_geometry.samplingTime;
    g.origSamplingTime = float(k) * source.m_geometry.samplingTime;
    // Raising the averaging number by k makes the displayed value of k summed frames their mean.
    // Otherwise the field stays as made already holds it.
    if (scaleAveraging)
        g.averaging = float(k) * source.m_geometry.averaging;
}

enum class Combine { Sum, Max, Min };

// Folds k consecutive source frames into one output frame. The first is copied whole and the
// others are combined into it inside the ROI, so outside the ROI an output frame shows the first
// frame of its group. With s = 10 and k = 3, output frame 2 comes from source frames 16, 17 and
// 18.
std::int32_t CreateGrouped(CRmData& made, const CRmData& source, std::int32_t s, std::int32_t e,
                           std::int32_t k, Combine how, bool scaleAveraging,
                           const MemoryTexts& texts)
{
    const std::int32_t F = source.m_geometry.frameCount;
    const std::int32_t n = k >= 1 ? GroupedFrameCount(F, s, e, k) : 0;
    // Written before the checks, so made keeps these records even when 0 is returned. With n = 0
    // Allocate shows the frame message; a source without a store fails before that, with no
    // message.
    SetStepRecords(made, source, n, k, scaleAveraging);
    if (!HasStore(source) || !Allocate(made, n, n, texts))
        return 0;
    const RmGeometry& g = source.m_geometry;
    // Counts the source's pixels but is also the frame distance in the made store, so made must
    // have the source's width and height.
    const std::size_t image = ImageSize(g);
    const RoiBox r = RoiOf(g);
    std::copy_n(source.m_background, image, made.m_background);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(n, double(image) * k * platform::kNsPerSampleMoved))
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int16_t* first = source.m_frames + std::size_t(s + i * k) * image;
        std::int16_t* out = made.m_frames + std::size_t(i) * image;
        std::copy_n(first, image, out);
        for (std::int32_t m = 1; m < k; ++m) {
            const std::int16_t* in = first + std::size_t(m) * image;
            for (std::int32_t y = r.y0; y < r.y1; ++y) {
                const std::size_t row = std::size_t(y) * std::size_t(g.width);
                std::int16_t* o = out + row;
                const std::int16_t* a = in + row;
                switch (how) {
                    case Combine::Sum:
                        // Added as unsigned 16-bit values modulo 65536: 40000 + 30000 leaves 4464.
                        // Going through unsigned keeps values above 32767 from being read as
                        // negative.
                        for (std::int32_t x = r.x0; x < r.x1; ++x)
                            o[x] = std::int16_t(
                                std::uint16_t(std::uint16_t(o[x]) + std::uint16_t(a[x])));
                        break;
                    case Combine::Max:
                        for (std::int32_t x = r.x0; x < r.x1; ++x) o[x] = std::max(o[x], a[x]);
                        break;
                    case Combine::Min:
                        for (std::int32_t x = r.x0; x < r.x1; ++x) o[x] = std::min(o[x], a[x]);
                        break;
                }
            }
        }
    }
    // Analog samples are not combined: an output frame takes those of the first frame of its
    // group.
    CopyAnalogFrames(made, source, n, [&](std::int32_t i) { return s + i * k; });
    made.SetSource(source);
    return 1;
}

// A quarter turn of the ROI of one plane: the source is W x H, the turned
// plane H x W. Turned row x0 + b, column y0 + a (b < w, a < gw) takes source
// (x0 + b, y0 + gw - 1 - a) turning right and (x0 + w - 1 - b, y0 + a)
// turning left; the rest of the turned plane is not written.
struct TurnedRoi {
    // W and H are the sides of the source plane. gw counts the source ROI rows that are used and
    // becomes the width of the turned ROI; it can be up to 3 less than the source ROI height.
    std::int32_t W, H, x0, y0, w, gw;
    bool right;
};

// d[m x dStride + j] = s[j x sStride + m] for m, j < 8: an 8 x 8 block
// transposed in registers (the source rows are read whole, the turned rows
// written whole, instead of one column value at a time).
inline void TransposeBlock8(const std::int16_t* s, std::ptrdiff_t sStride, std::int16_t* d,
                            std::ptrdiff_t dStride)
{
#if defined(__SSE2__)
    // Unaligned loads and stores, because a ROI may start at a column that is not on a 16-byte
    // boundary.
    auto row = [&](int j) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j * sStride));
    };
    // Three rounds of interleaving, in units of 16, 32 and 64 bits, bring together two, four and
    // then eight source rows. After the last round, register m holds element m of rows 0 to 7 in
    // order.
    const __m128i t0 = _mm_unpacklo_epi16(row(0), row(1)), t1 = _mm_unpackhi_epi16(row(0), row(1));
    const __m128i t2 = _mm_unpacklo_epi16(row(2), row(3)), t3 = _mm_unpackhi_epi16(row(2), row(3));
    const __m128i t4 = _mm_unpacklo_epi16(row(4), row(5)), t5 = _mm_unpackhi_epi16(row(4), row(5));
    const __m128i t6 = _mm_unpacklo_epi16(row(6), row(7)), t7 = _mm_unpackhi_epi16(row(6), row(7));
    const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
    const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
    const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
    const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
    auto put = [&](int m, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + m * dStride), v);
    };
    put(0, _mm_unpacklo_epi64(u0, u4));
    put(1, _mm_unpackhi_epi64(u0, u4));
    put(2, _mm_unpacklo_epi64(u1, u5));
    put(3, _mm_unpackhi_epi64(u1, u5));
    put(4, _mm_unpacklo_epi64(u2, u6));
    put(5, _mm_unpackhi_epi64(u2, u6));
    put(6, _mm_unpacklo_epi64(u3, u7));
    put(7, _mm_unpackhi_epi64(u3, u7));
#else
    // The same mapping for builds without SSE2; both branches must give the same result.
    for (int m = 0; m < 8; ++m)
        for (int j = 0; j < 8; ++j) d[m * dStride + j] = s[j * sStride + m];
#endif
}

// Splits the ROI into whole 8 x 8 blocks and a remainder. With w = 20 and gw = 12, w8 is 16 and
// gw8 is 8: two blocks cover b 0 to 15 with a 0 to 7, then single values fill a 8 to 11 for those
// b, and a 0 to 11 for b 16 to 19.
void TurnPlane(const std::int16_t* in, std::int16_t* out, const TurnedRoi& t)
{
    // Signed, because the strides -W and -H step backwards through the planes.
    const std::ptrdiff_t W = t.W, H = t.H;
    const std::int32_t w8 = t.w - t.w % 8, gw8 = t.gw - t.gw % 8;
    // Whole 8 x 8 blocks; turning right reads the source rows upwards,
    // turning left writes the turned rows upwards.
    for (std::int32_t b0 = 0; b0 < w8; b0 += 8)
        for (std::int32_t a0 = 0; a0 < gw8; a0 += 8) {
            // Turning right, block row j is source row gw - 1 - a0 - j, which belongs in turned
            // column a0 + j. Turning left, block column m is source column w - 8 - b0 + m, which
            // belongs on turned row b0 + 7 - m, hence the start at the block's last row. Both are
            // counted from the ROI corner.
            if (t.right)
                TransposeBlock8(in + (t.y0 + t.gw - 1 - a0) * W + t.x0 + b0, -W,
                                out + (t.x0 + b0) * H + t.y0 + a0, H);
            else
                TransposeBlock8(in + (t.y0 + a0) * W + t.x0 + t.w - 8 - b0, W,
                                out + (t.x0 + b0 + 7) * H + t.y0 + a0, -H);
        }
    // The last rows and columns that fill no block, one value at a time.
    auto one = [&](std::int32_t b, std::int32_t a) {
        // Must agree with the block mapping above. With w = 8 and gw = 4, turned row 0, column 0
        // of the ROI takes source row 3, column 0 when turning right, and source row 0, column 7
        // when turning left.
        out[(t.x0 + b) * H + t.y0 + a] = t.right ? in[(t.y0 + t.gw - 1 - a) * W + t.x0 + b]
                                                 : in[(t.y0 + a) * W + t.x0 + t.w - 1 - b];
    };
    for (std::int32_t b = 0; b < t.w; ++b)
        for (std::int32_t a = b < w8 ? gw8 : 0; a < t.gw; ++a) one(b, a);
}

}  // namespace

// ---- copy -------------------------------------------------------------------

std::int32_t CreateCopyData(CRmData& made, const CRmData& source)
{
    // The new store follows made's own geometry, which may differ from the source's; the minimums
    // below keep the copies inside both.
    const RmGeometry& g = made.m_geometry;
    if (!HasStore(source) ||
        !Allocate(made, g.frameCount, made.m_analogLayout.frameCount, kExtractTexts))
        return 0;
    const std::size_t back = std::min(ImageSize(g), ImageSize(source.m_geometry));
    std::copy_n(source.m_background, back, made.m_background);
    // The store sizes are in bytes, so they are halved to whole 16-bit values. If the source is
    // shorter, nothing here writes the rest of the made frames.
    const std::size_t frames = std::min<std::size_t>(made.m_frameBytes, source.m_frameBytes) / 2;
    std::memcpy(made.m_frames, source.m_frames, frames * 2);
    CopyAllAnalog(made, source);
    made.SetSource(source);
    return 1;
}

// ---- by step ------------------------------------------------------------------

std::int32_t GroupedFrameCount(std::int32_t frames, std::int32_t start, std::int32_t end,
                               std::int32_t step)
{
    if (step < 1 || start < 0 || end < start)
        return 0;
    // Complete groups count: frames 0 to 9 with step 3 give 10 / 3 = 3 groups, and frame 9 is left
    // out.
    std::int32_t n = (end - start + 1) / step;
    if (std::int64_t(start) + std::int64_t(step) * n > frames)
        --n;
    return std::max(0, n);
}

std::int32_t ExtractedFrameCount(std::int32_t frames, std::int32_t start, std::int32_t end,
                                 std::int32_t step)
{
    if (step < 1 || start < 0 || end < start)
        return 0;
    // Counts complete steps, like the grouped form: frames 0 to 9 with step 3 give 3, namely
    // frames 0, 3 and 6.
    std::int32_t n = (end - start + 1) / step;
    // Here the bound is the last frame read, not the end of its step, since the other frames of a
    // step are not used.
    if (std::int64_t(start) + std::int64_t(step) * (n - 1) >= frames)
        --n;
    return std::max(0, n);
}

// An averageKept of 0 multiplies the averaging number by step to match the sums; another value
// leaves the number in made as it is.
std::int32_t CreateTogetherByStep(CRmData& made, const CRmData& source, std::int32_t start,
                                  std::int32_t end, std::int32_t step, std::int32_t averageKept)
{
    return CreateGrouped(made, source, start, end, step, Combine::Sum, averageKept == 0,
                         kTogetherTexts);
}

// A maximum or minimum is the value of a single frame, not a sum, so the averaging number is not
// scaled.
std::int32_t CreateMaxMinByStep(CRmData& made, const CRmData& source, std::int32_t start,
                                std::int32_t end, std::int32_t step, std::int32_t maximum)
{
    return CreateGrouped(made, source, start, end, step, maximum ? Combine::Max : Combine::Min,
                         false, kTogetherTexts);
}

// Takes whole frames, pixels outside the ROI included, and combines nothing. The averaging number
// therefore stays, while the sampling time is still multiplied by step.
std::int32_t CreateExtractByStep(CRmData& made, const CRmData& source, std::int32_t start,
                                 std::int32_t end, std::int32_t step)
{
    const std::int32_t F = source.m_geometry.frameCount;
    const std::int32_t n = ExtractedFrameCount(F, start, end, step);
    SetStepRecords(made, source, n, step, false);
    if (!HasStore(source) || !Allocate(made, n, n, kExtractTexts))
        return 0;
    const std::size_t image = ImageSize(source.m_geometry);
    std::copy_n(source.m_background, image, made.m_background);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(n, double(image) * platform::kNsPerSampleMoved))
    // With start 5 and step 4, output frame 3 is source frame 17.
    for (std::int32_t i = 0; i < n; ++i)
        std::memcpy(made.m_frames + std::size_t(i) * image,
                    source.m_frames + std::size_t(start + i * step) * image, image * 2);
    CopyAnalogFrames(made, source, n, [&](std::int32_t i) { return start + i * step; });
    made.SetSource(source);
    return 1;
}

// Meant to run before a step creator. The tests go in order and stop at the first failure, so one
// message at most is shown.
bool CheckStepRequest(const CRmData& source, std::int32_t start, std::int32_t end,
                      std::int32_t step)
{
    if (step < 1) {
        msg::Report("Error[RM 0368]: Step num must be 1 or more!");
        return false;
    }
    if (start < 0 || start > end) {
        msg::Report("Error[RM 0369]: Start Frm No. must not be after End Frm No.!");
        return false;
    }
    // With end below the frame count, the frames picked by either count function stay inside the
    // data and neither has to take one off.
    if (end >= source.GetFrameCount()) {
        msg::Report("Error[RM 0373]: End Frm No. is beyond the frames of the data!");
        return false;
    }
    return true;
}

// A mode other than the two named ones is taken as the maximum or minimum form: name "cell" with
// step 4 and a nonzero maximum gives "cell_MaxExtract4".
std::string StepBaseName(const std::string& name, std::int32_t mode, std::int32_t step,
                         std::int32_t maximum)
{
    switch (mode) {
        case EXTRACT_MODE_TOGETHER:
            return name + text::FormatC("_Together%d", step);
        case EXTRACT_MODE_EXTRACT:
            return name + text::FormatC("_Extract%d", step);
        default:
            return name + text::FormatC(maximum ? "_MaxExtract%d" : "_MinExtract%d", step);
    }
}

// ---- geometry -----------------------------------------------------------------

std::int32_t CreateReversedData(CRmData& made, const CRmData& source, std::int32_t choice)
{
    const RmGeometry& g = source.m_geometry;
    if (!HasStore(source) ||
        !Allocate(made, g.frameCount, made.m_analogLayout.frameCount, kReverseTexts))
        return 0;
    const std::size_t image = ImageSize(g);
    const RoiBox r = RoiOf(g);
    // A choice that is neither of the two named ones flips both axes, which is a half turn;
    // ReverseBaseName names it the same way.
    const bool flipX = choice != REVERSE_VERTICAL, flipY = choice != REVERSE_HORIZONTAL;
    // Mirrors the ROI about its own centre, not the image's. Pixels outside the ROI are not
    // written here.
    auto plane = [&](const std::int16_t* in, std::int16_t* out) {
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
            // For ROI rows 10 to 19, y0 is 10 and y1 is 20, so row 10 takes row 29 - 10 = 19 and
            // row 19 takes row 10.
            const std::int32_t sy = flipY ? r.y0 + r.y1 - 1 - y : y;
            const std::int16_t* s = in + std::size_t(sy) * g.width;
            std::int16_t* o = out + std::size_t(y) * g.width;
            if (flipX) {
                // A reversed row: vectorised (the loop alone is not at -O2).
                const std::int16_t* last = s + (r.x1 - 1);
                std::int16_t* to = o + r.x0;
                const std::int32_t n = r.x1 - r.x0;
#pragma omp simd
                for (std::int32_t i = 0; i < n; ++i) to[i] = last[-i];
            } else
                std::copy(s + r.x0, s + r.x1, o + r.x0);
        }
    };
    // The background is mirrored like the frames, so that a pixel still lines up with its own
    // background value.
    plane(source.m_background, made.m_background);
    // Frames in runs that fill whole huge pages of the new store, so that no
    // two threads fault in the same page.
    const std::ptrdiff_t F = g.frameCount;
    const std::int64_t run = FramesPerHugePage(image);
#pragma omp parallel for schedule(dynamic, run) if (platform::ParallelPays(F, double(image) * platform::kNsPerSampleMoved))
    for (std::ptrdiff_t k = 0; k < F; ++k)
        plane(source.m_frames + std::size_t(k) * image, made.m_frames + std::size_t(k) * image);
    CopyAllAnalog(made, source);
    made.SetSource(source);
    return 1;
}

// A nonzero right turns clockwise, 0 counterclockwise. The image sides swap, and so do the ROI
// corner's coordinates and the ROI sides: a ROI 100 wide and 50 high becomes 48 wide and 100 high.
std::int32_t CreateRotatedData(CRmData& made, const CRmData& source, std::int32_t right)
{
    const RmGeometry& sg = source.m_geometry;
    const RoiBox r = RoiOf(sg);
    const std::int32_t x0 = r.x0, y0 = r.y0, w = r.x1 - r.x0, h = r.y1 - r.y0;
    // With h = 50 this gives 48, and the last two source ROI rows are left out in both directions.
    const std::int32_t gw = h - h % 4;  // the new ROI width, a multiple of 4
    RmGeometry& g = made.m_geometry;
    // Must be set before Allocate, which sizes the store from these fields. They are read from the
    // source while made is written, so the two must be different objects.
    g.width = sg.height;
    g.height = sg.width;
    g.roiX = std::int16_t(y0);
    g.roiY = std::int16_t(x0);
    g.roiHeight = std::int16_t(w);
    g.roiWidth = std::int16_t(gw);
    if (!HasStore(source) ||
        !Allocate(made, sg.frameCount, made.m_analogLayout.frameCount, kRotateTexts))
        return 0;
    // Swapping the sides keeps the pixel count, so one frame distance serves both stores.
    const std::size_t image = ImageSize(sg);
    const TurnedRoi turn{sg.width, sg.height, x0, y0, w, gw, right != 0};
    TurnPlane(source.m_background, made.m_background, turn);
    const std::ptrdiff_t F = sg.frameCount;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(F, double(image) * platform::kNsPerSampleFiltered))
    for (std::ptrdiff_t k = 0; k < F; ++k)
        TurnPlane(source.m_frames + std::size_t(k) * image, made.m_frames + std::size_t(k) * image,
                  turn);
    CopyAllAnalog(made, source);
    made.SetSource(source);
    return 1;
}

// Replaces 2 x 2 blocks of the ROI by their sum, written to all four pixels, so image size and ROI
// stay as they are.
std::int32_t CreateBinning2x2(CRmData& made, const CRmData& source)
{
    const RmGeometry& g = source.m_geometry;
    if (!HasStore(source) ||
        !Allocate(made, g.frameCount, made.m_analogLayout.frameCount, kExtractTexts))
        return 0;
    const std::size_t image = ImageSize(g);
    const RoiBox r = RoiOf(g);
    std::copy_n(source.m_background, image, made.m_background);
    // Halves are cut off: an 11 pixel wide ROI has 5 pairs.
    const std::int32_t pw = (r.x1 - r.x0) / 2, ph = (r.y1 - r.y0) / 2;
    const std::ptrdiff_t F = g.frameCount;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(F, double(image) * platform::kNsPerSampleMoved))
    for (std::ptrdiff_t k = 0; k < F; ++k) {
        const std::int16_t* in = source.m_frames + std::size_t(k) * image;
        std::int16_t* out = made.m_frames + std::size_t(k) * image;
        // The whole frame is copied first, so pixels outside the ROI, and an odd last ROI column
        // or row, keep their source values.
        std::memcpy(out, in, image * 2);
        for (std::int32_t q = 0; q < ph; ++q) {
            const std::size_t r0 = std::size_t(r.y0 + 2 * q) * g.width;
            const std::size_t r1 = r0 + std::size_t(g.width);
            for (std::int32_t p = 0; p < pw; ++p) {
                const std::size_t c = std::size_t(r.x0 + 2 * p);
                // Read from the source, not from the output being overwritten, and summed in 32
                // bits before narrowing. Values 1, 2, 3 and 4 put 10 in all four pixels.
                const std::int16_t v = rm::Wrap16(std::int32_t(in[r0 + c]) + in[r0 + c + 1] +
                                                  in[r1 + c] + in[r1 + c + 1]);
                out[r0 + c] = out[r0 + c + 1] = out[r1 + c] = out[r1 + c + 1] = v;
            }
        }
    }
    CopyAllAnalog(made, source);
    made.SetSource(source);
    return 1;
}

std::string ReverseBaseName(const std::string& name, std::int32_t choice)
{
    switch (choice) {
        case REVERSE_HORIZONTAL:
            return name + "_HorizontalReverse";
        case REVERSE_VERTICAL:
            return name + "_VerticalReverse";
        default:
            return name + "_Rotate180";
    }
}

std::string RotateBaseName(const std::string& name, std::int32_t right)
{
    return name + (right ? "_RotateRight90" : "_RotateLeft90");
}

// ---- frame replacement ------------------------------------------------------

std::int32_t CreateFrameReplacedData(CRmData& made, const CRmData& source, std::int32_t start,
                                     std::int32_t end)
{
    const RmGeometry& g = source.m_geometry;
    const std::int32_t F = g.frameCount;
    // The interpolation reads frames start - 1 and end + 1, so both must exist: 1 <= start <= end
    // <= F - 2. A range outside this returns 0 without a message.
    if (start < 1 || end < start || end > F - 2 || !HasStore(source) ||
        !Allocate(made, F, made.m_analogLayout.frameCount, kReverseTexts))
        return 0;
    const std::size_t image = ImageSize(g);
    std::copy_n(source.m_background, image, made.m_background);
    // The full copy supplies the frames outside the range and the pixels outside the ROI; the loop
    // below overwrites the rest.
    std::memcpy(made.m_frames, source.m_frames, std::size_t(F) * image * 2);
    const RoiBox r = RoiOf(g);
    const std::int16_t* before = source.m_frames + std::size_t(start - 1) * image;
    const std::int16_t* after = source.m_frames + std::size_t(end + 1) * image;
    // The distance between the two outer frames: replacing 4 to 6 uses frames 3 and 7, so span is
    // 4.
    const std::int32_t span = end - start + 2;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.y1 - r.y0, double(r.x1 - r.x0) * span * platform::kNsPerSampleMoved))
    // The work is split by rows rather than frames. Threads write into the same frames but to
    // different pixels, so they need no lock.
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        for (std::int32_t x = r.x0; x < r.x1; ++x) {
            const std::size_t p = std::size_t(y) * g.width + std::size_t(x);
            // Linear steps from b, with the division truncating toward zero. With b = 100, a
            // following value of 110 and span 4, the three frames get 100 + 10/4 = 102, 100 + 20/4
            // = 105 and 100 + 30/4 = 107.
            const std::int32_t b = before[p], d = std::int32_t(after[p]) - b;
            for (std::int32_t j = 0; j <= end - start; ++j)
                made.m_frames[std::size_t(start + j) * image + p] =
                    rm::Wrap16(b + (d * (j + 1)) / span);
        }
    }
    CopyAllAnalog(made, source);
    made.SetSource(source);
    return 1;
}

// Reads the number at the start of the text, after blanks, and holds it in 1 .. 5; what follows
// the digits is ignored. " 3x" gives 3, "12" gives 5, and "0", "-2" or an empty text give 1.
std::int32_t FrameReplaceCount(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::int64_t v = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // The cap keeps a long run of digits from overflowing and does not change the result,
        // since 6 and above end as 5 anyway.
        v = std::min<std::int64_t>(v * 10 + (text[i] - '0'), 1000000);
    }
    if (!digits || v == 0)
        return 1;
    return v >= 6 ? 5 : std::int32_t(v);
}

// Tests both ends separately against 1 .. F - 2 and does not compare them; a start after the end
// is turned down later by CreateFrameReplacedData. With fewer than 3 frames no start passes.
bool CheckFrameReplaceRange(const CRmData& source, std::int32_t start, std::int32_t end)
{
    const std::int32_t F = source.GetFrameCount();
    if (start < 1 || start > F - 2) {
        msg::Report("Error[RM 0337]: Start frm No.");
        return false;
    }
    if (end < 1 || end > F - 2) {
        msg::Report("Error[RM 0338]: End frm No.");
        return false;
    }
    return true;
}

// ---- size and time change -----------------------------------------------------

std::int32_t CreateSizeChangedData(CRmData& made, const CRmData& source)
{
    // The settings are read from made, so they must be filled in before the call. With sizeMode 1
    // the new size is the source's ROI size, otherwise the typed one.
    const RmResizeSettings& s = made.m_resizeSettings;
    const RmGeometry& sg = source.m_geometry;
    const std::int32_t w = s.sizeMode == 1 ? sg.roiWidth : s.width;
    const std::int32_t h = s.sizeMode == 1 ? sg.roiHeight : s.height;
    RmGeometry& g = made.m_geometry;
    // The new image is all ROI, with its corner at 0. As in the turn, the geometry must be set
    // before Allocate.
    g.width = g.roiWidth = std::int16_t(w);
    g.height = g.roiHeight = std::int16_t(h);
    g.roiX = g.roiY = 0;
    made.m_info.pointScale = 1;
    if (w <= 0 || h <= 0 || !HasStore(source) ||
        !Allocate(made, g.frameCount, made.m_analogLayout.frameCount, kSizeTexts))
        return 0;
    // Analog samples and resampled frames must be in made before the time change, which gets no
    // source and works from made alone. Its result is the result of the whole creation.
    CopyAllAnalog(made, source);
    made.ResampleByMode(source);
    return made.ApplyFrameTimeChange();
}

bool CheckSizeChangeRequest(const RmResizeSettings& r)
{
    const bool sizeOk = r.sizeMode == 1 || (r.width > 0 && r.height > 0);
    // Time mode 1 needs no number, 0 a positive frame count and 2 a positive sampling time; other
    // modes are refused. The finite test is needed because infinity would pass the comparison with
    // 0.
    const bool frameOk = r.timeMode == 1 || (r.timeMode == 0 && r.frameCount > 0) ||
                         (r.timeMode == 2 && std::isfinite(r.samplingTime) && r.samplingTime > 0);
    if (!sizeOk || !frameOk) {
        msg::Report(CRmData::kSizeChangeRefusal);
        return false;
    }
    if (r.method == SIZE_MODE_REPLICATE && r.sizeMode != 1) {
        msg::Report("Error[RM 0327]: Data size modify: replication can not make new data");
        return false;
    }
    return true;
}

// 13 gives (3 + 1) x 4 = 16, and 16 stays 16. The division truncates toward zero, so -5 gives 0.
std::int32_t RoundWidthUp4(std::int32_t width)
{
    return width % 4 == 0 ? width : (width / 4 + 1) * 4;
}

// Tested before narrowing, since 65537 would otherwise become 1. An out-of-range entry turns into
// 0, which CheckSizeChangeRequest refuses in time mode 0.
std::uint16_t TypedFrameCount(long long typed)
{
    return typed > 0 && typed <= 65535 ? std::uint16_t(typed) : 0;
}

// Same rule for a side length: 40000 gives 0, which CheckSizeChangeRequest refuses unless sizeMode
// is 1.
std::int16_t TypedSize(long long typed)
{
    return typed > 0 && typed <= 32767 ? std::int16_t(typed) : 0;
}

}  // namespace derive
