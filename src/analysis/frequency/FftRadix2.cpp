#include "analysis/frequency/FftRadix2.h"

#include <fftw3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <map>
#include <mutex>
#include <utility>

namespace {

// FFTW's planner is not thread-safe; executing a finished plan is. Plans are
// made once per size under this lock and kept for the life of the program.
std::mutex& PlannerLock()
{
    static std::mutex lock;
    return lock;
}

// FFTW ends the process (abort) when an allocation of its own fails, where
// every other allocation of the programs throws std::bad_alloc and ends the
// operation with the memory message. So before FFTW may allocate, the memory
// it takes at most is asked for here and given back at once: when it is not
// there, std::bad_alloc is thrown before FFTW is called.
void EnsureMemoryFor(std::size_t bytes)
{
    void* probe = std::malloc(bytes);
    if (!probe)
        throw std::bad_alloc();
    // The allocation is really made (a compiler may drop a malloc and free pair).
    asm volatile("" : : "r"(probe) : "memory");
    std::free(probe);
}

// The most the planner takes for the plans of one size, with room to spare.
// Measured for the real-input pair: 0.2 MB up to 2^12 points, 4.4 MB at
// 2^18, 69 MB at 2^22, 104 MB at 2^24; for one complex plan: 0.3 MB at
// 2^16, 2.8 MB at 2^22, 4.7 MB at 2^24.
std::size_t RealPlannerBytes(int n) { return 32 * std::size_t(n) + (std::size_t(4) << 20); }
std::size_t ComplexPlannerBytes(int n) { return 4 * std::size_t(n) + (std::size_t(4) << 20); }

// The plans run without allocating up to this size (out of place, as made
// below); above it FFTW takes up to about half a megabyte while it runs.
constexpr int kLargestWithoutRunMemory = 1 << 18;

void EnsureRunMemory(int n)
{
    if (n > kLargestWithoutRunMemory)
        EnsureMemoryFor((std::size_t(1) << 20) + std::size_t(n));
}

struct FftwFree {
    void operator()(double* p) const { fftw_free(p); }
    void operator()(fftw_complex* p) const { fftw_free(p); }
};
using AlignedDoubles = std::unique_ptr<double, FftwFree>;

AlignedDoubles AllocDoubles(int n)
{
    auto* p = static_cast<double*>(fftw_malloc(sizeof(double) * std::size_t(n)));
    if (!p)
        throw std::bad_alloc();
    return AlignedDoubles(p);
}

std::unique_ptr<fftw_complex, FftwFree> AllocComplex(std::size_t count)
{
    auto* p = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * count));
    if (!p)
        throw std::bad_alloc();
    return std::unique_ptr<fftw_complex, FftwFree>(p);
}

// Bins 0 .. n/2 of a real-input transform of n points.
std::unique_ptr<fftw_complex, FftwFree> AllocHalfSpectrum(int n)
{
    return AllocComplex(std::size_t(n / 2 + 1));
}

// Out-of-place interleaved complex plan of n points in one direction: an
// in-place plan takes a buffer from FFTW at every run of most sizes.
fftw_plan ComplexPlan(int n, int sign)
{
    static std::map<std::pair<int, int>, fftw_plan> plans;
    std::lock_guard<std::mutex> hold(PlannerLock());
    auto it = plans.find({n, sign});
    if (it != plans.end())
        return it->second;
    const auto in = AllocComplex(std::size_t(n));
    const auto out = AllocComplex(std::size_t(n));
    EnsureMemoryFor(ComplexPlannerBytes(n));
    fftw_plan p = fftw_plan_dft_1d(n, in.get(), out.get(), sign, FFTW_ESTIMATE);
    plans.emplace(std::pair{n, sign}, p);
    return p;
}

struct RealPlans {
    fftw_plan forward = nullptr, inverse = nullptr;
};

RealPlans RealPlansFor(int n)
{
    static std::map<int, RealPlans> plans;
    std::lock_guard<std::mutex> hold(PlannerLock());
    auto it = plans.find(n);
    if (it != plans.end())
        return it->second;
    AlignedDoubles real = AllocDoubles(n);
    const auto half = AllocHalfSpectrum(n);
    EnsureMemoryFor(RealPlannerBytes(n));
    RealPlans p;
    p.forward = fftw_plan_dft_r2c_1d(n, real.get(), half.get(), FFTW_ESTIMATE);
    p.inverse = fftw_plan_dft_c2r_1d(n, half.get(), real.get(), FFTW_ESTIMATE);
    plans.emplace(n, p);
    return p;
}

}  // namespace

void BuildFftTwiddleTable(int n, int direction, double* sinTable, double* cosTable)
{
    const double step = (direction >= 0 ? -6.28318530717958 : 6.28318530717958) / n;
    for (int i = 0; i < n; ++i) {
        sinTable[i] = std::sin(i * step);
        cosTable[i] = std::cos(i * step);
    }
}

