// The FFT, its tables and bit reversal, the window functions and the sizes
// the windows derive from a range.
#include "analysis/frequency/FftRadix2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The radix-2 decimation-in-frequency loop with the tables and bit reversal
// exactly as documented: the reference FftRadix2 must agree with.
void ReferenceTransform(std::vector<double>& re, std::vector<double>& im, int log2N, int dir)
{
    // Each stage halves the blocks: sums go to the upper half, twiddled differences to the lower.
    // For n = 8, stage 1 has half = 2 and groups = 2, so k = 1 uses table entry 2. The loop leaves
    // its output in bit-reversed order, which the permutation afterwards undoes.
    const int n = 1 << log2N;
    std::vector<double> s(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n));
    BuildFftTwiddleTable(n, dir, s.data(), c.data());
    for (int st = 0; st < log2N; ++st) {
        const int half = n >> (st + 1), groups = 1 << st;
        for (int g = 0; g < groups; ++g) {
            const int base = g * 2 * half;
            for (int k = 0; k < half; ++k) {
                const int p = base + k, q = p + half, m = k * groups;
                // The differences must be taken before the sums overwrite re[p] and im[p].
                const double dr = re[p] - re[q], di = im[p] - im[q];
                re[p] += re[q];
                im[p] += im[q];
                // This multiplies the difference by c + i s. The direction is carried by the sign
                // of the sine table, so the loop is the same both ways.
                re[q] = dr * c[m] - di * s[m];
                im[q] = di * c[m] + dr * s[m];
            }
        }
    }
    FftScratch scratch(n);
    BitReversePermute(scratch, re.data(), n, log2N);
    BitReversePermute(scratch, im.data(), n, log2N);
    // Both directions scale by 1 / sqrt(n), so a forward and an inverse transform together scale
    // by 1 / n and restore the input.
    const double f = 1.0 / std::sqrt(double(n));
    for (int i = 0; i < n; ++i) {
        re[i] *= f;
        im[i] *= f;
    }
}

double MaxAbs(const std::vector<double>& a, const std::vector<double>& b)
{
    // The largest magnitude in either array sets the scale for a relative tolerance. b must be at
    // least as long as a.
    double m = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        m = std::max({m, std::abs(a[i]), std::abs(b[i])});
    return m;
}

}  // namespace

