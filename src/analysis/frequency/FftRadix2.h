// The one complex FFT of the suite and its helpers.
//
// A sequence of N = 2^log2N points is two separate arrays of doubles (real
// and imaginary parts), in natural order in and out. Both directions are
// scaled by 1/sqrt(N), so a forward transform followed by an inverse one
// gives the input back:
//   forward: X[k] = 1/sqrt(N) sum x[n] e^(-2 pi i n k / N)
//   inverse: x[n] = 1/sqrt(N) sum X[k] e^(+2 pi i n k / N)
// Bin k of samples taken every T ms stands for k x 1000 / (T x N) Hz.
//
// The transform itself runs on FFTW: one plan per N, made once (estimated,
// so results are the same on every run) and executed from any thread on the
// caller's FftScratch. FFTW ends the process when an allocation of its own
// fails, so the memory it takes is made sure of first: where it is short,
// the planning or the transform throws std::bad_alloc instead. The twiddle tables and the bit-reversal scratch keep
// their documented contents for callers that read them. Real input has its
// own classes below on FFTW's real-input plans (about half the work of a
// complex transform), with the same scaling: the filter by a mask, the
// spectrum, and the analytic signal the phase map uses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Directions of FftRadix2 and BuildFftTwiddleTable: 0 or positive is forward,
// negative is inverse.
enum : int { FFT_FORWARD = 1, FFT_INVERSE = -1 };

// sinTable[i] = sin(i x step), cosTable[i] = cos(i x step) for i < n, with
// step = -6.28318530717958 / n (forward) or +6.28318530717958 / n (inverse).
void BuildFftTwiddleTable(int n, int direction, double* sinTable, double* cosTable);

// The work arrays of one owner's transforms: the twiddle tables of the last
// transform, the bit-reversal scratch and FFTW's aligned buffers. One owner
// runs one transform at a time; parallel loops give each thread its own.
class FftScratch {
public:
    FftScratch();
    explicit FftScratch(int n);
    ~FftScratch();
    FftScratch(FftScratch&&) noexcept;
    FftScratch& operator=(FftScratch&&) noexcept;
    FftScratch(const FftScratch&) = delete;
    FftScratch& operator=(const FftScratch&) = delete;

    // Grows every array to at least n entries.
    void Reserve(int n);
    int Capacity() const { return m_capacity; }

    // Twiddle tables as BuildFftTwiddleTable(tableSize, tableDirection) made them.
    const std::vector<double>& SinTable() const { return m_sin; }
    const std::vector<double>& CosTable() const { return m_cos; }
    int TableSize() const { return m_tableN; }
    int TableDirection() const { return m_tableDirection; }

private:
    friend void FftRadix2(FftScratch&, double*, double*, int, int);
    friend void BitReversePermute(FftScratch&, double*, int, int);
    struct Aligned;
    void FillTables(int n, int direction);

    std::vector<double> m_sin, m_cos, m_bitReverse;
    int m_tableN = 0, m_tableDirection = 0, m_capacity = 0;
    std::unique_ptr<Aligned> m_aligned;
};

// Transforms re/im (2^log2N points each, log2N >= 1) in place; see above.
void FftRadix2(FftScratch& scratchOwner, double* re, double* im, int log2N, int direction);

// Reorders data[0..n-1] (n = 2^log2N) into bit-reversed index order through
// the owner's scratch: scratch[i] = data[rev(i)], then copied back.
void BitReversePermute(FftScratch& scratchOwner, double* data, int n, int log2N);

// log2 of the largest power of two not above m (m >= 1); -1 for m < 1.
int FftLog2Floor(std::int64_t m);
// log2 of the smallest power of two not below m (m >= 1); -1 for m < 1.
int FftLog2Ceil(std::int64_t m);

