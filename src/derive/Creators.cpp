#include "derive/Creators.h"

#include "derive/CreatorSupport.h"

#include "data/CRmData.h"
#include "data/CheckedStore.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace derive {
namespace {

using namespace detail;

constexpr MemoryTexts kTogetherTexts{
    "Error[RM 0366]: Create Together by Step num Memory Error!",
    "Error[RM 0367]: Create Together by Step num Memory Error for Aux-Data"};
constexpr MemoryTexts kExtractTexts{
    "Error[RM 0364]: Create Extraction by Step num Memory Error!",
    "Error[RM 0365]: Create Extraction by Step num Memory Error for Aux-Data"};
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
            const std::size_t to = (std::size_t(c) * outFrames + std::size_t(i)) * S;
            if (to + std::size_t(S) > dst.size())
                return;
            const std::int32_t f = from(i);
            const std::size_t at = (std::size_t(c) * Fa + std::size_t(f)) * S;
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
    made.m_info.endFrame = std::uint16_t(std::max(0, n - 1));
    made.m_info.frameCursors[0] = 0;
    made.m_info.cursorCount = 1;
    g.samplingTime = float(k) * source.m_geometry.samplingTime;
    g.origSamplingTime = float(k) * source.m_geometry.samplingTime;
    if (scaleAveraging)
        g.averaging = float(k) * source.m_geometry.averaging;
}

enum class Combine { Sum, Max, Min };

std::int32_t CreateGrouped(CRmData& made, const CRmData& source, std::int32_t s, std::int32_t e,
                           std::int32_t k, Combine how, bool scaleAveraging,
                           const MemoryTexts& texts)
{
    const std::int32_t F = source.m_geometry.frameCount;
    const std::int32_t n = k >= 1 ? GroupedFrameCount(F, s, e, k) : 0;
    SetStepRecords(made, source, n, k, scaleAveraging);
    if (!HasStore(source) || !Allocate(made, n, n, texts))
        return 0;
    const RmGeometry& g = source.m_geometry;
    const std::size_t image = ImageSize(g);
    const RoiBox r = RoiOf(g);
    std::copy_n(source.m_background, image, made.m_background);
#pragma omp parallel for schedule(static)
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
    CopyAnalogFrames(made, source, n, [&](std::int32_t i) { return s + i * k; });
    made.m_sourcePath = source.GetPath();
    return 1;
}

}  // namespace

// ---- copy -------------------------------------------------------------------

std::int32_t CreateCopyData(CRmData& made, const CRmData& source)
{
    const RmGeometry& g = made.m_geometry;
    if (!HasStore(source) ||
        !Allocate(made, g.frameCount, made.m_analogLayout.frameCount, kExtractTexts))
        return 0;
    const std::size_t back = std::min(ImageSize(g), ImageSize(source.m_geometry));
    std::copy_n(source.m_background, back, made.m_background);
    const std::size_t frames = std::min<std::size_t>(made.m_frameBytes, source.m_frameBytes) / 2;
    std::memcpy(made.m_frames, source.m_frames, frames * 2);
    CopyAllAnalog(made, source);
    made.m_sourcePath = source.GetPath();
    return 1;
}

// ---- by step ------------------------------------------------------------------

std::int32_t GroupedFrameCount(std::int32_t frames, std::int32_t start, std::int32_t end,
                               std::int32_t step)
{
    if (step < 1 || start < 0 || end < start)
        return 0;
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
    std::int32_t n = (end - start + 1) / step;
    if (std::int64_t(start) + std::int64_t(step) * (n - 1) >= frames)
        --n;
    return std::max(0, n);
}

std::int32_t CreateTogetherByStep(CRmData& made, const CRmData& source, std::int32_t start,
                                  std::int32_t end, std::int32_t step, std::int32_t averageKept)
{
    return CreateGrouped(made, source, start, end, step, Combine::Sum, averageKept == 0,
                         kTogetherTexts);
}

