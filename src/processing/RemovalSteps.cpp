// Drift, bleaching, vibration and pixel-ratio removal over the region of
// interest (see RemovalSteps.h).
#include "processing/RemovalSteps.h"

#include "kernels/PixelWave.h"
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"
#include "processing/ParallelProgress.h"
#include "processing/PolynomialFit.h"
#include "processing/Progress.h"
#include "processing/RegionLoops.h"

#include <omp.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace processing {

namespace {

// A double truncated toward zero into int64, saturated (NaN 0).
std::int64_t Trunc64(double v)
{
    // NaN is the one value unequal to itself. It has to be caught here, because it fails both
    // range tests below and would reach the cast, where its conversion is undefined.
    if (!(v == v))
        return 0;
    // The limit is 2^63, which is the nearest double to the largest int64. Equality must saturate
    // as well, since a value of exactly 2^63 is already one too large for the cast.
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(v);
}

// pixel - value kept to its low 16 bits. The difference is taken modulo 2^64,
// which has the same low bits as the exact one: a saturated model value
// (an exponential that ran to infinity) gives a defined result, the same as
// the vectorised path's.
std::int16_t Sub16(std::int16_t pixel, std::int64_t value)
{
    // Working in unsigned arithmetic keeps the wrap defined. For pixel 5 and value 70000 the
    // difference is -69995, whose low 16 bits are 61077, stored as -4459.
    return std::int16_t(
        std::uint16_t((std::uint64_t(std::int64_t(pixel)) - std::uint64_t(value)) & 0xffffu));
}

// Runs fn(row, buffer) for every region row; rows in parallel, each thread
// with its own buffer of `perThread` int32, progress after each block of rows
// (from the calling thread).
template <class Fn>
void ForEachRow(const Region& r, std::size_t perThread, Fn fn)
{
    // The buffers are one allocation cut into slices by OpenMP thread number. A slice is not
    // cleared between rows, so fn must write whatever it later reads. Several rows run at once, so
    // fn may change its own row freely but has to synchronise anything shared, as the failure
    // counter in ApplyDriftLine does.
    ScopedProgress progress(std::int64_t(r.Pixels()));
    const int threads = std::max(1, omp_get_max_threads());
    std::vector<std::int32_t> buffers(perThread * std::size_t(threads));
    ParallelForWithProgress(r.h, progress, std::int64_t(r.Pixels()), double(r.w) * r.n * platform::kNsPerSampleTransformed,
                            [&](std::int64_t row) {
        fn(int(row), buffers.data() + perThread * std::size_t(omp_get_thread_num()));
    });
}

// The pixel's value in frame k.
inline std::int16_t& At(const Region& r, int k, int row, int column)
{
    return r.Row(k, row)[column];
}

// The largest magnitude of a set of values; infinity when one is not finite.
double LargestMagnitude(const std::vector<double>& values)
{
    // Once infinity is reached it stays, because the maximum with a later finite value is still
    // infinity. Callers multiply the results and test the product against 1.0e9; infinity fails
    // that test, and so does the NaN from infinity times zero, so both lead to the range-checked
    // path. An empty set gives 0.
    double m = 0;
    for (double v : values) m = std::isfinite(v) ? std::max(m, std::fabs(v)) : HUGE_VAL;
    return m;
}

// Subtracts trunc(f(e[k], C[i])) from region sample i of every frame k: the
// frames run in parallel, in blocks with the progress after each, so every
// thread streams whole frames. `narrow` (the caller's bound on |f| lies far
// inside 32 bits) lets the rows run vectorised without the range check of
// the 64-bit truncation; the values are the same.
template <class F>
void SubtractPerFrame(const Region& r, const std::vector<double>& e, const std::vector<double>& C,
                      bool narrow, F f)
{
    // Each frame writes its own samples and reads e and C, which stay unchanged, so the frames
    // need no locking. C must have been computed beforehand, because the subtraction overwrites
    // the samples it may have been averaged from.
    ScopedProgress progress(std::int64_t(r.n));
    ParallelForWithProgress(r.n, progress, r.n, double(r.Pixels()) * platform::kNsPerSampleFiltered, [&](std::int64_t frame) {
        const int k = int(frame);
        {
            const double ek = e[std::size_t(k)];
            for (int row = 0; row < r.h; ++row) {
                std::int16_t* p = r.Row(k, row);
                const double* c = C.data() + std::size_t(row) * std::size_t(r.w);
                if (narrow) {
#pragma omp simd
                    // The subtraction wraps in 32 bits and then drops to 16, which gives the same
                    // low bits as Sub16. The plain cast of f to int32 is defined just because
                    // narrow has bounded f; with a larger value it would not be.
                    for (int i = 0; i < r.w; ++i)
                        p[i] = std::int16_t(std::uint32_t(p[i]) -
                                            std::uint32_t(std::int32_t(f(ek, c[i]))));
                } else {
                    // The model value may be huge, infinite or NaN here, so it goes through the
                    // saturating truncation before the low 16 bits are taken.
                    for (int i = 0; i < r.w; ++i) p[i] = Sub16(p[i], Trunc64(f(ek, c[i])));
                }
            }
        }
    });
}

// Per region pixel: the mean of the ten window frames from V (S / 10 with the
// integer division), or the background value (0 without a background).
std::vector<double> WindowOrBackground(const Region& r, bool window, int V)
{
    // C is laid out row by row with r.w values per row, the layout SubtractPerFrame indexes. It
    // starts at zero, so with neither a window nor a background the model built on it subtracts
    // nothing.
    std::vector<double> C(r.Pixels(), 0.0);
    // An exception must not leave an OpenMP region, and the vector allocated in the loop can
    // throw. The guard wraps each row's work, and Rethrow after the loop brings a failure back to
    // the caller.
    platform::RegionGuard guard;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.h, r.w * 10 * platform::kNsPerSampleMoved))
    for (int row = 0; row < r.h; ++row) guard.Run([&] {
        double* out = C.data() + std::size_t(row) * std::size_t(r.w);
        if (window) {
            std::vector<std::int64_t> S(static_cast<std::size_t>(r.w), 0);
            for (int k = 0; k < 10; ++k) {
                const std::int16_t* p = r.Row(V + k, row);
                for (int c = 0; c < r.w; ++c) S[std::size_t(c)] += p[c];
            }
            // The division is made on integers before the conversion, so it drops the fraction
            // toward zero: a sum of 1239 gives 123, and -15 gives -1. ApplyDriftLine averages its
            // windows in the same way.
            for (int c = 0; c < r.w; ++c) out[c] = double(S[std::size_t(c)] / 10);
        } else if (r.background) {
            const std::int16_t* bg = r.BackgroundRow(row);
            for (int c = 0; c < r.w; ++c) out[c] = double(bg[c]);
        }
    });
    guard.Rethrow();
    return C;
}

