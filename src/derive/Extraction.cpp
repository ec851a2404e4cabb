/*
 * Builds new measurements from an existing one by changing samples inside the ROI, and also
 * handles region shapes and polygon files. Each creator first prepares what its rule needs per ROI
 * pixel (bands, bounds, background or mask), then passes a row step to RunCreatorFrame, which
 * checks sizes, allocates, copies everything outside the ROI and runs the step on each stored
 * frame. The prepared tables are indexed r * w + c in ROI coordinates and are only read while the
 * frames run in parallel. RegionMask turns a shape into the byte mask that the two region creators
 * take. The polygon functions store and reload the vertices such a shape can be made from.
 */
#include "derive/Extraction.h"

#include "data/CRmData.h"
#include "data/CheckedStore.h"
#include "derive/CreatorSupport.h"
#include "kernels/RegionRasterizer.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"
#include "processing/ParallelProgress.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace derive {
namespace {

using namespace detail;
using processing::ParallelForWithProgress;

// The first text also serves when RunCreatorFrame refuses a source without a store or a target of
// another size.
constexpr MemoryTexts kFrameTexts{"Error[RM 0364]: Create ReverseData  Memory Error!",
                                  "Error[RM 0365]: Create ReverseData  Memory Error for Aux-Data"};

// Number of whole frames the buffer really holds, at most the count in the geometry. Samples take
// 2 bytes, so 2,000,000 bytes of 100 x 100 images give 100 frames even when the geometry says 120.
// Loops over m_frames must use this count to stay inside the buffer.
std::int32_t StoredFrames(const CRmData& d)
{
    // An empty image would make the division below a division by zero.
    const std::size_t image = ImageSize(d.m_geometry);
    if (image == 0)
        return 0;
    return std::int32_t(std::min<std::size_t>(d.m_geometry.frameCount, d.m_frameBytes / 2 / image));
}

// The creator frame. `step(k, r, in, out, w)` writes ROI row r of frame k
// (w pixels from the ROI's left edge) from the source's row; everything
// outside the ROI is copied as it is. Frames run in parallel in blocks, the
// progress follows each block.
template <typename RowStep>
std::int32_t RunCreatorFrame(CRmData& made, const CRmData& source, RowStep step)
{
    const RmGeometry& g = source.m_geometry;
    const RmGeometry& mg = made.m_geometry;
    const std::int32_t fa = std::min<std::int32_t>(source.m_analogLayout.frameCount, g.frameCount);
    // The offsets computed from the source's geometry are used for both buffers, so the two must
    // agree in width, height and frame count before anything is allocated or written.
    if (!HasStore(source) || mg.width != g.width || mg.height != g.height ||
        mg.frameCount != g.frameCount) {
        msg::Report(kFrameTexts.frames);
        return 0;
    }
    if (!Allocate(made, mg.frameCount, fa, kFrameTexts))
        return 0;
    // The analog part is cut to the frames both counts cover, and the copy at the end strides the
    // new channels by this same count.
    made.m_analogLayout.frameCount = std::uint16_t(std::max(0, fa));
    const std::size_t image = ImageSize(g);
    std::copy_n(source.m_background, image, made.m_background);

    const RoiBox box = RoiOf(g);
    const std::int32_t w = box.x1 - box.x0, h = box.y1 - box.y0;
    const std::size_t W = std::size_t(g.width);
    const std::int32_t frames = StoredFrames(source);
    {
        // The inner block ends the progress before the analog samples are copied.
        processing::ScopedProgress progress(std::int64_t(w) * h);
        ParallelForWithProgress(
            frames, progress, std::int64_t(w) * h - 1, double(w) * h * platform::kNsPerSampleFiltered,
            [&](std::int64_t f) {
                // Each frame writes its own stretch of the output only, so frames need no locking.
                // The step is called from several threads at once and may therefore only read what
                // it captures.
                const auto k = std::int32_t(f);
                const std::int16_t* in = source.m_frames + std::size_t(k) * image;
                std::int16_t* out = made.m_frames + std::size_t(k) * image;
                // What lies outside the ROI between two ROI rows is one stretch
                // (none when the ROI spans the width).
                std::size_t at = 0;
                auto copyTo = [&](std::size_t end) {
                    if (end > at)
                        std::memcpy(out + at, in + at, (end - at) * 2);
                };
                // Example with width 10, ROI x 2 .. 4 (x1 = 5) and rows 1 .. 2: copy 0 .. 11, step
                // on 12 .. 14, copy 15 .. 21, step on 22 .. 24, then the last copyTo takes 25 to
                // the end of the image. Every sample is thus written exactly once.
                for (std::int32_t r = 0; r < h; ++r) {
                    const std::size_t row = std::size_t(box.y0 + r) * W;
                    copyTo(row + std::size_t(box.x0));
                    step(k, r, in + row + box.x0, out + row + box.x0, w);
                    at = row + std::size_t(box.x1);
                }
                copyTo(image);
            },
            FramesPerHugePage(image));
    }

    // Analog samples: each channel's first min(analog frames, frames) frames.
    const RmAnalogLayout& a = source.m_analogLayout;
    const std::size_t S = std::size_t(std::max<std::int32_t>(0, a.samplesPerFrame));
    for (std::int32_t c = 0; c < a.channelCount; ++c) {
        // Channels lie one after another, so a shorter frame count moves each start after the
        // first. With 1000 analog frames cut to 600 and 10 samples per frame, channel 1 is read
        // from 10000 and written to 6000.
        const std::size_t from = std::size_t(c) * a.frameCount * S;
        const std::size_t to = std::size_t(c) * std::size_t(std::max(0, fa)) * S;
        const std::size_t n = std::size_t(std::max(0, fa)) * S;
        // A channel whose range would pass the end of either vector is skipped, the others are
        // still copied.
        if (from + n <= source.m_analogData.size() && to + n <= made.m_analogData.size())
            std::copy_n(source.m_analogData.begin() + std::ptrdiff_t(from), n,
                        made.m_analogData.begin() + std::ptrdiff_t(to));
    }
    made.SetSource(source);
    return 1;
}

// ROI value of a plane at (c, r).
std::int16_t RoiValue(const CRmData& d, const std::int16_t* plane, std::int32_t c, std::int32_t r)
{
    const RoiBox b = RoiOf(d.m_geometry);
    return plane[std::size_t(b.y0 + r) * std::size_t(d.m_geometry.width) + std::size_t(b.x0 + c)];
}

// Packs the background of the ROI into rows of the ROI width, the indexing the steps use. Callers
// build it before RunCreatorFrame has tested the source's store, so a null background must be
// tolerated here and gives zeros.
std::vector<std::int16_t> RoiBackground(const CRmData& d)
{
    const RoiBox b = RoiOf(d.m_geometry);
    const std::int32_t w = b.x1 - b.x0, h = b.y1 - b.y0;
    std::vector<std::int16_t> out(std::size_t(w) * std::size_t(h));
    if (!d.m_background)
        return out;
    for (std::int32_t r = 0; r < h; ++r)
        for (std::int32_t c = 0; c < w; ++c)
            out[std::size_t(r) * std::size_t(w) + std::size_t(c)] =
                RoiValue(d, d.m_background, c, r);
    return out;
}

}  // namespace