TEST(FftRadix2, SmallTransformsHaveTheirExactValues)
{
    struct Case {
        const char* what;
        int log2N, dir;
        std::vector<double> re, im, expectRe, expectIm;
    };
    // For N = 2 the results are (3 + 1) / sqrt(2) and (3 - 1) / sqrt(2) in both directions, since
    // its twiddle factors are real. The constant gives 40 / sqrt(8) = 5 sqrt(8) in bin 0, and the
    // impulse spreads 1 / sqrt(8) over all bins.
    const double r2 = std::sqrt(2.0), i8 = 1 / std::sqrt(8.0);
    const std::vector<double> z8(8, 0.0), imp{1, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<Case> cases = {
        {"N=2 forward", 1, FFT_FORWARD, {3, 1}, {0, 0}, {4 / r2, 2 / r2}, {0, 0}},
        {"N=2 inverse", 1, FFT_INVERSE, {3, 1}, {0, 0}, {4 / r2, 2 / r2}, {0, 0}},
        {"constant 5", 3, FFT_FORWARD, std::vector<double>(8, 5.0), z8,
         {5 * std::sqrt(8.0), 0, 0, 0, 0, 0, 0, 0}, z8},
        {"impulse forward", 3, FFT_FORWARD, imp, z8, std::vector<double>(8, i8), z8},
        {"impulse inverse", 3, FFT_INVERSE, imp, z8, std::vector<double>(8, i8), z8},
        // e^(2 pi i n / 8) lands in bin 1 forward, and e^(-2 pi i n / 8) inverse.
        {"cos+i sin forward", 3, FFT_FORWARD, {}, {}, {0, std::sqrt(8.0), 0, 0, 0, 0, 0, 0}, z8},
    };
    // Each case is copied, because the transform works in place and some inputs are filled in
    // first.
    for (Case c : cases) {
        // An empty input marks the complex exponential. Its eight unit terms add up in bin 1 to 8,
        // and 8 / sqrt(8) = sqrt(8).
        if (c.re.empty()) {
            for (int k = 0; k < 8; ++k) {
                c.re.push_back(std::cos(2 * M_PI * k / 8));
                c.im.push_back(std::sin(2 * M_PI * k / 8));
            }
        }
        FftScratch scratch;
        FftRadix2(scratch, c.re.data(), c.im.data(), c.log2N, c.dir);
        for (std::size_t k = 0; k < c.re.size(); ++k) {
            EXPECT_NEAR(c.re[k], c.expectRe[k], 1e-12) << c.what << " bin " << k;
            EXPECT_NEAR(c.im[k], c.expectIm[k], 1e-12) << c.what << " bin " << k;
        }
    }
    // The documented rounded figures.
    std::vector<double> re{3, 1}, im{0, 0};
    FftScratch scratch;
    FftRadix2(scratch, re.data(), im.data(), 1, FFT_FORWARD);
    EXPECT_NEAR(re[0], 2.8284, 1e-4);
    EXPECT_NEAR(re[1], 1.4142, 1e-4);
}

TEST(FftRadix2, AgreesWithTheDocumentedLoopAndRoundTrips)
{
    // The fixed seed repeats the same inputs on every run, so a failure can be reproduced.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1000, 1000);
    for (int log2N = 1; log2N <= 16; ++log2N) {
        const int n = 1 << log2N;
        std::vector<double> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            re[i] = u(rng);
            im[i] = u(rng);
        }
        for (int dir : {FFT_FORWARD, FFT_INVERSE}) {
            // Two copies are transformed, one for each implementation, while re and im stay
            // untouched for the round trip below.
            auto r = re, i = im, rr = re, ri = im;
            FftScratch scratch;
            FftRadix2(scratch, r.data(), i.data(), log2N, dir);
            ReferenceTransform(rr, ri, log2N, dir);
            // Rounding error grows with the size of the outputs, so the tolerance is relative to
            // the largest reference value.
            const double scale = MaxAbs(rr, ri);
            for (int k = 0; k < n; ++k) {
                ASSERT_NEAR(r[k], rr[k], 1e-12 * scale) << "N=" << n << " dir " << dir;
                ASSERT_NEAR(i[k], ri[k], 1e-12 * scale) << "N=" << n << " dir " << dir;
            }
            // The owner's tables are those of this size and direction.
            EXPECT_EQ(scratch.TableSize(), n);
            EXPECT_EQ(scratch.TableDirection(), dir);
            // The opposite direction is the negated constant. The scratch still holds the tables
            // for dir, so this call also covers a change of direction on a scratch already in use.
            FftRadix2(scratch, r.data(), i.data(), log2N, -dir);
            for (int k = 0; k < n; ++k) {
                ASSERT_NEAR(r[k], re[k], 1e-9) << "round trip N=" << n;
                ASSERT_NEAR(i[k], im[k], 1e-9) << "round trip N=" << n;
            }
        }
    }
}

TEST(FftRadix2, UnalignedArraysGiveTheSameResult)
{
    // The caller's arrays need not be aligned as FFTW allocates them.
    std::vector<double> storeRe(1025), storeIm(1025);
    // There is one element more than the 1024 transformed, so that the shifted arrays can start at
    // index 1 and still fit.
    for (int i = 0; i < 1025; ++i) {
        storeRe[i] = std::sin(i * 0.37) * 100;
        storeIm[i] = std::cos(i * 0.11) * 10;
    }
    std::vector<double> a(storeRe.begin(), storeRe.begin() + 1024),
        b(storeIm.begin(), storeIm.begin() + 1024);
    double* ur = storeRe.data() + 1;  // 8 bytes off
    double* ui = storeIm.data() + 1;
    // The vectors a and b are separate copies, so writing the shifted data over the store does not
    // disturb the aligned input.
    std::copy(a.begin(), a.end(), ur);
    std::copy(b.begin(), b.end(), ui);
    // Each run has its own scratch, so the second cannot lean on tables left by the first.
    FftScratch s1, s2;
    FftRadix2(s1, a.data(), b.data(), 10, FFT_FORWARD);
    FftRadix2(s2, ur, ui, 10, FFT_FORWARD);
    for (int k = 0; k < 1024; ++k) {
        EXPECT_DOUBLE_EQ(a[k], ur[k]);
        EXPECT_DOUBLE_EQ(b[k], ui[k]);
    }
}