// The low 32 bits of trunc(v) (Trunc64's rule) for n values, in vector lanes;
// the rare value outside 32 bits is done again the long way.
void LowTrunc32(const double* v, int n, std::int32_t* out)
{
#pragma omp simd
    // A value out of range is replaced by 0.0 before the cast, so the conversion in each lane is
    // defined. The second loop then overwrites those places; NaN fails the comparison too and ends
    // as 0. For example 4294967301, which is 2^32 + 5, becomes 5.
    for (int i = 0; i < n; ++i) {
        const bool narrow = std::fabs(v[i]) < 2147483648.0;
        out[i] = std::int32_t(narrow ? v[i] : 0.0);
    }
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(v[i]) < 2147483648.0))
            out[i] = std::int32_t(std::uint32_t(std::uint64_t(Trunc64(v[i]))));
}

// The per-pixel drift refit: every pixel fits a polynomial through the points
// (k, trunc(L[k] x Y)), k = 0 .. n - 1. The abscissae are the same for every
// pixel, so the normal-equation matrix and the powers of k are made once and
// each pixel adds only its right-hand side; the pixels of a row are solved
// together as the right-hand-side columns of one Gauss-Jordan solve, whose
// pivots depend on the matrix alone. Every sum is formed in the order
// FitPolynomial and DriftPolynomial form it for a single pixel, so the lines
// are the same to the last bit.
class DriftRefit {
public:
    // With a degree below 1 or no frames the tables stay empty. Fit tests the same condition and
    // returns false before touching them, and Evaluate may be called only after a successful Fit.
    DriftRefit(int degree, int n) : m_degree(degree), m_nc(degree + 1), m_n(n)
    {
        if (degree < 1 || n <= 0)
            return;
        const std::size_t nc = std::size_t(m_nc);
        m_fitPowers.assign(std::size_t(n) * nc, 0.0);
        m_evalPowers.assign(std::size_t(n) * nc, 0.0);
        m_matrix.assign(nc * nc, 0.0);
        for (int i = 0; i < n; ++i) {
            // The two tables hold the same powers in opposite order. For degree 2 and frame 3 the
            // fit row is 9, 3, 1 and the evaluation row is 1, 3, 9. The fit order makes the
            // solution come out with the highest power first, as DriftPolynomial expects it.
            double* power = m_fitPowers.data() + std::size_t(i) * nc;
            power[degree] = 1.0;
            for (int k = degree - 1; k >= 0; --k) power[k] = power[k + 1] * double(i);
            for (int r = 0; r < m_nc; ++r)
                for (int c = 0; c < m_nc; ++c)
                    m_matrix[std::size_t(r) * nc + std::size_t(c)] += power[r] * power[c];
            double* e = m_evalPowers.data() + std::size_t(i) * nc;
            e[0] = 1.0;
            for (int p = 1; p <= degree; ++p) e[p] = e[p - 1] * double(i);
        }
    }