struct FftScratch::Aligned {
    std::unique_ptr<fftw_complex, FftwFree> in, out;
};

FftScratch::FftScratch() : m_aligned(std::make_unique<Aligned>()) {}
FftScratch::FftScratch(int n) : FftScratch() { Reserve(n); }
FftScratch::~FftScratch() = default;
FftScratch::FftScratch(FftScratch&&) noexcept = default;
FftScratch& FftScratch::operator=(FftScratch&&) noexcept = default;

void FftScratch::Reserve(int n)
{
    if (n <= m_capacity)
        return;
    m_sin.resize(std::size_t(n));
    m_cos.resize(std::size_t(n));
    m_bitReverse.resize(std::size_t(n));
    m_aligned->in = AllocComplex(std::size_t(n));
    m_aligned->out = AllocComplex(std::size_t(n));
    m_capacity = n;
    m_tableN = 0;
}

void FftScratch::FillTables(int n, int direction)
{
    const int dir = direction >= 0 ? FFT_FORWARD : FFT_INVERSE;
    if (m_tableN == n && m_tableDirection == dir)
        return;  // the tables of this size and direction are there already
    BuildFftTwiddleTable(n, dir, m_sin.data(), m_cos.data());
    m_tableN = n;
    m_tableDirection = dir;
}

void FftRadix2(FftScratch& owner, double* re, double* im, int log2N, int direction)
{
    const int n = 1 << log2N;
    owner.Reserve(n);
    owner.FillTables(n, direction);
    const fftw_plan plan = ComplexPlan(n, direction >= 0 ? FFTW_FORWARD : FFTW_BACKWARD);
    const double scale = 1.0 / std::sqrt(double(n));
    // The plan runs on the owner's aligned buffers (FFTW's new-array
    // execution needs the layout and alignment the plan was made for).
    fftw_complex* in = owner.m_aligned->in.get();
    fftw_complex* out = owner.m_aligned->out.get();
    for (int k = 0; k < n; ++k) {
        in[k][0] = re[k];
        in[k][1] = im[k];
    }
    EnsureRunMemory(n);
    fftw_execute_dft(plan, in, out);
    for (int k = 0; k < n; ++k) {
        re[k] = out[k][0] * scale;
        im[k] = out[k][1] * scale;
    }
}

void BitReversePermute(FftScratch& owner, double* data, int n, int log2N)
{
    owner.Reserve(n);
    double* scratch = owner.m_bitReverse.data();
    for (int i = 0; i < n; ++i) {
        unsigned rev = 0;
        for (int b = 0; b < log2N; ++b)
            rev |= ((unsigned(i) >> b) & 1u) << (log2N - 1 - b);
        scratch[i] = data[rev];
    }
    std::memcpy(data, scratch, sizeof(double) * std::size_t(n));
}

int FftLog2Floor(std::int64_t m)
{
    if (m < 1)
        return -1;
    int l = 0;
    while ((std::int64_t(1) << (l + 1)) <= m)
        ++l;
    return l;
}

int FftLog2Ceil(std::int64_t m)
{
    if (m < 1)
        return -1;
    int l = 0;
    while ((std::int64_t(1) << l) < m)
        ++l;
    return l;
}

void MakeWindowFunction(int type, int n, double* w)
{
    constexpr double P = 6.2831852, P2 = 12.5663704, P3 = 18.8495556;
    const double m1 = n - 1;
    switch (type) {
    case FFT_WINDOW_HANNING:
        for (int i = 0; i < n; ++i)
            w[i] = (1 - std::cos(i * P / m1)) * 0.5;
        break;
    case FFT_WINDOW_HAMMING:
        for (int i = 0; i < n; ++i)
            w[i] = 0.54 - 0.46 * std::cos(i * P / m1);
        break;
    case FFT_WINDOW_BLACKMAN:
        for (int i = 0; i < n; ++i)
            w[i] = 0.42 - 0.5 * std::cos(i * P / m1) + 0.08 * std::cos(i * P2 / m1);
        break;
    case FFT_WINDOW_BLACKMAN_HARRIS:
        for (int i = 0; i < n; ++i) {
            const double x = i + 0.5;
            w[i] = 0.35875 - 0.48829 * std::cos(x * P / n) + 0.14128 * std::cos(x * P2 / n) -
                   0.01168 * std::cos(x * P3 / n);
        }
        break;
    case FFT_WINDOW_TRIANGULAR: {
        const int h = (n - 1) / 2;
        for (int i = 0; i < n; ++i)
            w[i] = i <= h ? i * 2 / m1 : 2 - i * 2 / m1;
        break;
    }
    default:
        for (int i = 0; i < n; ++i)
            w[i] = 1;
        break;
    }
}

