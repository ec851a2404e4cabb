// The FFT window's computation: band masks, dominant frequencies, spectra of
// canvas and analog waves, the band filter, the CSV files and the analog
// write-back.
#include "analysis/frequency/FftSpectra.h"

#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace fftspectratest {

namespace {

std::vector<int> Selected(const std::vector<std::int16_t>& mask)
{
    std::vector<int> out;
    for (std::size_t k = 0; k < mask.size(); ++k)
        if (mask[k])
            out.push_back(int(k));
    return out;
}

// The sign of a printed zero depends on rounding inside the transform.
std::string NoNegativeZero(std::string s)
{
    for (std::size_t p; (p = s.find("-0.00")) != std::string::npos;)
        s.replace(p, 5, "0.00");
    return s;
}

std::vector<double> Sine(int frames, double cyclesPerFrame, double amp, double phase = 0)
{
    std::vector<double> v(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[i] = amp * std::sin(2 * M_PI * cyclesPerFrame * i + phase);
    return v;
}

}  // namespace

TEST(FftBandMask, BinsSelectedByBands)
{
    // N = 16, T = 1 ms: bin k is 62.5 k Hz; half rate 500 Hz at bin 8.
    struct Case {
        const char* what;
        std::vector<FftBand> bands;
        bool notch;
        double t;
        std::vector<int> selected;  // bins whose mask is 1
    };
    const std::vector<Case> cases = {
        {"edges inclusive", {{62.5f, 125.0f}}, false, 1.0, {1, 2, 14, 15}},
        {"edges between bins", {{70.0f, 120.0f}}, false, 1.0, {}},
        {"0-0 keeps bin 0", {{0.0f, 0.0f}}, false, 1.0, {0}},
        {"half rate included", {{400.0f, 500.0f}}, false, 1.0, {7, 8, 9}},
        {"notch", {{62.5f, 62.5f}}, true, 1.0, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"notch everything", {{0.0f, 500.0f}}, true, 1.0, {}},
        {"two bands overlap", {{0.0f, 62.5f}, {62.5f, 125.0f}}, false, 1.0, {0, 1, 2, 14, 15}},
        // T = 0.6 ms: the suggested upper edge "%.1f" of 833.33.. Hz is 833.3,
        // which leaves out bin N/2.
        {"rounded half rate", {{0.0f, 833.3f}}, false, 0.6,
         {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> mask(16, 7);
        BuildBandMask(16, c.t, c.bands, c.notch, mask.data());
        EXPECT_EQ(Selected(mask), c.selected) << c.what;
        for (int k = 1; k < 16; ++k)
            EXPECT_EQ(mask[k], mask[16 - k]) << c.what << " symmetric at " << k;
    }
    EXPECT_EQ(text::FormatC("%.1f", 1000 / 0.6f * 0.5), "833.3");
}

TEST(FftBandMask, DominantBinIsTheFirstOfEqualMaxima)
{
    struct Case {
        std::vector<double> re, im;
        int bin;
    };
    const std::vector<Case> cases = {
        {{9, 1, 3, 3, 0, 3, 3, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, 2},  // bins 2 and 3 tie
        {{0, 0, 0, 3, 4, 0, 0, 0}, {0, 0, 4, 0, 0, 0, 0, 0}, 2},  // 16 vs 9, 16
        {{0, 0, 0, 0, 5, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 4},  // N/2 is a candidate
        {{100, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},  // bin 0 never wins
    };
    for (const Case& c : cases) {
        double power = -1;
        EXPECT_EQ(DominantBin(c.re.data(), c.im.data(), 8, &power), c.bin);
        if (c.bin == 0) {
            EXPECT_EQ(power, 0);
        }
    }
}

TEST(FftSpectra, SizeOfTheBufferSet)
{
    struct Case {
        std::int64_t samples;
        int n;
    };
    // 1000 frames: 512 (the rest unused); 1024: 1024; analog 20 x 100: 1024.
    for (const Case& c : {Case{1000, 512}, Case{1024, 1024}, Case{20 * 100, 1024}, Case{2, 2},
                          Case{1, 0}, Case{0, 0}})
        EXPECT_EQ(FftSpectra::SizeForSamples(c.samples), c.n) << c.samples;
    FftSpectra s;
    s.Allocate(1, 2, 1.0);
    EXPECT_FALSE(s.Allocated());
    s.Allocate(1000, 2, 1.0);
    EXPECT_TRUE(s.Allocated());
    EXPECT_EQ(s.N(), 512);
    EXPECT_EQ(s.Log2N(), 9);
    EXPECT_FALSE(s.HasFilter());
    EXPECT_EQ(s.Mask(), std::vector<std::int16_t>(512, 0));
}

TEST(FftSpectra, DominantFrequencyOfSinesAndNegation)
{
    // T = 2 ms, 256 frames: bin k is k x 1000 / 512 Hz.
    FftSpectra s;
    s.Allocate(256, 3, 2.0);
    const auto a = Sine(256, 10.0 / 256, 500);
    auto neg = a;
    for (double& v : neg)
        v = -v;
    s.ComputeCanvasWave(0, a, 256, 0);
    s.ComputeCanvasWave(1, neg, 256, 0);
    s.ComputeCanvasWave(2, Sine(256, 37.0 / 256, 20, 0.3), 256, 0);
    EXPECT_DOUBLE_EQ(s.DominantHz(0), 10 * 1000.0 / 2.0 / 256);
    EXPECT_DOUBLE_EQ(s.DominantHz(1), s.DominantHz(0));
    EXPECT_DOUBLE_EQ(s.DominantHz(2), 37 * 1000.0 / 2.0 / 256);
    for (int k = 0; k < 256; ++k) {
        EXPECT_DOUBLE_EQ(s.Re(1)[k], -s.Re(0)[k]);
        EXPECT_DOUBLE_EQ(s.Im(1)[k], -s.Im(0)[k]);
    }
    // The peak amplitude is the last wave's: 20 x sqrt(256) / 2.
    EXPECT_NEAR(s.PeakAmplitude(), 20 * 16 / 2.0, 1e-9);
    // A flat zero wave: dominant frequency 0.
    s.ComputeCanvasWave(2, std::vector<double>(256, 0.0), 256, 0);
    EXPECT_EQ(s.DominantHz(2), 0);
}

TEST(FftSpectra, CanvasInputIsNegatedWindowedAndPaddedAnalogIsNot)
{
    FftSpectra s;
    s.Allocate(8, 2, 1.0);
    s.SetWindowType(FFT_WINDOW_TRIANGULAR);
    // Frames 0..9, range from frame 5: frames 5..9 then zeros.
    std::vector<double> values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    s.ComputeCanvasWave(0, values, 10, 5);
    // Analog: 2 channels, 2 samples per frame, 5 frames; channel 1 from frame 1.
    std::vector<std::int16_t> analog(2 * 5 * 2);
    for (std::size_t i = 0; i < analog.size(); ++i)
        analog[i] = std::int16_t(i);
    s.ComputeAnalogWave(1, analog.data(), analog.size(), 1, 5, 2, 1);
    std::vector<double> c(8), a(8);
    const auto& w = s.Window();
    for (int k = 0; k < 8; ++k) {
        c[k] = 5 + k < 10 ? -(5.0 + k) * w[k] : 0.0;
        a[k] = k / 2 + 1 < 5 ? (12.0 + k) * w[k] : 0.0;
    }
    for (auto [wave, input] : {std::pair{0, c}, std::pair{1, a}}) {
        std::vector<double> re = input, im(8, 0.0);
        FftScratch scratch;
        FftRadix2(scratch, re.data(), im.data(), 3, FFT_FORWARD);
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(s.Re(wave)[k], re[k], 1e-12) << wave << " " << k;
            EXPECT_NEAR(s.Im(wave)[k], im[k], 1e-12) << wave << " " << k;
        }
    }
}

TEST(FftSpectra, BandFilterKeepsTheSelectedBins)
{
    FftSpectra s;
    s.Allocate(64, 1, 1.0);
    auto v = Sine(64, 4.0 / 64, 100);
    const auto fast = Sine(64, 20.0 / 64, 30);
    for (int i = 0; i < 64; ++i)
        v[i] += fast[i] + 7;
    s.ComputeCanvasWave(0, v, 64, 0);
    // Everything up to the half rate: the negated input comes back.
    s.ApplyBands({{0.0f, 500.0f}}, false);
    EXPECT_TRUE(s.HasFilter());
    EXPECT_TRUE(s.FilteredResult());
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(s.FilteredRe(0)[i], -v[i], 1e-9);
    // 0-0 Hz: the mean of the input, constant.
    s.ApplyBands({{0.0f, 0.0f}}, false);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(s.FilteredRe(0)[i], -7, 1e-9);
    // A notch over the fast component leaves the slow one and the mean.
    s.ApplyBands({{300.0f, 320.0f}}, true);
    const auto slow = Sine(64, 4.0 / 64, 100);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(s.FilteredRe(0)[i], -(slow[i] + 7), 1e-9);
    // "Update" makes a new buffer set: no filter values, curves still shown.
    s.Allocate(64, 1, 1.0);
    EXPECT_FALSE(s.HasFilter());
    EXPECT_TRUE(s.FilteredResult());
}

TEST(FftSpectra, CsvFilesOfTwoWaves)
{
    // N = 4, T = 0.5 ms: df = 500 Hz.
    FftSpectra s;
    s.Allocate(4, 2, 0.5);
    s.ComputeCanvasWave(0, {1, 0, -1, 0}, 4, 0);
    s.ComputeCanvasWave(1, {0, 0, 0, 0}, 4, 0);
    const std::vector<FftWaveLabel> labels{{0, 3, 4, 0}, {0, 10, 2, 0}};
    const auto csv = s.SpectrumCsvLines(labels, false);
    const std::vector<std::string> expect = {
        " ,,Wave[3][4],,,,,Wave[10][2],,,,,",
        "index,Freq,Real part,Imaginary part,Amplitude, Phase,,Real part,Imaginary "
        "part,Amplitude, Phase,,",
        "0,0.00,-0.00, 0.00, 0.00, 0.00,,0.00, 0.00, 0.00, 0.00,,",
        "1,500.00,-1.00, 0.00, 1.00, -0.00,,0.00, 0.00, 0.00, 0.00,,",
        "2,1000.00,-0.00, 0.00, 0.00, 0.00,,0.00, 0.00, 0.00, 0.00,,",
    };
    ASSERT_EQ(csv.size(), expect.size());
    for (std::size_t i = 0; i < csv.size(); ++i)
        EXPECT_EQ(NoNegativeZero(csv[i]), NoNegativeZero(expect[i])) << i;
    s.ApplyBands({{0.0f, 500.0f}, {900.5f, 1000.0f}}, false);
    const auto icsv = s.FilteredCsvLines(labels, false);
    ASSERT_EQ(icsv.size(), 2u + 1u + 4u);
    EXPECT_EQ(icsv[0], "Band Pass Filer 0.00-500.00 Hz");
    EXPECT_EQ(icsv[1], "Band Pass Filer 900.50-1000.00 Hz");
    EXPECT_EQ(icsv[2], "Time(ms),Wave[3][4],Wave[10][2],");
    EXPECT_EQ(NoNegativeZero(icsv[3]), "0.00,-1.00,0.00,");
    EXPECT_EQ(NoNegativeZero(icsv[4]), "0.50,0.00,0.00,");
    s.ApplyBands({{0.0f, 0.0f}}, true);
    EXPECT_EQ(s.FilteredCsvLines(labels, false)[0], "Band Notch Filter 0.00-0.00 Hz");
    const auto analog = s.SpectrumCsvLines({{0, 0, 0, 1}, {0, 0, 0, 3}}, true);
    EXPECT_EQ(analog[0], " ,,AnaCH[1],AnaCH[3],");
    EXPECT_EQ(s.FilteredCsvLines({{0, 0, 0, 1}, {0, 0, 0, 3}}, true)[1], "Time(ms),AnaCH[1],AnaCH[3],");
}

TEST(FftSpectra, PhaseOfAZeroBinIsZero)
{
    EXPECT_EQ(FftBinPhase(0, 0), 0);
    EXPECT_DOUBLE_EQ(FftBinPhase(0, 2), M_PI / 2);
    EXPECT_DOUBLE_EQ(FftBinPhase(1, -1), -M_PI / 4);
    EXPECT_DOUBLE_EQ(FftBinPhase(-1, -1), M_PI / 4);  // atan of the ratio, not atan2
}

TEST(FftSpectra, AnalogWriteBackTruncatesAndSaturates)
{
    // 1 channel, 2 samples per frame, 3 frames (6 samples); range from frame 1: N = 4.
    FftSpectra s;
    s.Allocate(4, 1, 1.0);
    std::vector<std::int16_t> analog{5, 6, 100, -100, 30000, 30000};
    s.ComputeAnalogWave(0, analog.data(), analog.size(), 0, 3, 2, 1);
    s.ApplyBands({{0.0f, 500.0f}}, false);  // all bins: the input comes back
    // Scale the filtered values beyond int16 and to fractions through a second input.
    FftSpectra big;
    big.Allocate(4, 1, 1.0);
    const std::vector<double> values{40000.7, -40000.2, -2.9, 2.9};
    std::vector<double> neg;
    for (double v : values)
        neg.push_back(-v);
    big.ComputeCanvasWave(0, neg, 4, 0);
    big.ApplyBands({{0.0f, 500.0f}}, false);
    std::vector<std::int16_t> out{5, 6, 0, 0, 0, 0, 0, 0};
    big.WriteBackAnalog(out.data(), out.size(), {0}, 4, 2, 1);
    // Samples from frame 1 (index 2) on, 4 of them: k / 2 + 1 < 4.
    EXPECT_EQ(out, (std::vector<std::int16_t>{5, 6, 32767, -32768, -2, 2, 0, 0}));
    // Frames beyond the count are not written.
    std::vector<std::int16_t> shortOut{0, 0, 0, 0, 0, 0};
    big.WriteBackAnalog(shortOut.data(), shortOut.size(), {0}, 3, 2, 2);
    EXPECT_EQ(shortOut, (std::vector<std::int16_t>{0, 0, 0, 0, 32767, -32768}));
}

TEST(FftSpectra, ConfirmationUnlessAWholePowerOfTwoRange)
{
    struct Case {
        int frames, n, start, end;
        bool ask;
    };
    for (const Case& c : {Case{1024, 1024, 0, 1023, false}, Case{1024, 1024, 0, 500, false},
                          Case{1024, 1024, 10, 1023, false}, Case{1024, 512, 10, 600, true},
                          Case{1000, 512, 0, 999, true}})
        EXPECT_EQ(FftFilterNeedsConfirmation(c.frames, c.n, c.start, c.end), c.ask)
            << c.frames << " " << c.start << "-" << c.end;
}

}  // namespace fftspectratest