std::int32_t CreateMaxMinByStep(CRmData& made, const CRmData& source, std::int32_t start,
                                std::int32_t end, std::int32_t step, std::int32_t maximum)
{
    return CreateGrouped(made, source, start, end, step, maximum ? Combine::Max : Combine::Min,
                         false, kTogetherTexts);
}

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
#pragma omp parallel for schedule(static)
    for (std::int32_t i = 0; i < n; ++i)
        std::memcpy(made.m_frames + std::size_t(i) * image,
                    source.m_frames + std::size_t(start + i * step) * image, image * 2);
    CopyAnalogFrames(made, source, n, [&](std::int32_t i) { return start + i * step; });
    made.m_sourcePath = source.GetPath();
    return 1;
}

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
    if (end >= source.GetFrameCount()) {
        msg::Report("Error[RM 0370]: End Frm No. is beyond the frames of the data!");
        return false;
    }
    return true;
}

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
    const bool flipX = choice != REVERSE_VERTICAL, flipY = choice != REVERSE_HORIZONTAL;
    const std::ptrdiff_t planes = std::ptrdiff_t(g.frameCount) + 1;
#pragma omp parallel for schedule(dynamic)
    for (std::ptrdiff_t p = 0; p < planes; ++p) {
        const std::int16_t* in =
            p == 0 ? source.m_background : source.m_frames + std::size_t(p - 1) * image;
        std::int16_t* out = p == 0 ? made.m_background : made.m_frames + std::size_t(p - 1) * image;
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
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
    }
    CopyAllAnalog(made, source);
    made.m_sourcePath = source.GetPath();
    return 1;
}

std::int32_t CreateRotatedData(CRmData& made, const CRmData& source, std::int32_t right)
{
    const RmGeometry& sg = source.m_geometry;
    const RoiBox r = RoiOf(sg);
    const std::int32_t x0 = r.x0, y0 = r.y0, w = r.x1 - r.x0, h = r.y1 - r.y0;
    const std::int32_t gw = h - h % 4;  // the new ROI width, a multiple of 4
    RmGeometry& g = made.m_geometry;
    g.width = sg.height;
    g.height = sg.width;
    g.roiX = std::int16_t(y0);
    g.roiY = std::int16_t(x0);
    g.roiHeight = std::int16_t(w);
    g.roiWidth = std::int16_t(gw);
    if (!HasStore(source) ||
        !Allocate(made, sg.frameCount, made.m_analogLayout.frameCount, kRotateTexts))
        return 0;
    const std::size_t image = ImageSize(sg);
    const std::int32_t W = sg.width, H = sg.height;  // new stride is H
    const std::ptrdiff_t planes = std::ptrdiff_t(sg.frameCount) + 1;
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t p = 0; p < planes; ++p) {
        const std::int16_t* in =
            p == 0 ? source.m_background : source.m_frames + std::size_t(p - 1) * image;
        std::int16_t* out = p == 0 ? made.m_background : made.m_frames + std::size_t(p - 1) * image;
        for (std::int32_t b = 0; b < w; ++b) {
            std::int16_t* o = out + std::size_t(x0 + b) * H + y0;
            if (right) {
                const std::int16_t* col = in + (x0 + b);
                for (std::int32_t a = 0; a < gw; ++a) o[a] = col[std::size_t(y0 + gw - 1 - a) * W];
            } else {
                const std::int16_t* col = in + (x0 + w - 1 - b);
                for (std::int32_t a = 0; a < gw; ++a) o[a] = col[std::size_t(y0 + a) * W];
            }
        }
    }
    CopyAllAnalog(made, source);
    made.m_sourcePath = source.GetPath();
    return 1;
}