    // Fits the pixels `fit` (columns of a row of width w, factors Y);
    // `coefficients` gets (degree + 1) rows of w values, highest power first,
    // 0 in the columns not fitted. False when the normal equations cannot be
    // solved.
    bool Fit(const std::vector<std::int32_t>& L, const std::vector<double>& Y,
             const std::vector<int>& fit, int w, std::vector<double>& coefficients) const
    {
        // The method is const and keeps its working storage local, so rows on different threads
        // can share one DriftRefit.
        if (m_degree < 1 || m_n <= 0)
            return false;
        const int m = int(fit.size());
        // Each augmented row holds the nc matrix columns followed by one right-hand-side column
        // per fitted pixel. Column nc + j belongs to pixel fit[j], not to image column j.
        const std::size_t nc = std::size_t(m_nc), width = nc + std::size_t(m);
        std::vector<double> augmented(nc * width, 0.0), v(static_cast<std::size_t>(m));
        std::vector<double> Yf(static_cast<std::size_t>(m)), y(static_cast<std::size_t>(m));
        std::vector<std::int32_t> line(static_cast<std::size_t>(m));
        for (int j = 0; j < m; ++j) Yf[std::size_t(j)] = Y[std::size_t(fit[std::size_t(j)])];
        for (int i = 0; i < m_n; ++i) {
            const double Li = double(L[std::size_t(i)]);
#pragma omp simd
            for (int j = 0; j < m; ++j) v[std::size_t(j)] = Li * Yf[std::size_t(j)];
            // The fit runs through the truncated line values rather than the exact products, so
            // 12.9 enters as 12 and -12.9 as -12.
            LowTrunc32(v.data(), m, line.data());
#pragma omp simd
            for (int j = 0; j < m; ++j) y[std::size_t(j)] = double(line[std::size_t(j)]);
            const double* power = m_fitPowers.data() + std::size_t(i) * nc;
            for (int r = 0; r < m_nc; ++r) {
                double* rhs = augmented.data() + std::size_t(r) * width + nc;
                const double pr = power[r];
#pragma omp simd
                for (int j = 0; j < m; ++j) rhs[j] += pr * y[std::size_t(j)];
            }
        }
        // The solve works in place, so each call copies the shared matrix afresh into its own
        // rows. The solution is then read from the right-hand-side columns through the same row
        // pointers.
        std::vector<double*> rows(nc);
        for (int r = 0; r < m_nc; ++r) {
            rows[std::size_t(r)] = augmented.data() + std::size_t(r) * width;
            std::copy_n(m_matrix.data() + std::size_t(r) * nc, nc, rows[std::size_t(r)]);
        }
        if (SolveGaussJordan(rows.data(), m_nc, m, 1e-10) != 0)
            return false;
        // The solved columns are spread back to their image columns, so Evaluate can run over a
        // whole row without an index list. On failure the function has returned before this point
        // and coefficients is left as it was.
        coefficients.assign(nc * std::size_t(w), 0.0);
        for (int r = 0; r < m_nc; ++r)
            for (int j = 0; j < m; ++j)
                coefficients[std::size_t(r) * std::size_t(w) + std::size_t(fit[std::size_t(j)])] =
                    rows[std::size_t(r)][nc + std::size_t(j)];
        return true;
    }

    // The fitted lines of a row's w pixels at frame k, as doubles.
    void Evaluate(const std::vector<double>& coefficients, int w, int k, double* sum) const
    {
        // Coefficient row t goes with power degree - t. A column that was not fitted has zero
        // coefficients and sums to 0; that value is a filler, and the caller has to replace it.
        const double* e = m_evalPowers.data() + std::size_t(k) * std::size_t(m_nc);
        std::fill_n(sum, w, 0.0);
        for (int t = 0; t <= m_degree; ++t) {
            const double* c = coefficients.data() + std::size_t(t) * std::size_t(w);
            const double power = e[m_degree - t];
#pragma omp simd
            for (int j = 0; j < w; ++j) sum[j] += c[j] * power;
        }
    }

private:
    int m_degree, m_nc, m_n;
    std::vector<double> m_fitPowers, m_evalPowers, m_matrix;
};

}  // namespace

// Evaluates the polynomial whose coefficients c are given highest power first. c must hold degree
// + 1 values and degree may be at most 9, the last index of the powers array. With c = {2, 3, 4},
// degree 2 and x = 5 the sum is 50 + 15 + 4 = 69.
double DriftPolynomial(const std::vector<double>& c, int degree, int x)
{
    // The powers by repeated multiplication, the terms added from the highest.
    double powers[10];
    powers[0] = 1.0;
    for (int p = 1; p <= degree; ++p) powers[p] = powers[p - 1] * double(x);
    double sum = 0;
    for (int k = 0; k <= degree; ++k) sum += c[std::size_t(k)] * powers[degree - k];
    return sum;
}

// Walks the pattern and the text together like a small sscanf and returns how many fields were
// converted. It stops at the first mismatch and leaves the fields read so far in the vector, so
// callers must compare the count with the number they need. Text left over after the end of the
// pattern is not examined.
int ScanHistoryText(const std::string& text, const char* pattern, std::vector<double>& fields)
{
    fields.clear();
    const char* s = text.c_str();
    const char* end = s + text.size();
    auto skip = [&] {
        while (s < end && std::isspace(static_cast<unsigned char>(*s))) ++s;
    };
    for (const char* p = pattern; *p; ++p) {
        // A space in the pattern matches a run of whitespace of any length, including none. A
        // pattern with spaces after its commas therefore also reads text written without them.
        if (std::isspace(static_cast<unsigned char>(*p))) {
            skip();
        } else if (p[0] == '%' && (p[1] == 'd' || p[1] == 'f')) {
            // Both conversions skip leading whitespace by themselves, so "%d,%d" accepts "10, 90".
            // It does not accept "10 ,90", because the comma in the pattern has to match the very
            // next character.
            skip();
            const char* at = s;
            bool negative = false;
            // The sign is taken off by hand because from_chars does not accept a leading plus.
            if (at < end && (*at == '+' || *at == '-')) {
                negative = *at == '-';
                ++at;
            }
            double value = 0;
            if (p[1] == 'd') {
                long long v = 0;
                auto [next, ec] = std::from_chars(at, end, v);
                // A number that is absent or too large for its type ends the scan, and the field
                // is not counted.
                if (ec != std::errc() || next == at)
                    return int(fields.size());
                s = next;
                // Kept to 32 bits as a C scan would; negated without overflow
                // (a second sign lets from_chars read the lowest long long).
                const std::uint64_t u = negative ? 0 - std::uint64_t(v) : std::uint64_t(v);
                value = double(std::int32_t(std::uint32_t(u)));
            } else {
                double v = 0;
                auto [next, ec] = std::from_chars(at, end, v, std::chars_format::general);
                if (ec != std::errc() || next == at)
                    return int(fields.size());
                s = next;
                // The value is rounded to float precision before it is widened again, as a scan
                // into a float variable would do. Its sign is applied before the rounding.
                value = double(float(negative ? -v : v));
            }
            fields.push_back(value);
            // Steps over the conversion letter; the loop's own increment accounts for the percent
            // sign.
            ++p;
        } else {
            if (s >= end || *s != *p)
                return int(fields.size());
            ++s;
        }
    }
    return int(fields.size());
}

