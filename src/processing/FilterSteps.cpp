/*
 * Filters a measurement's region of interest in place: a median and a weighted smoothing over
 * neighbouring pixels, and a weighted sum along each pixel's time series. Since results overwrite
 * the samples they are computed from, each filter reads copies of the unfiltered values: the
 * median from the undo copy or a buffer per thread, the cubic filter from three rolling frames,
 * the user function from one series per region row. Work memory is allocated before the undo copy
 * is taken, so running out of it leaves the frames alone. The user function's text passes through
 * one parser for both the refusal check and the calculation.
 */
#include "processing/FilterSteps.h"

#include "data/CRmData.h"
#include "data/CheckedStore.h"
#include "data/RmRecords.h"
#include "kernels/NeighbourMedian.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/TextFile.h"
#include "processing/RegionLoops.h"
#include "processing/RemovalSteps.h"
#include "processing/UndoCopy.h"

#include <omp.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace processing {

namespace {

// A window of size s reaches (s - 1) / 2 pixels to each side, so 7 gives 3. The result 0 doubles
// as the mark of an unsupported size, which KernelSizeRefusal and MedianFilter test for.
int HalfWidth(float kernelSize)
{
    switch (TruncF(kernelSize)) {
        case 3: return 1;
        case 5: return 2;
        case 7: return 3;
        case 9: return 4;
        default: return 0;
    }
}

const char* const kUserFuncParam = "Error[RM 0361]: User Func(time) Calculation prameter Error! ";
const char* const kUserFuncMemory = "Error[RM 0362]: User Func(time) memory Error! ";

}  // namespace

std::string KernelSizeRefusal(std::int32_t type, float kernelSize)
{
    // Tested first, so that a size of zero or below gets the parameter message and not the one
    // listing the sizes.
    if (TruncF(kernelSize) <= 0) {
        if (type == HIST_CUBIC)
            return "Error[CALC 0407]: Cubic Filter Parameter Error!";
        return type == HIST_MEDIAN ? "Error[CALC 0427]: Median Filter Parameter Error!"
                                   : "Error[CALC 0406]: Spatial Filter Parameter Error!";
    }
    // The cubic filter takes any positive size: only 3 changes the frames.
    if (type == HIST_CUBIC || HalfWidth(kernelSize) != 0)
        return "";
    return type == HIST_MEDIAN
               ? "Error[CALC 0432]: Median Filter takes the kernel sizes 3, 5, 7 and 9 only!"
               : "Error[CALC 0433]: Spatial Filter takes the kernel sizes 3, 5, 7 and 9 only!";
}

std::int32_t MedianFilter(CRmData& d, float kernelSize)
{
    const int r = HalfWidth(kernelSize);
    Region g(d);
    if (r == 0 || !d.HasFrameStore())
        return 0;
    // The last frame is left out: with 10 frames, frames 0 to 8 are filtered.
    const int frames = g.n - 1;
    const int w = g.w, h = g.h;
    // The windows read the values before filtering. The undo copy, where
    // the step takes one, is written frame by frame in the filter's own pass
    // and read as the unfiltered frame; without it each thread copies the
    // region of the frame it filters (a frame's worth of cache per thread).
    const std::size_t perThread = g.Pixels();
    std::vector<std::int16_t> scratch;
    try {
        // Sized for the largest thread team before the parallel loop, because an exception thrown
        // inside the loop could not leave it to reach this handler.
        scratch.resize(perThread * std::size_t(std::max(1, omp_get_max_threads())));
    } catch (const std::bad_alloc&) {
        msg::Report("Error[CALC 0434]: Median Filter memory Error!");
        return 0;
    }
    // With no frames at all, frames is -1; this test keeps it from becoming a huge size_t in the
    // next statement.
    const bool walks = g.Pixels() > 0 && frames > 0;
    // A null result does not stop the filter: each thread then reads from its own part of scratch.
    std::int16_t* const undo = ReserveUndoCopy(d, walks ? g.frameSize * std::size_t(frames) : 0);
    if (!walks)
        return 1;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames, double(g.Pixels()) * platform::kNsPerSampleFiltered))
    for (int k = 0; k < frames; ++k) {
        std::int16_t* own = scratch.data() + std::size_t(omp_get_thread_num()) * perThread;
        // The unfiltered region of this frame: row y at source + y * stride.
        const std::int16_t* source = own;
        std::size_t stride = std::size_t(w);
        if (undo) {
            const std::size_t at = std::size_t(k) * g.frameSize;
            std::memcpy(undo + at, g.frames + at, g.frameSize * 2);
            // The region's first row lies at the same offset in the undo copy as in the frame
            // store. Rows there are a full frame width apart, while scratch packs them w apart.
            source = undo + (g.Row(k, 0) - g.frames);
            stride = std::size_t(g.width);
        } else {
            for (int y = 0; y < h; ++y) std::copy_n(g.Row(k, y), w, own + std::size_t(y) * w);
        }
        const auto sourceRow = [&](int y) { return source + std::size_t(y) * stride; };
        // A null row tells the 3x3 routine that the window reaches past the top or bottom of the
        // region.
        if (r == 1) {
            for (int y = 0; y < h; ++y)
                NeighbourMedian3x3Row(y > 0 ? sourceRow(y - 1) : nullptr, sourceRow(y),
                                      y + 1 < h ? sourceRow(y + 1) : nullptr, g.Row(k, y), w);
            continue;
        }
        // The largest window is 9 by 9, and without its centre that leaves 80 values. A larger
        // half width needs a larger array.
        std::int16_t values[80];
        for (int y = 0; y < h; ++y) {
            std::int16_t* out = g.Row(k, y);
            // The window is cut at the region's edges. With r = 2 the corner pixel sees 3 by 3
            // values less itself, so c is 8 and the fifth smallest is taken.
            const int y0 = std::max(0, y - r), y1 = std::min(h - 1, y + r);
            for (int x = 0; x < w; ++x) {
                const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
                int c = 0;
                for (int yy = y0; yy <= y1; ++yy) {
                    const std::int16_t* row = sourceRow(yy);
                    for (int xx = x0; xx <= x1; ++xx)
                        if (xx != x || yy != y)
                            values[c++] = row[xx];
                }
                // Reached only in a region of one pixel, where values holds nothing to pick from.
                if (c == 0)
                    continue;
                // Only the element at c / 2 must be in its sorted place, so a full sort is not
                // needed. An even count yields the upper of the two middle values: 24 neighbours
                // give the 13th smallest.
                std::nth_element(values, values + c / 2, values + c);
                out[x] = values[c / 2];
            }
        }
    }
    return 1;
}