TEST(FftRadix2, TwiddleTableUsesTheFifteenDigitLiteral)
{
    std::vector<double> s(8), c(8);
    BuildFftTwiddleTable(8, FFT_FORWARD, s.data(), c.data());
    for (int i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(s[i], std::sin(i * (-6.28318530717958 / 8))) << i;
        EXPECT_DOUBLE_EQ(c[i], std::cos(i * (-6.28318530717958 / 8))) << i;
    }
    BuildFftTwiddleTable(8, FFT_INVERSE, s.data(), c.data());
    EXPECT_DOUBLE_EQ(s[1], std::sin(6.28318530717958 / 8));
    // Not the full-precision 2 pi: the last step differs from sin(2 pi 7 / 8).
    BuildFftTwiddleTable(4, 0, s.data(), c.data());
    // Direction 0 gives the negative angle, as the forward direction does.
    EXPECT_DOUBLE_EQ(s[2], std::sin(2 * (-6.28318530717958 / 4)));
    // Entry 2 of 4 lies next to -pi, where the sine is almost zero and the missing digits show:
    // about -3e-15 with the literal against about -1e-16 with M_PI.
    EXPECT_NE(s[2], std::sin(2 * (-2 * M_PI / 4)));
}

TEST(FftRadix2, BitReversalOrder)
{
    struct Case {
        int n, log2N;
        std::vector<double> expect;
    };
    for (const Case& c : {Case{2, 1, {0, 1}}, Case{4, 2, {0, 2, 1, 3}},
                          Case{8, 3, {0, 4, 2, 6, 1, 5, 3, 7}},
                          Case{16, 4, {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}}}) {
        std::vector<double> d(std::size_t(c.n));
        // Each element holds its own index, so the result names the source of every place. For n =
        // 8, index 1 is 001 in binary and reverses to 100, so place 1 receives 4.
        for (int i = 0; i < c.n; ++i)
            d[i] = i;
        FftScratch scratch(c.n);
        BitReversePermute(scratch, d.data(), c.n, c.log2N);
        EXPECT_EQ(d, c.expect) << c.n;
    }
}

TEST(FftRadix2, SizesComeFromIntegerArithmetic)
{
    struct Case {
        std::int64_t m;
        int floor, ceil;
    };
    // 0 has no logarithm and gives -1 for both. 1000 lies between 512 and 1024, hence 9 and 10.
    // The last value needs more than 32 bits and, one below a power of two, must still floor to
    // 39.
    for (const Case& c : {Case{0, -1, -1}, Case{1, 0, 0}, Case{2, 1, 1}, Case{3, 1, 2},
                          Case{1000, 9, 10}, Case{1023, 9, 10}, Case{1024, 10, 10},
                          Case{1025, 10, 11}, Case{2000, 10, 11}, Case{65535, 15, 16},
                          Case{65536, 16, 16}, Case{(std::int64_t(1) << 40) - 1, 39, 40}}) {
        EXPECT_EQ(FftLog2Floor(c.m), c.floor) << c.m;
        EXPECT_EQ(FftLog2Ceil(c.m), c.ceil) << c.m;
    }
}

TEST(FftRadix2, WindowFunctionsAtEightPoints)
{
    // These shortened constants are needed: they are off by about 1e-7 or more, so expectations
    // built with M_PI would miss the 1e-12 tolerance.
    const double P = 6.2831852, P2 = 12.5663704, P3 = 18.8495556;
    struct Case {
        int type;
        std::vector<double> expect;
    };
    std::vector<double> hann, hamming, blackman, bh;
    for (int i = 0; i < 8; ++i) {
        // The first three shapes divide by n - 1 = 7, so the last point completes the period and
        // matches the first.
        hann.push_back((1 - std::cos(i * P / 7)) * 0.5);
        hamming.push_back(0.54 - 0.46 * std::cos(i * P / 7));
        blackman.push_back(0.42 - 0.5 * std::cos(i * P / 7) + 0.08 * std::cos(i * P2 / 7));
        // This window samples at half steps and divides by n = 8, so its points are symmetric
        // about the middle without touching the ends of the period.
        const double x = i + 0.5;
        bh.push_back(0.35875 - 0.48829 * std::cos(x * P / 8) + 0.14128 * std::cos(x * P2 / 8) -
                     0.01168 * std::cos(x * P3 / 8));
    }
    const std::vector<double> ones(8, 1.0);
    // Types 0, 6 and -1 all expect ones, so an unknown type leaves the signal unweighted. Type 5
    // is a triangle that is zero at both ends.
    const std::vector<Case> cases = {
        {0, ones},
        {1, hann},
        {2, hamming},
        {3, blackman},
        {4, bh},
        {5, {0, 2.0 / 7, 4.0 / 7, 6.0 / 7, 6.0 / 7, 4.0 / 7, 2.0 / 7, 0}},
        {6, ones},
        {-1, ones},
    };
    for (const Case& c : cases) {
        // The fill of -9 exposes any element the function fails to write.
        std::vector<double> w(8, -9);
        MakeWindowFunction(c.type, 8, w.data());
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(w[i], c.expect[i], 1e-12) << "type " << c.type << " i " << i;
    }
    std::vector<double> w(8);
    MakeWindowFunction(1, 8, w.data());
    const double hannFigures[] = {0, 0.18825509, 0.61126045, 0.95048442};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(w[i], hannFigures[i], 1e-8) << i;
}

