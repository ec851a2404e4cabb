// dF/F, inverse and the temporal filters of a measurement's frames, in place
// over the region of interest and every frame.
//
// Rows of the region are independent: each loop hands whole rows (dF/F:
// whole frames) to the threads, and every row is computed exactly as in a
// serial run.
#include "data/CRmData.h"

#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"
#include "processing/RegionLoops.h"
#include "processing/TemporalChecks.h"
#include "processing/UndoCopy.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using processing::Low16;
using processing::Region;
using processing::TruncLow16;

namespace {

// One work buffer of `perRow` values per thread; empty when the memory is short.
template <typename T>
std::vector<T> ThreadBuffers(std::size_t perRow)
{
    try {
        return std::vector<T>(perRow * std::size_t(std::max(1, omp_get_max_threads())));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

template <typename T>
T* ThreadBuffer(std::vector<T>& all, std::size_t perRow)
{
    return all.data() + perRow * std::size_t(omp_get_thread_num());
}

// v[c] / q[c] truncated and kept to 16 bits, 0 where q[c] is 0, for ratios
// whose quotients of 16-bit values stay within 32 bits. Every quotient is
// formed (over 1 where the ratio is 0) and the zero chosen after, so that
// the loop has no branch and vectorises.
void DfOverRow(const float* q, int w, std::int16_t* v)
{
#pragma omp simd
    for (int c = 0; c < w; ++c) {
        const bool none = q[c] == 0.0f;
        const std::int32_t t = std::int32_t(float(v[c]) / (none ? 1.0f : q[c]));
        v[c] = none ? std::int16_t(0) : std::int16_t(std::uint16_t(std::uint32_t(t)));
    }
}

// dF/F with `reference` in place of the background maximum.
void DfOver(CRmData& d, float percent, float reference)
{
    const Region r(d);
    std::vector<float> ratio(r.Pixels());
    const double limit = double(percent) / 100.0;
    for (int row = 0; row < r.h; ++row) {
        const std::int16_t* bg = r.BackgroundRow(row);
        for (int c = 0; c < r.w; ++c) {
            float q = reference == 0.0f ? 0.0f : float(bg[c]) / reference;
            if (!std::isfinite(q) || limit > double(q))
                q = 0.0f;
            ratio[std::size_t(row) * std::size_t(r.w) + std::size_t(c)] = q;
        }
    }
    // No ratio of magnitude below 2^-16 (the usual case: a background over
    // its maximum) keeps every quotient of a 16-bit value within 32 bits,
    // where the truncation needs no range test and the rows vectorise.
    float least = 1.0f;
    for (const float q : ratio)
        if (q != 0.0f)
            least = std::min(least, std::fabs(q));
    const bool small = least >= 1.0f / 65536.0f;
    d.SaveUndoCopy();
    // Frame by frame: each pixel is computed alone, and the frames are read
    // and written as one stream each.
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.n, double(r.Pixels()) * platform::kNsPerSampleMoved))
    for (int k = 0; k < r.n; ++k)
        for (int row = 0; row < r.h; ++row) {
            const float* q = ratio.data() + std::size_t(row) * std::size_t(r.w);
            std::int16_t* v = r.Row(k, row);
            if (small) {
                DfOverRow(q, r.w, v);
                continue;
            }
            for (int c = 0; c < r.w; ++c)
                v[c] = q[c] == 0.0f ? std::int16_t(0) : TruncLow16(double(float(v[c]) / q[c]));
        }
}

// Ref-Min (sign -1) and Ref-Max (sign +1).
std::int32_t SubtractRangeExtreme(CRmData& d, std::int32_t start, std::int32_t end, bool maximum)
{
    const Region r(d);
    if (const std::string no = processing::RangeExtremeRefusal(d, start, end, maximum); !no.empty()) {
        msg::Report(no);
        return 0;
    }
    const int stop = std::min(end, r.n);
    d.SaveUndoCopy();
    platform::RegionGuard guard;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.h, double(r.w) * r.n * platform::kNsPerSampleMoved))
    for (int row = 0; row < r.h; ++row) guard.Run([&] {
        std::vector<std::int16_t> m(std::size_t(r.w), maximum ? std::int16_t(-32768) : std::int16_t(32767));
        for (int k = start; k < stop; ++k) {
            const std::int16_t* v = r.Row(k, row);
            for (int c = 0; c < r.w; ++c)
                m[c] = maximum ? std::max(m[c], v[c]) : std::min(m[c], v[c]);
        }
        for (int k = 0; k < r.n; ++k) {
            std::int16_t* v = r.Row(k, row);
            for (int c = 0; c < r.w; ++c) v[c] = Low16(std::int32_t(v[c]) - std::int32_t(m[c]));
        }
    });
    guard.Rethrow();
    return 1;
}