std::int32_t CubicFilter(CRmData& d, float kernelSize)
{
    Region g(d);
    if (!d.HasFrameStore())
        return 0;
    // Another size takes the undo copy and changes nothing, as a measurement
    // of fewer than five frames.
    if (TruncF(kernelSize) != 3) {
        d.SaveUndoCopy();
        return 1;
    }
    const int w = g.w, h = g.h;
    const std::size_t px = g.Pixels();
    std::vector<std::int32_t> work;
    try {
        // Three region-sized planes in one block, in 32 bits because a sum of up to eight 16-bit
        // samples does not fit in 16.
        work.resize(px * 3);
    } catch (const std::bad_alloc&) {
        msg::Report("Error[CALC 0435]: Cubic Filter memory Error!");
        return 0;
    }
    d.SaveUndoCopy();
    // Also guards the loads of frames 1 and 2 below, which a shorter measurement may not have.
    if (g.n < 5 || px == 0)
        return 1;
    std::int32_t* prev = work.data();
    std::int32_t* cur = prev + px;
    std::int32_t* next = cur + px;
    auto load = [&](int k, std::int32_t* m) {
        for (int y = 0; y < h; ++y) {
            const std::int16_t* row = g.Row(k, y);
            std::copy(row, row + w, m + std::size_t(y) * w);
        }
    };
    load(1, prev);
    load(2, cur);
    // With 5 frames only frame 2 is changed. The highest frame loaded is n - 2, so the last one is
    // never read.
    for (int t = 2; t <= g.n - 3; ++t) {
        // Must be loaded now, since the next pass overwrites frame t + 1.
        load(t + 1, next);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(std::int64_t(g.n) * h, w * platform::kNsPerSampleFiltered))
        for (int y = 0; y < h; ++y) {
            std::int16_t* out = g.Row(t, y);
            const std::int32_t* c = cur + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                // The centre weighs 4 and each direct neighbour 1, so count is 8 inside the region
                // and 6 at a corner. A centre of 100 with four neighbours of 120 gives 880 / 8 =
                // 110; with 100 before and 104 after, the result is (100 + 220 + 104) / 4 = 106.
                std::int32_t sum = 4 * c[x];
                std::int32_t count = 4;
                if (x > 0) sum += c[x - 1], ++count;
                if (x < w - 1) sum += c[x + 1], ++count;
                if (y > 0) sum += c[x - w], ++count;
                if (y < h - 1) sum += c[x + w], ++count;
                const std::int32_t s = sum / count;
                const std::size_t i = std::size_t(y) * w + std::size_t(x);
                out[x] = Low16((prev[i] + 2 * s + next[i]) / 4);
            }
        }
        // The order matters: the two swaps move cur to prev and next to cur, and leave the oldest
        // plane as next to be overwritten.
        std::swap(prev, cur);
        std::swap(cur, next);
    }
    return 1;
}