TEST(FftRadix2, RealMaskFilterEqualsTheComplexPath)
{
    const int n = 256;
    // Every bin is set with its partner, 7 with 249 for example, while 0 and 128 are their own
    // partners; the modulo keeps n - 0 inside the array. This symmetry makes the filtered signal
    // real, without which the real-input path could not match.
    std::vector<std::int16_t> mask(n, 0);
    for (int k : {0, 1, 2, 3, 7, 128})
        mask[k] = mask[(n - k) % n] = 1;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = 300 * std::sin(i * 0.2) + 40 * std::cos(i * 1.9) + i % 7;
    // x is kept aside because the complex path overwrites re, and the real filter needs the same
    // samples afterwards.
    std::vector<double> re = x, im(n, 0.0);
    FftScratch scratch;
    FftRadix2(scratch, re.data(), im.data(), 8, FFT_FORWARD);
    for (int k = 0; k < n; ++k) {
        re[k] *= mask[k];
        im[k] *= mask[k];
    }
    FftRadix2(scratch, re.data(), im.data(), 8, FFT_INVERSE);
    // The filter owns its input array, so the samples are copied in after construction and before
    // Run.
    FftRealMaskFilter filter(n, mask.data());
    std::copy(x.begin(), x.end(), filter.Input());
    const double* y = filter.Run();
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(y[i], re[i], 1e-9) << i;
}

// The analytic signal on the real-input plans: its real part is the input
// itself, bit for bit (the class keeps its input through Run), and its
// imaginary part that of the two complex transforms with the weighting
// between them, within their rounding, at every size; a second object gives
// the same bits.
TEST(FftRadix2, AnalyticSignalOnRealPlansAgreesWithTheTwoTransforms)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(-3000.0, 3000.0);
    // There is one scratch for each direction, reused over the sizes, so its tables change with
    // the size but not back and forth with the direction.
    FftScratch forward, inverse;
    for (int log2N = 1; log2N <= 12; ++log2N) {
        const int n = 1 << log2N;
        std::vector<double> x(static_cast<std::size_t>(n));
        for (auto& v : x) v = value(rng);
        std::vector<double> wantRe = x, wantIm(static_cast<std::size_t>(n), 0.0);
        FftRadix2(forward, wantRe.data(), wantIm.data(), log2N, FFT_FORWARD);
        for (int k = 0; k < n; ++k) {
            // Bins 0 and n / 2 stay, positive frequencies double and negative ones vanish: 1, 2,
            // 2, 2, 1, 0, 0, 0 for n = 8. For n = 2 both weights are 1, so the imaginary part is
            // zero.
            const double w = (k == 0 || k == n / 2) ? 1.0 : k < n / 2 ? 2.0 : 0.0;
            wantRe[std::size_t(k)] *= w;
            wantIm[std::size_t(k)] *= w;
        }
        FftRadix2(inverse, wantRe.data(), wantIm.data(), log2N, FFT_INVERSE);
        FftAnalyticSignal analytic(n);
        std::copy(x.begin(), x.end(), analytic.Input());
        const double* hilbert = analytic.Run();
        const std::vector<double> re(analytic.Input(), analytic.Input() + n), im(hilbert, hilbert + n);
        EXPECT_EQ(re, x) << n;
        for (int k = 0; k < n; ++k) {
            // The weights of k and n - k add up to 2, which leaves the real part unchanged. This
            // checks the reference itself before its imaginary part is relied on.
            ASSERT_NEAR(wantRe[std::size_t(k)], x[std::size_t(k)], 1e-9) << n << " " << k;
            ASSERT_NEAR(im[std::size_t(k)], wantIm[std::size_t(k)], 1e-9) << n << " " << k;
        }
        FftAnalyticSignal other(n);
        std::copy(x.begin(), x.end(), other.Input());
        const double* h = other.Run();
        EXPECT_EQ(std::vector<double>(other.Input(), other.Input() + n), x) << n;
        // Exact equality is asked for here, not a tolerance, since the same input through a second
        // object has to repeat every bit.
        EXPECT_EQ(std::vector<double>(h, h + n), im) << n;
    }
}