// x rounded half away from zero and kept to 16 bits, for |x| < 2^31 (a
// derivative of 16-bit values never comes near), without branches.
inline std::int16_t RoundSmallLow16(double x)
{
    const double r = x >= 0 ? x + 0.5 : x - 0.5;
    return std::int16_t(std::uint16_t(std::uint32_t(std::int32_t(r))));
}

// One row of frame t of the derivative: x[3 + j] is the row of frame t + j
// before the step (null beyond the frames). The case is chosen once per row
// so that the loop over the pixels has no branch and vectorises.
void DerivRow(const std::int16_t* const* x, int t, int n, int halfWidth, int w,
              std::int16_t* out)
{
    const std::int16_t *m3 = x[0], *m2 = x[1], *m1 = x[2], *x0 = x[3];
    const std::int16_t *p1 = x[4], *p2 = x[5], *p3 = x[6];
    if (t == 0) {
#pragma omp simd
        for (int c = 0; c < w; ++c)
            out[c] = RoundSmallLow16((4 * double(p1[c]) - 2 * double(p2[c]) - 3 * double(x0[c])) / 2);
    } else if (t == n - 1) {
        const int last = halfWidth == 1 ? 1 : 2;
#pragma omp simd
        for (int c = 0; c < w; ++c)
            out[c] = RoundSmallLow16(
                (3 * double(x0[c]) - 4 * double(m1[c]) + last * double(m2[c])) / 2);
    } else if (halfWidth == 1 || t < 3 || t > n - 4) {
#pragma omp simd
        for (int c = 0; c < w; ++c) out[c] = RoundSmallLow16((double(p1[c]) - double(m1[c])) / 2);
    } else {
#pragma omp simd
        for (int c = 0; c < w; ++c)
            out[c] = RoundSmallLow16((3 * (double(p3[c]) - double(m3[c])) +
                                      2 * (double(p2[c]) - double(m2[c])) +
                                      (double(p1[c]) - double(m1[c]))) /
                                     28);
    }
}

}  // namespace

namespace processing {

std::string RangeExtremeRefusal(const CRmData& d, std::int32_t start, std::int32_t end, bool maximum)
{
    if (start >= 0 && start < std::min(end, d.GetFrameCount()))
        return std::string();
    return maximum ? "Error[CALC 0426]:  Start-End frame no error!"
                   : "Error[CALC 0425]: Start-End frame no error!";
}

std::string DerivRefusal(const CRmData& d, std::int32_t halfWidth)
{
    if (halfWidth != 1 && halfWidth != 3)
        return "Error[CALC 0428]: DERIV Parameter Error!";
    const int need = halfWidth == 1 ? 3 : 7;
    if (d.GetFrameCount() < need)
        return text::FormatC("Error[CALC 0428]: DERIV needs at least %d frames!", need);
    return std::string();
}

std::string InterpolateRefusal(const CRmData& d, std::int32_t start, std::int32_t end)
{
    const int n = d.GetFrameCount();
    if (start < 1 || start >= n - 1)
        return "Error[RM 0337]: Start frm No.";
    if (end <= 0 || end >= n - 1)
        return "Error[RM 0338]: End frm No.";
    if (end < start)
        return "Error[RM 0339]: Start&End frm No. range error";
    return std::string();
}

}  // namespace processing