// Works in two passes: first one integer band low .. high per ROI pixel from frames start .. end,
// then RunCreatorFrame applies these bands to all stored frames, including those outside start ..
// end.
std::int32_t CreateThresholdByEachSdData(CRmData& made, const CRmData& source, std::int32_t start,
                                         std::int32_t end, std::int32_t k)
{
    // The band of each ROI pixel; frames outside the stored ones are not read.
    const RoiBox box = RoiOf(source.m_geometry);
    const std::int32_t w = box.x1 - box.x0, h = box.y1 - box.y0;
    const std::int32_t frames = source.m_frames ? StoredFrames(source) : 0;
    // Both ends are inclusive. With 100 stored frames, start -5 and end 200 become 0 .. 99, so n
    // is 100.
    const std::int32_t s = std::max(0, start), e = std::min(end, frames - 1);
    const std::int32_t n = e - s + 1;
    // A sample v (an integer) is removed when lo < v < hi, that is when
    // floor(lo) + 1 <= v <= ceil(hi) - 1: the bands as 16-bit integers, so
    // that the rows compare in vector lanes. A band that is not a number, or
    // holds no 16-bit value, removes nothing (1 .. 0). Each row's bands are
    // found and held by the thread of that row.
    std::vector<std::int16_t> low(std::size_t(w) * std::size_t(h), 1), high(low.size(), 0);
    // With no frame in range there is no mean to divide out; the bands keep their initial 1 .. 0
    // and every sample passes unchanged.
    if (n > 0) {
        const std::size_t image = ImageSize(source.m_geometry);
        const std::size_t W = std::size_t(source.m_geometry.width);
        // An exception must not leave an OpenMP region, and the vectors allocated per row can
        // throw. The row bodies therefore run through the guard, and Rethrow follows once the loop
        // has ended.
        platform::RegionGuard guard;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(h, double(w) * n * platform::kNsPerSampleFiltered))
        for (std::int32_t r = 0; r < h; ++r) guard.Run([&] {
            std::vector<double> sum(std::size_t(w), 0.0), dev(std::size_t(w), 0.0);
            const std::int16_t* base = source.m_frames + std::size_t(box.y0 + r) * W + box.x0;
            // A thread sums one ROI row over the frames in ascending order, so the result does not
            // depend on how many threads share the rows.
            for (std::int32_t f = s; f <= e; ++f) {
                const std::int16_t* row = base + std::size_t(f) * image;
                for (std::int32_t c = 0; c < w; ++c) sum[std::size_t(c)] += row[c];
            }
            for (std::int32_t c = 0; c < w; ++c) sum[std::size_t(c)] /= double(n);
            for (std::int32_t f = s; f <= e; ++f) {
                const std::int16_t* row = base + std::size_t(f) * image;
                for (std::int32_t c = 0; c < w; ++c) {
                    const double d = double(row[c]) - sum[std::size_t(c)];
                    dev[std::size_t(c)] += d * d;
                }
            }
            for (std::int32_t c = 0; c < w; ++c) {
                const double sd = std::sqrt(dev[std::size_t(c)] / double(n));
                const double lo = sum[std::size_t(c)] - double(k) * sd;
                const double hi = sum[std::size_t(c)] + double(k) * sd;
                if (std::isnan(lo) || std::isnan(hi))
                    continue;
                // With mean 100, SD 2.5 and k = 2, lo is 95 and hi is 105, giving the band 96 ..
                // 104; samples of exactly 95 or 105 stay. A constant pixel of value 7 has SD 0 and
                // gives 8 .. 6, which is empty, so it is kept.
                const double a = std::max(std::floor(lo) + 1.0, -32768.0);
                const double b = std::min(std::ceil(hi) - 1.0, 32767.0);
                // Besides skipping empty bands, this makes the casts below valid: a is at least
                // -32768, b at most 32767, and a <= b puts both in the 16-bit range.
                if (a > b)
                    continue;
                const std::size_t i = std::size_t(r) * std::size_t(w) + std::size_t(c);
                low[i] = std::int16_t(a);
                high[i] = std::int16_t(b);
            }
        });
        guard.Rethrow();
    }
    return RunCreatorFrame(made, source,
                           [&](std::int32_t, std::int32_t r, const std::int16_t* in,
                               std::int16_t* out, std::int32_t width) {
                               const std::size_t at = std::size_t(r) * std::size_t(w);
                               const std::int16_t* l = low.data() + at;
                               const std::int16_t* h = high.data() + at;
#pragma omp simd
                               for (std::int32_t c = 0; c < width; ++c) {
                                   const std::int16_t v = in[c];
                                   // Both comparisons are inclusive because the strict limits were
                                   // already moved to the next integers. The single & evaluates
                                   // both sides without a branch, which suits the vector loop.
                                   const bool removed = (l[c] <= v) & (v <= h[c]);
                                   out[c] = std::int16_t(removed ? 0 : v);
                               }
                           });
}