// ---- drift -------------------------------------------------------------------

bool ComputeDriftLine(int degree, int count, const std::int32_t* in, std::int32_t* out, bool report)
{
    std::vector<double> x(std::size_t(std::max(0, count))), y(x.size());
    for (int i = 0; i < count; ++i) {
        x[std::size_t(i)] = i;
        y[std::size_t(i)] = in[i];
    }
    const auto c = FitPolynomial(degree, count, x.data(), y.data());
    if (!c) {
        if (report)
            msg::Report("Error[RM 0293]:Drift Line no calculation!");
        return false;
    }
    for (int i = 0; i < count; ++i) out[i] = std::int32_t(Trunc64(DriftPolynomial(*c, degree, i)));
    return true;
}

// Converts a displayed value to the scale of the stored samples. A zero product of sign and gain
// is replaced by 1 to avoid the division by zero. With value 100, averaging and valueScale 1, sign
// -1 and gain 8 the scaled value is 100 x 32 / -8 = -400, and imageOffset is subtracted from its
// low 16 bits.
std::int32_t DisplayToRaw(const CRmData& d, std::int32_t value, int sign, int gain)
{
    const float denominator = float(sign * gain);
    const float v = float(value) * 32.0f * d.m_geometry.averaging * float(d.m_geometry.valueScale) /
                    (denominator == 0.0f ? 1.0f : denominator);
    return std::int32_t(Low16(Trunc64(double(v)))) - d.m_info.imageOffset;
}

// Returns the first of the ten window frames, moved back when the window would run past the end.
// With n = 100 a start of 90 stays, covering 90 to 99, while 95 becomes 89 and covers 89 to 98.
// The result is not negative as long as stored is not negative and n is at least 11, which
// DriftWindowRefusal checks.
int DriftWindowStart(int stored, int n)
{
    int v = stored;
    if (v + 5 > n - 1 || v + 9 > n - 1)
        v = n - 11;
    return v;
}

std::string DriftWindowRefusal(const CRmData& d, int baseline)
{
    // Baseline 0 selects the correction without a window in ApplyDriftLine and RemoveDriftExp, so
    // the frame count does not matter.
    if (baseline == 0)
        return "";
    // DriftWindowStart moves a start only at the far end and would pass a negative one through,
    // leading to reads before the first frame.
    if (baseline < 0)
        return "Error[CALC 0443]: the ten-frame window must not start before frame 0!";
    if (d.GetFrameCount() < 11)
        return "Error[CALC 0444]: the ten-frame window needs at least 11 frames!";
    return "";
}

// Subtracts the line L, one value per frame, from the region. With baseline 0 every pixel loses L
// itself; otherwise the line is scaled per pixel by how far that pixel moved between the first ten
// frames and the window. Returns 0 when refused or when L is too short, before the undo copy is
// made or a sample changed.
std::int32_t ApplyDriftLine(CRmData& d, const std::vector<std::int32_t>& L)
{
    const std::string refusal = DriftWindowRefusal(d, d.m_baselineFrame);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return 0;
    }
    Region r(d);
    if (int(L.size()) < r.n)
        return 0;
    d.SaveUndoCopy();
    if (d.m_baselineFrame == 0) {
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.n, double(r.Pixels()) * platform::kNsPerSampleMoved))
        for (int k = 0; k < r.n; ++k)
            for (int row = 0; row < r.h; ++row) {
                std::int16_t* p = r.Row(k, row);
                for (int c = 0; c < r.w; ++c) p[c] = Sub16(p[c], L[std::size_t(k)]);
            }
        return 1;
    }
    const int n = r.n;
    const int V = DriftWindowStart(d.m_baselineFrame, n);
    std::int64_t L0 = 0, L1 = 0;
    for (int k = 0; k < 10; ++k) {
        L0 += L[std::size_t(k)];
        L1 += L[std::size_t(V + k)];
    }
    // Each mean is truncated separately before the subtraction, and the pixel means below follow
    // the same rule. Sums of 105 and 305 give 30 - 10 = 20, not the 20 that happens to match here
    // but the difference of two whole numbers in general.
    const std::int64_t dL = L1 / 10 - L0 / 10;
    if (dL == 0)
        return 1;  // every factor is 0: nothing changes
    // Built once ahead of the parallel rows, since its tables depend on the degree and frame count
    // alone.
    const DriftRefit refit(d.m_driftDegree, n);
    int failed = 0;
    ForEachRow(r, 0, [&](int row, std::int32_t*) {
        // Each pixel's factor Y; the pixels with Y >= 1.3 get their line refitted.
        std::vector<double> Y(static_cast<std::size_t>(r.w));
        std::vector<int> fit;
        // The factors of the whole row are settled before the frame loop changes it, because both
        // windows lie in the samples that loop overwrites. With dL = 20, a pixel rising from 200
        // to 220 gets Y = 1.0 and uses the scaled line; one rising to 250 gets 2.5 and is
        // refitted.
        for (int c = 0; c < r.w; ++c) {
            std::int64_t S0 = 0, S1 = 0;
            for (int k = 0; k < 10; ++k) {
                S0 += At(r, k, row, c);
                S1 += At(r, V + k, row, c);
            }
            Y[std::size_t(c)] = double(S1 / 10 - S0 / 10) / double(dL);
            if (Y[std::size_t(c)] >= 1.3)
                fit.push_back(c);
        }
        const int m = int(fit.size());
        std::vector<double> coefficients;
        const bool solved = m > 0 && refit.Fit(L, Y, fit, r.w, coefficients);
        // When the solve fails the pixels are still corrected: their flags stay 0 and they fall
        // back to the scaled line. The counter is shared by the threads, hence the atomic
        // addition.
        if (m > 0 && !solved) {
#pragma omp atomic
            failed += m;
        }
        // Per frame: the fitted line where the fit was made, else trunc(L x Y);
        // either is subtracted by its low 16 bits.
        std::vector<std::uint8_t> fitted(static_cast<std::size_t>(r.w), 0);
        if (solved)
            for (int c : fit) fitted[std::size_t(c)] = 1;
        std::vector<double> value(static_cast<std::size_t>(r.w));
        std::vector<std::int32_t> line(static_cast<std::size_t>(r.w));
        const double* y = Y.data();
        const std::uint8_t* f = fitted.data();
        double* v = value.data();
        for (int k = 0; k < n; ++k) {
            std::int16_t* p = r.Row(k, row);
            const double Lk = double(L[std::size_t(k)]);
            // Evaluate fills the whole row, and the selection after it replaces the columns not
            // fitted by L x Y. Without a solution the flags are all 0, so v is not used before it
            // is written.
            if (solved)
                refit.Evaluate(coefficients, r.w, k, v);
#pragma omp simd
            for (int c = 0; c < r.w; ++c) v[c] = f[c] ? v[c] : Lk * y[c];
            LowTrunc32(v, r.w, line.data());
            const std::int32_t* l = line.data();
#pragma omp simd
            for (int c = 0; c < r.w; ++c)
                p[c] = std::int16_t(std::uint32_t(p[c]) - std::uint32_t(l[c]));
        }
    });
    // Reported once after the parallel rows, however many pixels failed. The result is still 1
    // because the region has been changed.
    if (failed)
        msg::Report("Error[RM 0293]:Drift Line no calculation!");
    return 1;
}

