// The smoothed derivative's forms (the plain one and, where the processor
// has AVX-512, the eight-lane one with its division by 5 made by a product
// and a fused correction) give the bits of the plain formulas: over waves of
// every length around the lane width, both signs, zeros of both signs, NaN
// and infinite values, values whose sums leave the fused form's range (tiny
// and huge), and many random values of every size.
#include "kernels/EveryCpuLevel.h"
#include "kernels/SmoothedDerivative.h"

#include "kernels/ChainExtremes.h"
#include "kernels/CpuFeatures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace smoothedderivativetest {

namespace {

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct Result {
    std::vector<double> s, S;
    double least = 0;
};

// The formulas as they read, one value at a time.
Result Reference(const std::vector<double>& w, double sign, double start)
{
    const int T = int(w.size());
    Result r;
    r.s.resize(std::size_t(T));
    r.S.resize(std::size_t(T));
    std::vector<double> D(static_cast<std::size_t>(T));
    for (int t = 0; t < T; ++t)
        r.s[std::size_t(t)] = sign * w[std::size_t(t)];
    for (int t = 1; t <= T - 2; ++t)
        D[std::size_t(t)] = (r.s[std::size_t(t + 1)] - r.s[std::size_t(t - 1)]) * 0.5;
    D[0] = D[1];
    D[std::size_t(T - 1)] = D[std::size_t(T - 2)];
    for (int t = 2; t <= T - 3; ++t) {
        const std::size_t i = std::size_t(t);
        r.S[i] = (D[i - 1] + D[i - 2] + D[i] + D[i + 1] + D[i + 2]) / 5;
    }
    r.least = chainextremes::SerialMin(r.S.data() + 2, T - 4, start);
    r.S[std::size_t(T - 2)] = r.S[std::size_t(T - 1)] = r.S[std::size_t(T - 3)];
    r.S[0] = r.S[1] = r.S[2];
    return r;
}

using Kernel = double (*)(const double*, double, int, double*, double*, double*, double);

struct Form {
    const char* name;
    Kernel run;
};

std::vector<Form> Forms()
{
    std::vector<Form> forms{{"plain", smoothedderivative::ComputePlain}, {"chosen", smoothedderivative::Compute}};
    if (kernels::HasAvx512())
        forms.push_back({"eight lanes", smoothedderivative::ComputeWide});
    return forms;
}

// Every value of s and S and the smallest inner value, bit for bit.
void ExpectSameBits(const std::vector<double>& w, double sign, double start)
{
    const Result want = Reference(w, sign, start);
    const int T = int(w.size());
    for (const Form& form : Forms()) {
        SCOPED_TRACE(testing::Message() << form.name << ", T " << T << ", sign " << sign);
        std::vector<double> s(std::size_t(T), -7.0), D(std::size_t(T), -7.0), S(std::size_t(T), -7.0);
        const double least = form.run(w.data(), sign, T, s.data(), D.data(), S.data(), start);
        ASSERT_EQ(Bits(least), Bits(want.least));
        for (int t = 0; t < T; ++t) {
            ASSERT_EQ(Bits(s[std::size_t(t)]), Bits(want.s[std::size_t(t)])) << "s at " << t;
            ASSERT_EQ(Bits(S[std::size_t(t)]), Bits(want.S[std::size_t(t)])) << "S at " << t;
        }
    }
}

// Each test below runs at every processor level the processor has.
class SmoothedDerivativeForms : public EveryCpuLevel {};
QV_EVERY_CPU_LEVEL(SmoothedDerivativeForms);

TEST_P(SmoothedDerivativeForms, FormsGiveThePlainFormulasBits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double big = 2147483647.0;
    // Patterns repeated to each length: flat, zeros of both signs, a ramp,
    // a beat, NaN and infinite values, subnormal and near-subnormal values,
    // the largest values (their differences overflow), odd thirds.
    const std::vector<std::vector<double>> patterns = {
        {100.0},
        {0.0},
        {-0.0, 0.0},
        {0.0, 0.0, -0.0, -0.0, 0.0},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
        {100, 100, 400, 700, 690, 650, 300, 120, 100, 101, 99},
        {5, nan, 7, 8, -3, 2},
        {1, inf, 2, -inf, 3, 3, 4},
        {tiny, -tiny, 3 * tiny, 0.0, 7 * tiny, -0.0},
        {0x1p-1000, 0x1.8p-1001, -0x1p-1002, 0x1p-990, 0.0},
        {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 0x1p1000, 0x1.fp1001, 1.0},
        {1.0 / 3, 2.0 / 3, -1.0 / 3, 5.0 / 7, 1e-9, 1e9},
    };
    for (const std::vector<double>& pattern : patterns)
        for (int T = 5; T <= 45; ++T) {
            std::vector<double> w(static_cast<std::size_t>(T));
            for (int t = 0; t < T; ++t)
                w[std::size_t(t)] = pattern[std::size_t(t) % pattern.size()];
            for (const double sign : {1.0, -1.0})
                for (const double start : {big, 0.0})
                    ExpectSameBits(w, sign, start);
        }
}

TEST_P(SmoothedDerivativeForms, RandomValuesOfEverySizeGiveThePlainFormulasBits)
{
    // Random bit patterns (every exponent, NaN and infinite values among
    // them), random values of measured size, and whole numbers as averaged
    // frames give them: about 300,000 quotients of each kind.
    std::mt19937_64 random(20261215);
    const int T = 2048;
    std::vector<double> w(static_cast<std::size_t>(T));
    for (int wave = 0; wave < 150; ++wave) {
        for (int t = 0; t < T; ++t) {
            const std::uint64_t bits = random();
            double& v = w[std::size_t(t)];
            switch (wave % 3) {
            case 0:
                v = std::bit_cast<double>(bits);
                break;
            case 1:
                v = std::ldexp(double(bits >> 11) / 0x1p53 - 0.5, int(bits % 64) - 32);
                break;
            default:
                v = double(std::int64_t(bits % 65536) - 32768) / double(1 + bits % 9);
            }
        }
        ExpectSameBits(w, wave % 2 ? -1.0 : 1.0, 2147483647.0);
    }
}

}  // namespace

}  // namespace smoothedderivativetest