// Tests each sample as a percentage of Fmax, or of the pixel's own background when Fmax is 0. With
// Fmax 2000 and averaging 4, a sample of 100 gives 100 * 100 / 2000 / 4 = 1.25 %: it becomes 0 for
// a unionValue of 2 but stays for 1.25, as the limits are strict. Fmax and averaging are taken
// from the new measurement, so they must be set in it before the call.
std::int32_t CreateThresholdByAllData(CRmData& made, const CRmData& source, double unionValue)
{
    const std::vector<std::int16_t> back = RoiBackground(source);
    const RoiBox box = RoiOf(source.m_geometry);
    const std::size_t w = std::size_t(box.x1 - box.x0);
    const std::int16_t fmax = made.m_info.fmax;
    const double averaging = double(made.m_geometry.averaging);
    // 100 / base / averaging per pixel; the comparison is on s x 100 / base / averaging.
    return RunCreatorFrame(
        made, source,
        [&](std::int32_t, std::int32_t r, const std::int16_t* in, std::int16_t* out,
            std::int32_t width) {
            for (std::int32_t c = 0; c < width; ++c) {
                // A background of 0 makes v infinite or, for a sample of 0, not a number; neither
                // passes the test below, so the sample is kept as it is.
                const double base =
                    fmax != 0 ? double(fmax) : double(back[std::size_t(r) * w + std::size_t(c)]);
                const double v = double(in[c]) * 100.0 / base / averaging;
                out[c] = -unionValue < v && v < unionValue ? std::int16_t(0) : in[c];
            }
        });
}