// Rebuilds the line from the stored coefficients and applies it. The polynomial gives displayed
// values, which are truncated and converted frame by frame with DisplayToRaw before ApplyDriftLine
// can subtract them from samples.
std::int32_t RemoveDriftStored(CRmData& d, int degree)
{
    const int n = d.GetFrameCount();
    std::vector<std::int32_t> L(std::size_t(std::max(0, n)));
    // The clamp keeps the copy to between 1 and 10 coefficients, which fits the fixed powers array
    // in DriftPolynomial.
    const std::vector<double> c(d.m_driftCoefficients.begin(),
                                d.m_driftCoefficients.begin() + std::clamp(degree, 0, 9) + 1);
    const int sign = d.m_info.inverse ? 1 : -1;
    for (int f = 0; f < n; ++f) {
        const double sum = DriftPolynomial(c, int(c.size()) - 1, f);
        L[std::size_t(f)] = DisplayToRaw(d, std::int32_t(Trunc64(sum)), sign, d.m_info.waveGain);
    }
    // ApplyDriftLine takes the refit degree from d, so the new degree has to be set before the
    // call. It is put back if the line was not applied.
    const std::int32_t saved = d.m_driftDegree;
    d.m_driftDegree = degree;
    if (!ApplyDriftLine(d, L)) {
        d.m_driftDegree = saved;
        return 0;
    }
    return 1;
}

// Subtracts a saturating exponential scaled by each pixel's window mean, or by its background
// value times ratio when the baseline is 0. In window mode ratio has no effect.
std::int32_t RemoveDriftExp(CRmData& d, double A, double ratio)
{
    const std::string refusal = DriftWindowRefusal(d, d.m_baselineFrame);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return 0;
    }
    Region r(d);
    const int n = r.n;
    d.SaveUndoCopy();
    const bool window = d.m_baselineFrame != 0;
    const int V = window ? DriftWindowStart(d.m_baselineFrame, n) : 0;
    std::vector<double> e(static_cast<std::size_t>(n));
    // The curve starts at 0, so frame 0 is unchanged, and for positive A it approaches 1. With A =
    // 0.01 frame 100 has about 0.632, so a pixel with C = 1000 loses 632 there.
    for (int k = 0; k < n; ++k) e[std::size_t(k)] = 1.0 - 1.0 / std::exp(double(k) * A);
    const std::vector<double> C = WindowOrBackground(r, window, V);
    // The product bounds the subtracted value for every pixel and frame. The limit 1.0e9 is less
    // than half of the int32 range, which leaves ample room for rounding.
    const bool narrow =
        LargestMagnitude(e) * LargestMagnitude(C) * (window ? 1.0 : std::fabs(ratio)) < 1.0e9;
    if (window)
        SubtractPerFrame(r, e, C, narrow, [](double ek, double c) { return ek * c; });
    else
        SubtractPerFrame(r, e, C, narrow,
                         [ratio](double ek, double c) { return (ek * c) * ratio; });
    return 1;
}

std::string Drift2Refusal(const CRmData& d, int tau, double K, double D, int fitting,
                          int meanBackground)
{
    std::string refusal;
    // These tests protect the model: tau and K are divisors, and frame 0 raises 0 to the power D,
    // which is 0 just for a positive D. The mean background matters only without fitting, where it
    // is the divisor.
    if (tau < 1)
        refusal = "Error[CALC 0439]: Drift Remove2 needs a time constant of at least 1 frame!";
    else if (K == 0)
        refusal = "Error[CALC 0440]: Drift Remove2 needs a plateau K other than 0!";
    else if (D <= 0)
        refusal = "Error[CALC 0441]: Drift Remove2 needs an exponent D above 0!";
    else if (!fitting && meanBackground == 0)
        refusal =
            "Error[CALC 0442]: the mean reference background is 0; the background ratio cannot be "
            "used!";
    else if (fitting)
        refusal = DriftWindowRefusal(d, std::max(d.m_baselineFrame, 1));
    // Fitting uses the window even at baseline 0, so the test above raises the baseline to at
    // least 1 to get the frame count checked. That also hides a negative baseline, which is why it
    // is tested here separately.
    if (fitting && refusal.empty() && d.m_baselineFrame < 0)
        refusal = DriftWindowRefusal(d, d.m_baselineFrame);
    return refusal;
}