void CRmData::ComputeDfOverFmax(float percent)
{
    if (!m_frames)
        return;
    const Region r(*this);
    std::int32_t fmax = -32768;
    for (int row = 0; row < r.h; ++row) {
        const std::int16_t* bg = r.BackgroundRow(row);
        for (int c = 0; c < r.w; ++c) fmax = std::max<std::int32_t>(fmax, bg[c]);
    }
    DfOver(*this, percent, float(fmax));
    m_info.fmax = std::int16_t(fmax);
}

void CRmData::ComputeDfOverFsp(float percent, std::int32_t fsp)
{
    if (!m_frames)
        return;
    DfOver(*this, percent, float(fsp));
    m_info.fmax = Low16(fsp);
}

void CRmData::InvertFrames()
{
    if (!m_frames)
        return;
    const Region r(*this);
    // The undo copy is written in the same pass as the inversion: each frame
    // row is read once, copied whole and negated where the region covers it.
    std::int16_t* undo = processing::ReserveUndoCopy(*this, r.frameSize * std::size_t(r.n));
    const int height = r.width > 0 ? int(r.frameSize / std::size_t(r.width)) : 0;
    const std::ptrdiff_t rows = std::ptrdiff_t(height) * r.n;
    const std::size_t rowBytes = std::size_t(std::max(r.width, 0)) * 2;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(rows, std::max(r.width, 0) * platform::kNsPerSampleMoved))
    for (std::ptrdiff_t i = 0; i < rows; ++i) {
        const std::size_t at = std::size_t(i) * std::size_t(r.width);
        if (undo)
            std::memcpy(undo + at, m_frames + at, rowBytes);
        const int y = int(i % height) - r.y0;
        if (y < 0 || y >= r.h)
            continue;
        std::int16_t* v = m_frames + at + std::size_t(r.x0);
#pragma omp simd
        for (int c = 0; c < r.w; ++c) v[c] = std::int16_t(std::uint16_t(0u - std::uint16_t(v[c])));
    }
}

std::int32_t CRmData::HighPassFilter(float parameter)
{
    if (!m_frames)
        return 0;
    if (!(parameter > 0.0f && parameter < 1.0f)) {
        msg::Report("Error[CALC 0424]:Low Pass Parameter Error!");
        return 0;
    }
    const Region r(*this);
    // The running low-pass of each pixel of a row, 8 fraction bits, 64-bit
    // so that large values times the weight cannot overflow.
    std::vector<std::int64_t> state = ThreadBuffers<std::int64_t>(std::size_t(r.w));
    if (r.w > 0 && state.empty()) {
        msg::Report("Error[RM 0310]: Memory Error! cann not calculation for HPF");
        return 0;
    }
    SaveUndoCopy();
    const std::int64_t f = std::int64_t(double(parameter * 1000.0f) + 0.5);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.h, double(r.w) * r.n * platform::kNsPerSampleFiltered))
    for (int row = 0; row < r.h; ++row) {
        std::int64_t* y = ThreadBuffer(state, std::size_t(r.w));
        if (r.n > 0) {
            const std::int16_t* v0 = r.Row(0, row);
            for (int c = 0; c < r.w; ++c) y[c] = 256 * std::int64_t(v0[c]);
        }
        for (int k = 1; k < r.n; ++k) {
            std::int16_t* v = r.Row(k, row);
            for (int c = 0; c < r.w; ++c) {
                const std::int64_t x = v[c];
                y[c] = (256 * x * f + (1000 - f) * y[c]) / 1000;
                v[c] = Low16(x - y[c] / 256);
            }
        }
    }
    return 1;
}