std::string ThresBySdBaseName(const std::string& name, std::int32_t mode, std::int32_t k,
                              float unionValue)
{
    if (mode == 1)
        return name + text::FormatC("_ThresByEachSD%d", k);
    const double scaled = double(unionValue) * 1000.0;
    // The cast truncates, and a float just below its decimal value shows it: 0.7f is held as
    // 0.69999999, so the name ends in 699. Values that are not finite or reach 2e9 become 0, which
    // keeps both casts in range.
    const std::int64_t n =
        std::isfinite(scaled) && std::fabs(scaled) < 2.0e9 ? std::int64_t(scaled) : 0;
    return name + text::FormatC("_ThresByAll%d", int(n));
}

// Moves the intensity test into one bound per pixel, so that the frames need no sum of background
// and sample. With threshold 500 and background 300 the bound is 199: a sample of 199 (intensity
// 499) becomes -300, one of 200 stays.
std::int32_t CreateExtractIntensityData(CRmData& made, const CRmData& source,
                                        std::int64_t threshold)
{
    const std::vector<std::int16_t> back = RoiBackground(source);
    const RoiBox box = RoiOf(source.m_geometry);
    const std::size_t w = std::size_t(box.x1 - box.x0);
    // A sample v over background value b (as 0 .. 65535) becomes -b when
    // b + v < threshold, that is when v <= t = threshold - b - 1: per pixel
    // the bound t held in 16 bits and the new value, so that the rows compare
    // in 16-bit lanes. A bound above 32767 takes every sample; one below
    // -32768 none (bound and new value -32768 leave that sample as it is).
    const std::int64_t limit = std::clamp<std::int64_t>(threshold, -100000, 100000);
    std::vector<std::int16_t> bound(back.size()), replaced(back.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        const std::int32_t b = std::uint16_t(back[i]);
        // The sum b + v lies within -32768 .. 98302, so the threshold held to +-100000 decides the
        // same as the full value, and this subtraction cannot overflow.
        const std::int64_t t = limit - b - 1;
        const bool none = t < -32768;
        bound[i] = std::int16_t(none ? -32768 : std::min<std::int64_t>(t, 32767));
        // For b above 32768 the value -b does not fit 16 bits, hence the wrapping store.
        replaced[i] = none ? std::int16_t(-32768) : rm::Wrap16(-b);
    }
    return RunCreatorFrame(made, source,
                           [&](std::int32_t, std::int32_t r, const std::int16_t* in,
                               std::int16_t* out, std::int32_t width) {
                               const std::int16_t* t = bound.data() + std::size_t(r) * w;
                               const std::int16_t* v = replaced.data() + std::size_t(r) * w;
                               // A blend by mask: the choice itself does not vectorise.
#pragma omp simd
                               for (std::int32_t c = 0; c < width; ++c) {
                                   const std::int16_t x = in[c];
                                   // The mask is -1 (all bits set) when the sample lies above the
                                   // bound and 0 otherwise, so the line below yields either x or
                                   // the replacement, never a mixture.
                                   const auto keep = std::int16_t(-std::int16_t(x > t[c]));
                                   out[c] = std::int16_t((x & keep) | (v[c] & ~keep));
                               }
                           });
}