std::int32_t CreateBinning2x2(CRmData& made, const CRmData& source)
{
    const RmGeometry& g = source.m_geometry;
    if (!HasStore(source) ||
        !Allocate(made, g.frameCount, made.m_analogLayout.frameCount, kExtractTexts))
        return 0;
    const std::size_t image = ImageSize(g);
    const RoiBox r = RoiOf(g);
    std::copy_n(source.m_background, image, made.m_background);
    const std::int32_t pw = (r.x1 - r.x0) / 2, ph = (r.y1 - r.y0) / 2;
    const std::ptrdiff_t F = g.frameCount;
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t k = 0; k < F; ++k) {
        const std::int16_t* in = source.m_frames + std::size_t(k) * image;
        std::int16_t* out = made.m_frames + std::size_t(k) * image;
        std::memcpy(out, in, image * 2);
        for (std::int32_t q = 0; q < ph; ++q) {
            const std::size_t r0 = std::size_t(r.y0 + 2 * q) * g.width;
            const std::size_t r1 = r0 + std::size_t(g.width);
            for (std::int32_t p = 0; p < pw; ++p) {
                const std::size_t c = std::size_t(r.x0 + 2 * p);
                const std::int16_t v = rm::Wrap16(std::int32_t(in[r0 + c]) + in[r0 + c + 1] +
                                                  in[r1 + c] + in[r1 + c + 1]);
                out[r0 + c] = out[r0 + c + 1] = out[r1 + c] = out[r1 + c + 1] = v;
            }
        }
    }
    CopyAllAnalog(made, source);
    made.m_sourcePath = source.GetPath();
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
    if (start < 1 || end < start || end > F - 2 || !HasStore(source) ||
        !Allocate(made, F, made.m_analogLayout.frameCount, kReverseTexts))
        return 0;
    const std::size_t image = ImageSize(g);
    std::copy_n(source.m_background, image, made.m_background);
    std::memcpy(made.m_frames, source.m_frames, std::size_t(F) * image * 2);
    const RoiBox r = RoiOf(g);
    const std::int16_t* before = source.m_frames + std::size_t(start - 1) * image;
    const std::int16_t* after = source.m_frames + std::size_t(end + 1) * image;
    const std::int32_t span = end - start + 2;
#pragma omp parallel for schedule(static)
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        for (std::int32_t x = r.x0; x < r.x1; ++x) {
            const std::size_t p = std::size_t(y) * g.width + std::size_t(x);
            const std::int32_t b = before[p], d = std::int32_t(after[p]) - b;
            for (std::int32_t j = 0; j <= end - start; ++j)
                made.m_frames[std::size_t(start + j) * image + p] =
                    rm::Wrap16(b + (d * (j + 1)) / span);
        }
    }
    CopyAllAnalog(made, source);
    made.m_sourcePath = source.GetPath();
    return 1;
}

std::int32_t FrameReplaceCount(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::int64_t v = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        v = std::min<std::int64_t>(v * 10 + (text[i] - '0'), 1000000);
    }
    if (!digits || v == 0)
        return 1;
    return v >= 6 ? 5 : std::int32_t(v);
}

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
    const RmResizeSettings& s = made.m_resizeSettings;
    const RmGeometry& sg = source.m_geometry;
    const std::int32_t w = s.sizeMode == 1 ? sg.roiWidth : s.width;
    const std::int32_t h = s.sizeMode == 1 ? sg.roiHeight : s.height;
    RmGeometry& g = made.m_geometry;
    g.width = g.roiWidth = std::int16_t(w);
    g.height = g.roiHeight = std::int16_t(h);
    g.roiX = g.roiY = 0;
    made.m_info.pointScale = 1;
    if (w <= 0 || h <= 0 || !HasStore(source) ||
        !Allocate(made, g.frameCount, made.m_analogLayout.frameCount, kSizeTexts))
        return 0;
    CopyAllAnalog(made, source);
    made.ResampleByMode(source);
    return made.ApplyFrameTimeChange();
}

bool CheckSizeChangeRequest(const RmResizeSettings& r)
{
    const bool sizeOk = r.sizeMode == 1 || (r.width > 0 && r.height > 0);
    const bool frameOk = r.timeMode == 1 || (r.timeMode == 0 && r.frameCount > 0) ||
                         (r.timeMode == 2 && std::isfinite(r.samplingTime) && r.samplingTime > 0);
    if (!sizeOk || !frameOk) {
        msg::Report(CRmData::kSizeChangeRefusal);
        return false;
    }
    if (r.method == SIZE_MODE_REPLICATE && r.sizeMode != 1) {
        msg::Report("Error[RM 0326]: Data size modify: replication can not make new data");
        return false;
    }
    return true;
}

std::int32_t RoundWidthUp4(std::int32_t width)
{
    return width % 4 == 0 ? width : (width / 4 + 1) * 4;
}

}  // namespace derive