void FftPrepareRealPlans(int n)
{
    if (n >= 2)
        RealPlansFor(n);
}

struct FftRealMaskFilter::Impl {
    RealPlans plans;
    AlignedDoubles real;
    std::unique_ptr<fftw_complex, FftwFree> spectrum;
    std::vector<double> keep;  // mask[k] for k = 0 .. n/2, divided by n
};

FftRealMaskFilter::FftRealMaskFilter(int n, const std::int16_t* mask)
    : m_n(n), m_impl(std::make_unique<Impl>())
{
    m_impl->plans = RealPlansFor(n);
    m_impl->real = AllocDoubles(n);
    m_impl->spectrum = AllocHalfSpectrum(n);
    // 1/sqrt(n) forward and 1/sqrt(n) inverse make one factor 1/n.
    m_impl->keep.resize(std::size_t(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        m_impl->keep[std::size_t(k)] = double(mask[k]) / double(n);
}

FftRealMaskFilter::~FftRealMaskFilter() = default;

double* FftRealMaskFilter::Input() { return m_impl->real.get(); }

const double* FftRealMaskFilter::Run()
{
    double* real = m_impl->real.get();
    fftw_complex* half = m_impl->spectrum.get();
    EnsureRunMemory(m_n);
    fftw_execute_dft_r2c(m_impl->plans.forward, real, half);
    const double* keep = m_impl->keep.data();
    for (int k = 0; k <= m_n / 2; ++k) {
        half[k][0] *= keep[k];
        half[k][1] *= keep[k];
    }
    fftw_execute_dft_c2r(m_impl->plans.inverse, half, real);
    return real;
}

struct FftRealSpectrum::Impl {
    fftw_plan forward = nullptr;
    AlignedDoubles real;
    std::unique_ptr<fftw_complex, FftwFree> spectrum;
};

FftRealSpectrum::FftRealSpectrum(int n) : m_n(n), m_impl(std::make_unique<Impl>())
{
    m_impl->forward = RealPlansFor(n).forward;
    m_impl->real = AllocDoubles(n);
    m_impl->spectrum = AllocHalfSpectrum(n);
}

FftRealSpectrum::~FftRealSpectrum() = default;

double* FftRealSpectrum::Input() { return m_impl->real.get(); }

void FftRealSpectrum::Run()
{
    EnsureRunMemory(m_n);
    fftw_execute_dft_r2c(m_impl->forward, m_impl->real.get(), m_impl->spectrum.get());
}

const double* FftRealSpectrum::Bins() const
{
    return reinterpret_cast<const double*>(m_impl->spectrum.get());
}

struct FftAnalyticSignal::Impl {
    RealPlans plans;
    AlignedDoubles real, hilbert;
    std::unique_ptr<fftw_complex, FftwFree> spectrum;
};

FftAnalyticSignal::FftAnalyticSignal(int n) : m_n(n), m_impl(std::make_unique<Impl>())
{
    m_impl->plans = RealPlansFor(n);
    m_impl->real = AllocDoubles(n);
    m_impl->hilbert = AllocDoubles(n);
    m_impl->spectrum = AllocHalfSpectrum(n);
}

FftAnalyticSignal::~FftAnalyticSignal() = default;

double* FftAnalyticSignal::Input() { return m_impl->real.get(); }

namespace {

// bins[k] = -i bins[k] x scale for k = 1 .. last - 1 (interleaved complex).
// Exact arithmetic (a swap, a sign, a power of two), so every form gives
// the same values.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void TimesMinusI(
    double* bins, int last, double scale)
{
#pragma omp simd
    for (int k = 1; k < last; ++k) {
        const double a = bins[2 * k], b = bins[2 * k + 1];
        bins[2 * k] = b * scale;
        bins[2 * k + 1] = -a * scale;
    }
}

}  // namespace

const double* FftAnalyticSignal::Run()
{
    fftw_complex* half = m_impl->spectrum.get();
    EnsureRunMemory(m_n);
    // Out of place, the real-input transform keeps its input.
    fftw_execute_dft_r2c(m_impl->plans.forward, m_impl->real.get(), half);
    // -i X[k] / n: (a, b) becomes (b, -a) / n; 1/n is a power of two, so the
    // scaling rounds nothing (short of underflow).
    const double scale = 1.0 / double(m_n);
    const int last = m_n / 2;
    double* bins = &half[0][0];
    TimesMinusI(bins, last, scale);
    bins[0] = bins[1] = 0.0;
    bins[2 * last] = bins[2 * last + 1] = 0.0;
    fftw_execute_dft_c2r(m_impl->plans.inverse, half, m_impl->hilbert.get());
    return m_impl->hilbert.get();
}