// Sets up the region by shape kind, then tests the pixels of its bounding box that fall in the
// ROI. Any kind other than Rectangle or Circle is handled as a polygon, and only that branch can
// fail. Negative ROI sizes count as 0 and give an empty mask.
std::optional<std::vector<std::uint8_t>> RegionMask(const RegionShape& shape, std::int32_t roiWidth,
                                                    std::int32_t roiHeight)
{
    const std::int32_t w = std::max(0, roiWidth), h = std::max(0, roiHeight);
    RasterRegion region;
    switch (shape.kind) {
        case RegionShape::Rectangle:
            region.SetRectangle(QPoint(shape.x1, shape.y1), QPoint(shape.x2, shape.y2));
            break;
        case RegionShape::Circle:
            // The ellipse is given by opposite corners of its box: centre (50, 50) with radius 20
            // spans (30, 30) to (70, 70).
            region.SetEllipse(QPoint(shape.cx - shape.radius, shape.cy - shape.radius),
                              QPoint(shape.cx + shape.radius, shape.cy + shape.radius));
            break;
        default:
            if (shape.vertices.size() < 3 ||
                !region.SetPolygon(shape.vertices, QRect(0, 0, w, h))) {
                msg::Report("Error[DLG 0602]: can not create polygon");
                return std::nullopt;
            }
            break;
    }
    std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h), 0);
    // Clipping to the ROI keeps the mask index in range for shapes that reach outside it. QRect's
    // bottom() and right() are the last row and column inside, hence the <= in the loops; for an
    // empty intersection they do not run.
    const QRect b = region.Bounds().intersected(QRect(0, 0, w, h));
    for (std::int32_t y = b.top(); y <= b.bottom(); ++y)
        for (std::int32_t x = b.left(); x <= b.right(); ++x)
            if (region.Contains(QPoint(x, y)))
                mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
    return mask;
}

namespace {

// Compares the number of pixels alone, not the row length, so the caller must have built the mask
// with the width of this source's ROI.
bool MaskFits(const CRmData& source, const std::vector<std::uint8_t>& region)
{
    const RoiBox box = RoiOf(source.m_geometry);
    return region.size() == std::size_t(box.x1 - box.x0) * std::size_t(box.y1 - box.y0);
}

}  // namespace

std::int32_t CreateExtractRoiData(CRmData& made, const CRmData& source,
                                  const std::vector<std::uint8_t>& region)
{
    const bool fits = MaskFits(source, region);
    const RoiBox box = RoiOf(source.m_geometry);
    const std::size_t w = std::size_t(box.x1 - box.x0);
    return RunCreatorFrame(made, source,
                           [&](std::int32_t, std::int32_t r, const std::int16_t* in,
                               std::int16_t* out, std::int32_t width) {
                               // A mask of the wrong size is never indexed; the whole ROI becomes
                               // 0 instead and the creation still returns 1.
                               if (!fits) {
                                   std::fill_n(out, width, std::int16_t(0));
                                   return;
                               }
                               const std::uint8_t* m = region.data() + std::size_t(r) * w;
#pragma omp simd
                               // The negated comparison is all ones for a pixel in the region and
                               // 0 outside, so the & keeps or clears the sample without a branch.
                               for (std::int32_t c = 0; c < width; ++c)
                                   out[c] = std::int16_t(in[c] & -std::int16_t(m[c] != 0));
                           });
}

// The range keeps Fmax a positive 16-bit number: CreateExtractRoiDffData divides by it and stores
// it in 16 bits without testing it, so this check belongs before that call.
bool IsUsableRoiFmax(std::int64_t fmax)
{
    return fmax >= 1 && fmax <= 32767;
}