// Window functions of the FFT window, type 0 to 5 (any other type: 1):
// 0 none, 1 Hanning, 2 Hamming, 3 Blackman, 4 Blackman-Harris at the
// half-sample points, 5 triangular. n >= 2.
enum : int {
    FFT_WINDOW_NONE = 0,
    FFT_WINDOW_HANNING = 1,
    FFT_WINDOW_HAMMING = 2,
    FFT_WINDOW_BLACKMAN = 3,
    FFT_WINDOW_BLACKMAN_HARRIS = 4,
    FFT_WINDOW_TRIANGULAR = 5,
};
void MakeWindowFunction(int type, int n, double* w);

// Makes the real-input plans of n points now (nothing for n < 2); they are
// made once and kept. A computation calls it before its large buffers, while memory is
// there, so that the objects below find their plans made. Throws
// std::bad_alloc when the memory the planner needs is not there (the planner
// itself would end the process).
void FftPrepareRealPlans(int n);

// The filter real(IFFT(mask x FFT(x))) of real input with a symmetric 0/1
// mask (mask[k] = mask[n - k]), as FftRadix2 forward, mask and inverse give
// it, computed with FFTW's real-input plans. Each thread uses its own object.
class FftRealMaskFilter {
public:
    // mask holds n entries; only 0 .. n/2 are read (the mask is symmetric).
    FftRealMaskFilter(int n, const std::int16_t* mask);
    ~FftRealMaskFilter();
    FftRealMaskFilter(const FftRealMaskFilter&) = delete;
    FftRealMaskFilter& operator=(const FftRealMaskFilter&) = delete;

    int Size() const { return m_n; }
    // The input array of n samples, to be filled before Run.
    double* Input();
    // Filters Input() and returns the n filtered samples (valid until the next Run).
    const double* Run();

private:
    struct Impl;
    int m_n;
    std::unique_ptr<Impl> m_impl;
};

// The forward transform of real input without scaling: bins 0 .. n/2 hold
// sqrt(n) times the bins FftRadix2 gives. For per-pixel spectra; each thread
// uses its own object.
class FftRealSpectrum {
public:
    explicit FftRealSpectrum(int n);
    ~FftRealSpectrum();
    FftRealSpectrum(const FftRealSpectrum&) = delete;
    FftRealSpectrum& operator=(const FftRealSpectrum&) = delete;

    int Size() const { return m_n; }
    // The n input samples, to be filled before Run.
    double* Input();
    void Run();
    // Bin k (0 .. n/2) as real and imaginary part, interleaved.
    const double* Bins() const;

private:
    struct Impl;
    int m_n;
    std::unique_ptr<Impl> m_impl;
};

// The analytic signal x + i h of n = 2^log2N real samples (n >= 2) on FFTW's
// real-input plans: the real part is the input itself, the imaginary part h
// its Hilbert transform, the inverse real transform of the input's spectrum
// times -i at bins 1 .. n/2 - 1 and 0 at bins 0 and n/2, scaled 1/sqrt(n)
// each way (one exact factor 1/n). These are the values of FftRadix2
// forward on (x, 0), the weights 1 at bins 0 and n/2, 2 below n/2 and 0
// above, then FftRadix2 inverse, up to the rounding of the transforms: one
// forward and one inverse real transform instead of two complex ones, and
// the real part without the round trip. The plans are FFTW's estimated
// ones, made once per n, so every run and every thread count gives the same
// values. Each thread uses its own object.
class FftAnalyticSignal {
public:
    explicit FftAnalyticSignal(int n);
    ~FftAnalyticSignal();
    FftAnalyticSignal(const FftAnalyticSignal&) = delete;
    FftAnalyticSignal& operator=(const FftAnalyticSignal&) = delete;

    int Size() const { return m_n; }
    // The n input samples, to be filled before Run; Run leaves them as they
    // are (the real part of the analytic signal).
    double* Input();
    // The Hilbert transform of Input() (n values, valid until the next Run).
    const double* Run();

private:
    struct Impl;
    int m_n;
    std::unique_ptr<Impl> m_impl;
};