// Subtracts K x (1 - exp(-k / tau))^D, weighted per pixel. With fitting the weight is the window
// mean over K, so K cancels out apart from rounding; without it the weight is the pixel's
// background over the mean background.
std::int32_t RemoveDrift2(CRmData& d, int tau, double K, double D, int fitting, int meanBackground)
{
    const std::string refusal = Drift2Refusal(d, tau, K, D, fitting, meanBackground);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return 0;
    }
    Region r(d);
    const int n = r.n;
    d.SaveUndoCopy();
    const double A = 1.0 / double(tau);
    const int V = fitting ? DriftWindowStart(d.m_baselineFrame, n) : 0;
    std::vector<double> model(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        model[std::size_t(k)] = std::pow(1.0 - 1.0 / std::exp(double(k) * A), D) * K;
    const std::vector<double> C = WindowOrBackground(r, fitting != 0, V);
    const double mMax = LargestMagnitude(model), cMax = LargestMagnitude(C);
    if (fitting) {
        const bool narrow = mMax * cMax / std::fabs(K) < 1.0e9;
        SubtractPerFrame(r, model, C, narrow, [K](double m, double c) { return (m * c) / K; });
    } else {
        // With tau = 50, D = 1 and K = 200 the model at frame 50 is about 126.4. A pixel whose
        // background is 1100 against a mean of 1000 loses 139 there.
        const double mean = double(meanBackground);
        const bool narrow = mMax * cMax / std::fabs(mean) < 1.0e9;
        SubtractPerFrame(r, model, C, narrow, [mean](double m, double c) { return m * c / mean; });
    }
    return 1;
}

// Reads the five parameters in the order Drift2Text writes them, so the two must be changed
// together. An incomplete text returns 0 without a message, before d is touched.
std::int32_t RemoveDrift2FromText(CRmData& d, const std::string& text)
{
    std::vector<double> v;
    if (ScanHistoryText(text, "%d, %f, %f, %d, %d", v) != 5)
        return 0;
    return RemoveDrift2(d, int(v[0]), v[1], v[2], int(v[3]), int(v[4]));
}

std::string Drift2Text(int tau, double K, double D, int fitting, int meanBackground)
{
    return text::FormatC("%d,%.3f,%.3f, %d, %d", tau, K, D, fitting, meanBackground);
}

// ---- bleaching -------------------------------------------------------------

std::string BleachingRefusal(const CRmData& d, int s, int e, int h)
{
    // s and e are window centres and h the half width; either centre may come first. They must
    // differ because the slope divides by e - s. With n = 100, s = 10 and e = 90, h = 5 reaches
    // frame 95 and passes, while h = 10 would need frame 100 and is refused.
    const int n = d.GetFrameCount();
    if (h < 0 || s == e || std::min(s, e) - h < 0 || std::max(s, e) + h > n - 1)
        return "Error[CALC 0445]: Bleaching Remove needs two different frame windows inside the "
               "measurement!";
    return "";
}

// Fits each pixel with a straight line through the means of its two windows and removes the slope.
// The line is anchored at frame 0, so that frame keeps its value and the offset of the pixel is
// preserved.
std::int32_t RemoveBleaching(CRmData& d, int s, int e, int h)
{
    const std::string refusal = BleachingRefusal(d, s, e, h);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return 0;
    }
    Region r(d);
    const int n = r.n;
    d.SaveUndoCopy();
    ForEachRow(r, 0, [&](int row, std::int32_t*) {
        for (int c = 0; c < r.w; ++c) {
            // Both means are complete before the pixel is modified, since the windows lie inside
            // the frames corrected below.
            double a = 0, b = 0;
            for (int k = s - h; k <= s + h; ++k) a += At(r, k, row, c);
            for (int k = e - h; k <= e + h; ++k) b += At(r, k, row, c);
            a /= double(2 * h + 1);
            b /= double(2 * h + 1);
            // Means of 1000 at s = 10 and 840 at e = 90 give a slope of -2. Frame 50 then has -100
            // subtracted, which raises it by 100. Swapping the two windows gives the same slope.
            const double slope = (b - a) / double(e - s);
            for (int k = 0; k < n; ++k) {
                std::int16_t& p = At(r, k, row, c);
                p = Sub16(p, Trunc64(double(k) * slope));
            }
        }
    });
    return 1;
}

std::int32_t RemoveBleachingFromText(CRmData& d, const std::string& text)
{
    std::vector<double> v;
    if (ScanHistoryText(text, "%d,%d,%d", v) != 3) {
        msg::Report("Error[RM 0360]: Bleach Remove Parameter Error! ");
        return 0;
    }
    return RemoveBleaching(d, int(v[0]), int(v[1]), int(v[2]));
}

// ---- vibration -------------------------------------------------------------

double VibrationFitError(int n, const std::int32_t* R, const std::int32_t* T, double scale,
                         int shift)
{
    // A tenth of the frames is left out at each end, so moderate shifts keep their partner sample.
    // With n = 100 i runs from 10 to 89: shift 10 loses no point, while shift 15 skips the last
    // five. The sum is not divided by the number of points used.
    const int b = n / 10;
    double sum = 0;
    for (int i = b; i < n - b; ++i) {
        const int j = i + shift;
        if (j < 0 || j > n - 1)
            continue;
        const double e = double(T[i]) - scale * double(R[j]);
        sum += e * e;
    }
    return sum;
}