// Rescales the samples so that the relative change once measured against each pixel's background
// is now measured against one common Fmax.
std::int32_t CreateExtractRoiDffData(CRmData& made, const CRmData& source,
                                     const std::vector<std::uint8_t>& region,
                                     std::int32_t thresholdPercent, std::int32_t fmax)
{
    const bool fits = MaskFits(source, region);
    const std::vector<std::int16_t> back = RoiBackground(source);
    const RoiBox box = RoiOf(source.m_geometry);
    const std::size_t w = std::size_t(box.x1 - box.x0);
    // The product is formed in 64 bits so that it cannot overflow, and the fraction is dropped: 15
    // % of 1010 is 151.5 and gives 151. A background equal to the limit is kept.
    const double limitWide = std::trunc(double(std::int64_t(thresholdPercent) * fmax) / 100.0);
    const std::int16_t limit = rm::StoreInt16(limitWide);
    const float fm = float(fmax);
    const std::int32_t rc = RunCreatorFrame(
        made, source,
        [&](std::int32_t, std::int32_t r, const std::int16_t* in, std::int16_t* out,
            std::int32_t width) {
            // A null row pointer stands for a mask that does not fit, and the test below then
            // clears the whole row.
            const std::uint8_t* m = fits ? region.data() + std::size_t(r) * w : nullptr;
            const std::int16_t* b = back.data() + std::size_t(r) * w;
            for (std::int32_t c = 0; c < width; ++c) {
                if (!m || !m[c] || b[c] < limit) {
                    out[c] = 0;
                    continue;
                }
                // With background 500 and Fmax 1000 the scale is 0.5, so a sample of 40 becomes
                // 80: 8 % of the background before, 8 % of Fmax after.
                const float scale = float(b[c]) / fm;
                out[c] = rm::StoreInt16(float(in[c]) / scale);
            }
        });
    // The new Fmax is entered only once the rescaled samples exist; after a failed creation the
    // old value stands.
    if (rc == 1)
        made.m_info.fmax = std::int16_t(fmax);
    return rc;
}

// Writes the vertices in drawing order, since their order defines the outline, in the form
// ParseVertex reads back.
bool WritePolygonFile(const std::string& path, const std::vector<QPoint>& vertices)
{
    std::vector<std::string> lines;
    lines.reserve(vertices.size());
    for (const QPoint& p : vertices) lines.push_back(text::FormatC("%d,%d", p.x(), p.y()));
    if (!text::WriteLines(path, lines, text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0659]: File can not open! " + path);
        return false;
    }
    return true;
}

namespace {

// "%d,%d": leading blanks, a number, a comma, a number; the rest ignored.
bool ParseVertex(const std::string& line, QPoint& p)
{
    const char* s = line.c_str();
    // Takes the position by reference and moves it just past the number, so the caller can look
    // for the comma there. Blanks are skipped only before a number: "12, 5" is accepted, "12 ,5"
    // is not.
    auto number = [](const char*& at, long& v) {
        while (*at == ' ' || *at == '\t') ++at;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
        // otherwise reject a good number.
        errno = 0;
        v = std::strtol(at, &end, 10);
        // end == at means no digits were found. The coordinate limit also ensures that the later
        // conversion from long to int loses nothing.
        if (end == at || errno == ERANGE || v < -kMaxPolygonCoordinate || v > kMaxPolygonCoordinate)
            return false;
        at = end;
        return true;
    };
    long x = 0, y = 0;
    if (!number(s, x) || *s != ',')
        return false;
    ++s;
    if (!number(s, y))
        return false;
    p = QPoint(int(x), int(y));
    return true;
}

}  // namespace

// The result tells three cases apart: not opened, opened with a fault (ok false, the vertices
// before it kept), and read to the end. An empty file is read successfully with no vertices; it is
// RegionMask that requires at least three.
PolygonRead ReadPolygonFile(const std::string& path)
{
    PolygonRead out;
    // Read line by line: no more lines than the vertices a polygon may have
    // (the one after them is the format error), each to its first megabyte.
    text::LineReader lines;
    if (!lines.Open(path)) {
        msg::Report("Error[DLG 0660]: File can not open! " + path);
        return out;
    }
    out.opened = true;
    std::string line;
    while (lines.Next(line)) {
        QPoint p;
        // The count is tested before the line is parsed: 100000 vertices are accepted and one more
        // line is the format error. A blank line holds no number and is an error too.
        if (out.vertices.size() >= kMaxPolygonVertices || !ParseVertex(line, p)) {
            msg::Report("Error[DLG 0661]: File format Error! " + path);
            return out;
        }
        out.vertices.push_back(p);
    }
    out.ok = true;
    return out;
}

}  // namespace derive