std::int32_t CRmData::LowPassFilter(float parameter)
{
    if (!m_frames)
        return 0;
    if (!(parameter > 0.0f && parameter < 1.0f)) {
        msg::Report("Error[CALC 0424]:Low Pass Parameter Error!");
        return 0;
    }
    const Region r(*this);
    SaveUndoCopy();
    const std::int32_t o = std::int32_t(double(parameter * 100.0f) + 0.5);
    if (r.n <= 1)
        return 1;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.h, double(r.w) * r.n * platform::kNsPerSampleMoved))
    for (int row = 0; row < r.h; ++row)
        for (int k = 1; k < r.n; ++k) {
            std::int16_t* v = r.Row(k, row);
            const std::int16_t* p = r.Row(k - 1, row);
            for (int c = 0; c < r.w; ++c)
                v[c] = Low16((o * std::int32_t(v[c]) + (100 - o) * std::int32_t(p[c])) / 100);
        }
    return 1;
}

std::int32_t CRmData::SubtractRangeMin(std::int32_t start, std::int32_t end)
{
    return m_frames ? SubtractRangeExtreme(*this, start, end, false) : 0;
}

std::int32_t CRmData::SubtractRangeMax(std::int32_t start, std::int32_t end)
{
    return m_frames ? SubtractRangeExtreme(*this, start, end, true) : 0;
}

std::int32_t CRmData::Differentiate(std::int32_t halfWidth)
{
    if (!m_frames)
        return 0;
    const Region r(*this);
    if (const std::string no = processing::DerivRefusal(*this, halfWidth); !no.empty()) {
        msg::Report(no);
        return 0;
    }
    // The values of the last four frames of a row before they were changed.
    const std::size_t ringRow = std::size_t(r.w);
    std::vector<std::int16_t> rings = ThreadBuffers<std::int16_t>(4 * ringRow);
    if (r.w > 0 && rings.empty()) {
        msg::Report("Error[CALC 0428]: Memory Error! can not DERIV calculation");
        return 0;
    }
    SaveUndoCopy();
    const int n = r.n;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.h, double(r.w) * n * platform::kNsPerSampleFiltered))
    for (int row = 0; row < r.h; ++row) {
        std::int16_t* ring = ThreadBuffer(rings, 4 * ringRow);
        for (int t = 0; t < n; ++t) {
            std::int16_t* out = r.Row(t, row);
            std::copy(out, out + r.w, ring + std::size_t(t % 4) * ringRow);
            // x[3 + j]: the row of frame t + j before the step (|j| <= 3),
            // those after t from the frames, the others from the ring.
            const std::int16_t* x[7] = {};
            for (int j = -3; j <= 3; ++j) {
                const int k = t + j;
                if (k >= 0 && k < n)
                    x[3 + j] = j > 0 ? r.Row(k, row) : ring + std::size_t(k % 4) * ringRow;
            }
            DerivRow(x, t, n, halfWidth, r.w, out);
        }
    }
    return 1;
}

std::int32_t CRmData::InterpolateFrames(std::int32_t start, std::int32_t end)
{
    if (!m_frames)
        return 0;
    const Region r(*this);
    if (const std::string no = processing::InterpolateRefusal(*this, start, end); !no.empty()) {
        msg::Report(no);
        return 0;
    }
    SaveUndoCopy();
    const std::int64_t span = std::int64_t(end) - start + 2;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.h, double(r.w) * span * platform::kNsPerSampleMoved))
    for (int row = 0; row < r.h; ++row) {
        const std::int16_t* before = r.Row(start - 1, row);
        const std::int16_t* after = r.Row(end + 1, row);
        for (int k = 0; k <= end - start; ++k) {
            std::int16_t* v = r.Row(start + k, row);
            for (int c = 0; c < r.w; ++c) {
                const std::int64_t g = before[c];
                const std::int64_t dv = std::int64_t(after[c]) - g;
                v[c] = Low16(g + dv * (k + 1) / span);
            }
        }
    }
    return 1;
}

std::int32_t CRmData::RemoveFpn(std::int32_t, std::int32_t)
{
    if (!m_frames)
        return 0;
    SaveUndoCopy();
    return 1;
}