double SearchVibrationScale(int n, const std::int32_t* R, const std::int32_t* T, double a,
                            double step, double c, double& bestErrorOut, int shift)
{
    for (double d = step;; d /= 2) {
        const double up = VibrationFitError(n, R, T, a + d, shift);
        const double down = VibrationFitError(n, R, T, a - d, shift);
        if (up < down) {
            if (up <= c) {
                a += d;
                c = up;
            }
        } else if (down <= c) {
            a -= d;
            c = down;
        }
        if (d == 0.125 || d < 0.125)
            break;
    }
    bestErrorOut = c;
    return a;
}

// The same search over whole-frame shifts, with e as the error at the starting a. It ends after
// the round whose step is no longer above both n / 80 and 1: for n = 1000 the steps are 100, 50,
// 25 and 12. A starting step of 0 makes one round and leaves a unchanged.
int SearchVibrationShift(int n, const std::int32_t* R, const std::int32_t* T, int a, int step,
                         double e, double& bestErrorOut, double scale)
{
    for (int d = step;; d /= 2) {
        const double up = VibrationFitError(n, R, T, scale, a + d);
        const double down = VibrationFitError(n, R, T, scale, a - d);
        if (up < down) {
            if (up <= e) {
                a += d;
                e = up;
            }
        } else if (down <= e) {
            a -= d;
            e = down;
        }
        if (!(d > n / 80 && d > 1))
            break;
    }
    bestErrorOut = e;
    return a;
}

// Matches a pixel trace T to the reference R in stages: the best whole scale from 1 to 4 without
// shift, a finer scale, the shift at that scale, then the scale again at that shift. A tie between
// whole scales keeps the smaller one.
VibrationFit FitVibration(int n, const std::int32_t* R, const std::int32_t* T)
{
    int k0 = 1;
    double best = VibrationFitError(n, R, T, 1.0, 0);
    for (int k = 2; k <= 4; ++k) {
        const double e = VibrationFitError(n, R, T, double(k), 0);
        if (e < best) {
            best = e;
            k0 = k;
        }
    }
    double e1 = 0, e2 = 0, e4 = 0;
    const double s1 = SearchVibrationScale(n, R, T, k0, 0.5, best, e1, 0);
    VibrationFit fit;
    fit.shift = SearchVibrationShift(n, R, T, 0, n / 10, e1, e2, s1);
    // The last refinement restarts from the whole scale k0, so its error has to be computed anew
    // at the shift just found; the earlier error belongs to shift 0.
    const double e3 = VibrationFitError(n, R, T, k0, fit.shift);
    fit.scale = SearchVibrationScale(n, R, T, k0, 0.5, e3, e4, fit.shift);
    return fit;
}

std::string VibrationRefusal(const CRmData& d)
{
    // The limit is the size of the wave array in d, because RemoveVibration keeps the reference
    // there for RemoveVibrationStored to use again.
    if (d.GetFrameCount() > int(d.m_vibrationWave.size()))
        return "Error[CALC 0446]: Vibration Remove keeps at most 8192 frames of its wave; this "
               "measurement "
               "has more!";
    return "";
}

namespace {

// Does the work common to both vibration removals. It makes no checks and no undo copy; callers do
// both first and pass an R with at least one value per frame.
void SubtractVibration(CRmData& d, const std::vector<std::int32_t>& R)
{
    Region r(d);
    const int n = r.n;
    ForEachRow(r, std::size_t(n), [&](int row, std::int32_t* T) {
        for (int c = 0; c < r.w; ++c) {
            // The trace is copied into the thread's buffer, which gives the fit contiguous
            // samples, and each pixel gets its own scale and shift.
            for (int k = 0; k < n; ++k) T[k] = At(r, k, row, c);
            const VibrationFit fit = FitVibration(n, R.data(), T);
            for (int k = 0; k < n; ++k) {
                std::int16_t& p = At(r, k, row, c);
                p = Sub16(p,
                          Trunc64(fit.scale * double(ShiftedReference(n, R.data(), k, fit.shift))));
            }
        }
    });
}

}  // namespace

std::int32_t RemoveVibration(CRmData& d, const std::vector<std::int32_t>& R)
{
    const std::string refusal = VibrationRefusal(d);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return 0;
    }
    const int n = d.GetFrameCount();
    if (int(R.size()) < n)
        return 0;
    d.SaveUndoCopy();
    SubtractVibration(d, R);
    // The reference is recorded once the removal has been carried out, so a refused call leaves
    // the previous wave in place. Samples are kept by their low 16 bits.
    d.m_vibrationLength = std::min(n, int(d.m_vibrationWave.size()));
    for (int i = 0; i < d.m_vibrationLength; ++i)
        d.m_vibrationWave[std::size_t(i)] = Low16(R[std::size_t(i)]);
    return 1;
}

std::int32_t RemoveVibrationStored(CRmData& d)
{
    const std::string refusal = VibrationRefusal(d);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return 0;
    }
    const int n = d.GetFrameCount();
    // Frames beyond the stored length have a reference of 0. The length is clamped to the frame
    // count and to the array, so neither index can run over.
    std::vector<std::int32_t> R(std::size_t(std::max(0, n)), 0);
    const int stored =
        std::clamp(d.m_vibrationLength, 0, std::min(n, int(d.m_vibrationWave.size())));
    for (int i = 0; i < stored; ++i) R[std::size_t(i)] = d.m_vibrationWave[std::size_t(i)];
    d.SaveUndoCopy();
    SubtractVibration(d, R);
    return 1;
}