// The output is written only after all eight numbers were read, so a caller's values survive a
// failure.
bool ParseUserFunction(const std::string& text, UserCoefficients& out)
{
    std::vector<double> v;
    if (ScanHistoryText(text, "%f %f %f %f %f %f %f %f ", v) != 8)
        return false;
    std::copy(v.begin(), v.end(), out.begin());
    return true;
}

// Two decimals are kept, so 0.333 is read back as 0.33.
std::string UserFunctionText(const UserCoefficients& c)
{
    std::string t;
    for (double v : c) t += text::FormatC("%.2f ", v);
    return t;
}

std::string UserFunctionRefusal(const std::string& text)
{
    UserCoefficients c{};
    // k = 0 would divide every sample by zero: refused like a malformed text.
    if (!ParseUserFunction(text, c) || c[7] == 0)
        return kUserFuncParam;
    return "";
}

// Zero terms are dropped and a factor of 1 is not written. Coefficients 1, -2, 0.5, 0, 0, 0, 0
// with k = 1 give " F(t) = F(t-3) -2*F(t-2) +0.50*F(t-1)".
std::string UserFunctionFormula(const UserCoefficients& c)
{
    static const char* const kTerms[] = {"F(t-3)", "F(t-2)", "F(t-1)", "F(t)", "F(t+1)", "F(t+2)", "F(t+3)"};
    auto whole = [](double v) { return v == std::trunc(v); };
    const double k = c[7];
    std::string f = " F(t) = ";
    if (k != 1)
        f += " ( ";
    bool written = false;
    for (int i = 0; i < 7; ++i) {
        const double v = c[std::size_t(i)];
        if (v == 0)
            continue;
        if (v < 0)
            f += " -";
        else if (written)
            f += " +";
        const double a = std::fabs(v);
        if (!whole(a))
            f += text::FormatC("%.2f*", a);
        else if (a != 1)
            f += text::FormatC("%d*", int(a));
        f += kTerms[i];
        written = true;
    }
    if (k != 1)
        f += whole(k) ? text::FormatC(" ) / %d", int(k)) : text::FormatC(" ) / %.2f", k);
    return f;
}

// Needs n of at least 1 and a nonzero k. For the series 10, 20, 30, 40 with seven ones and k = 7,
// t = 0 counts the first value four times: 130 / 7, about 18.57.
double UserFunctionValue(const UserCoefficients& c, const std::int32_t* x, int n, int t)
{
    auto at = [&](int i) { return double(x[std::clamp(i, 0, n - 1)]); };
    const double sum = c[0] * at(t - 3) + c[1] * at(t - 2) + c[2] * at(t - 1) + c[3] * at(t) +
                       c[4] * at(t + 1) + c[5] * at(t + 2) + c[6] * at(t + 3);
    return sum / c[7];
}

std::int32_t ApplyUserFunction(CRmData& d, const std::string& text)
{
    UserCoefficients c{};
    if (!ParseUserFunction(text, c) || c[7] == 0) {
        msg::Report(kUserFuncParam);
        return 0;
    }
    Region g(d);
    if (!d.HasFrameStore())
        return 0;
    const int n = g.n;
    // One series buffer per region row, taken before anything changes.
    const int w = g.w, h = g.h;
    std::vector<std::int32_t> series;
    try {
        // Each row has n values of its own, so threads working on different rows never share a
        // buffer.
        series.resize(std::size_t(std::max(n, 1)) * std::size_t(std::max(h, 1)));
    } catch (const std::bad_alloc&) {
        msg::Report(kUserFuncMemory);
        return 0;
    }
    d.SaveUndoCopy();
    if (n <= 0)
        return 1;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(h, double(w) * n * 4 * platform::kNsPerSampleFiltered))
    for (int y = 0; y < h; ++y) {
        std::int32_t* x = series.data() + std::size_t(y) * std::size_t(n);
        for (int col = 0; col < w; ++col) {
            // The whole series is copied before the first write, because later outputs still need
            // up to three earlier unfiltered values.
            for (int k = 0; k < n; ++k) x[k] = g.Row(k, y)[col];
            for (int t = 0; t < n; ++t) {
                const double v = UserFunctionValue(c, x, n, t);
                // Half is added away from zero before the conversion: 2.5 becomes 3.0 and -2.5
                // becomes -3.0.
                g.Row(t, y)[col] = rm::StoreInt16(v >= 0 ? v + 0.5 : v - 0.5);
            }
        }
    }
    return 1;
}

}  // namespace processing