// ---- pixel ratio -----------------------------------------------------------

std::string PixelRatioRefusal(const CRmData& d, int x, int y)
{
    const RmGeometry& g = d.m_geometry;
    // The point is counted from the corner of the region of interest, not of the image.
    if (x < 0 || y < 0 || x >= g.roiWidth || y >= g.roiHeight)
        return "Error[RM 0294]: PixelRatio Remove Parameter Error!";
    return "";
}

// Builds the reference trace of one point, a value per frame. A refused point yields zeros, which
// RemovePixelRatio would treat as frames to skip.
std::vector<std::int32_t> PixelRatioReference(const CRmData& d, int x, int y, int radius)
{
    if (!PixelRatioRefusal(d, x, y).empty())
        return std::vector<std::int32_t>(std::size_t(std::max(0, d.GetFrameCount())), 0);
    // The settings are changed on a copy, so the point's wave is computed with these display
    // fields at 0 and the requested radius while d keeps its own.
    RmInfoBlock info = d.m_info;
    info.xScale = 0;
    info.yScale = 0;
    info.frameLine = 0;
    info.thresholdLine = 0;
    info.pointerLine = 0;
    info.zero = 0;
    info.divFlags = 0;
    info.spatialRadius = radius;
    const int n = d.GetFrameCount();
    pixelwave::WaveInfo found;
    const std::vector<double> v =
        pixelwave::PointWave(d.m_frames, d.m_background, d.m_geometry,
                             pixelwave::PixelWaveSettings::From(info, d.m_geometry), QPoint(x, y),
                             &found);
    // The background is read at the point PointWave reports back, and shifted by roiX and roiY
    // because it covers the full image width. Its samples are taken as unsigned, so a stored -1
    // counts as 65535.
    const QPoint at = found.point;
    const RmGeometry& g = d.m_geometry;
    std::uint16_t B = 0;
    if (d.m_background)
        B = std::uint16_t(d.m_background[std::size_t(g.roiY + at.y()) * std::size_t(g.width) +
                                         std::size_t(g.roiX + at.x())]);
    std::vector<std::int32_t> R(std::size_t(std::max(0, n)), 0);
    // The loop stops at the shorter of the frame count and the wave, and frames without a wave
    // value stay 0.
    for (int t = 0; t < n && t < int(v.size()); ++t)
        R[std::size_t(t)] =
            std::int32_t(Trunc64(double(g.averaging) * v[std::size_t(t)] * double(g.valueScale))) -
            d.m_info.imageOffset + std::int32_t(B);
    return R;
}

// Gives the background at a region point as an unsigned 16-bit value, or 0 without a background.
// Coordinates outside the region are moved to its nearest edge rather than refused.
std::int32_t PixelRatioBackground(const CRmData& d, int x, int y)
{
    const RmGeometry& g = d.m_geometry;
    const int cx = std::clamp(x, 0, std::max(0, int(g.roiWidth) - 1));
    const int cy = std::clamp(y, 0, std::max(0, int(g.roiHeight) - 1));
    return d.m_background ? std::int32_t(std::uint16_t(
                                d.m_background[std::size_t(g.roiY + cy) * std::size_t(g.width) +
                                               std::size_t(g.roiX + cx)]))
                          : 0;
}

std::int32_t RemovePixelRatio(CRmData& d, int x, int y, int radius)
{
    const std::string refusal = PixelRatioRefusal(d, x, y);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return 0;
    }
    // The reference is taken from the frames, so it has to be complete before the loop overwrites
    // them. The background B of this one point is added to every pixel of the region.
    const std::vector<std::int32_t> R = PixelRatioReference(d, x, y, radius);
    const std::int32_t B = PixelRatioBackground(d, x, y);
    Region r(d);
    d.SaveUndoCopy();
#pragma omp parallel for schedule(static) if (platform::ParallelPays(r.n, double(r.Pixels()) * platform::kNsPerSampleFiltered))
    for (int k = 0; k < r.n; ++k) {
        const std::int32_t rt = R[std::size_t(k)];
        // A reference of 0 cannot be divided by, so the frame keeps its samples as they were.
        if (rt == 0)
            continue;
        for (int row = 0; row < r.h; ++row) {
            std::int16_t* p = r.Row(k, row);
            // The result is the relative deviation from the reference times 500, truncated toward
            // zero. A sum p + B of 2250 against a reference of 2000 gives 0.125 x 500 = 62.5,
            // stored as 62; a sum of 1750 gives -62, and equality gives 0.
            for (int c = 0; c < r.w; ++c)
                p[c] = Low16(Trunc64((double(std::int32_t(p[c]) + B) / double(rt) - 1.0) * 500.0));
        }
    }
    return 1;
}

// Reads the form PixelRatioText writes: "(3, 4), 2" gives x = 3, y = 4 and radius 2, the blanks
// being skipped before each number. The range of the point is checked later, in RemovePixelRatio.
std::int32_t RemovePixelRatioFromText(CRmData& d, const std::string& text)
{
    std::vector<double> v;
    if (ScanHistoryText(text, "(%d,%d),%d", v) != 3) {
        msg::Report("Error[RM 0294]: PixelRatio Remove Parameter Error!");
        return 0;
    }
    return RemovePixelRatio(d, int(v[0]), int(v[1]), int(v[2]));
}

std::string PixelRatioText(int x, int y, int radius)
{
    return text::FormatC("(%d, %d), %d", x, y, radius);
}

}  // namespace processing
