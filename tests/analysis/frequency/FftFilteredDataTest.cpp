// Filtered copies of a measurement (FFT band filter and pulse-noise removal),
// the pulse-noise peak detection and preview, and the autocorrelation.
#include "analysis/frequency/Autocorrelation.h"
#include "analysis/frequency/FftBandMask.h"
#include "analysis/frequency/FftFilteredData.h"
#include "analysis/frequency/PulseNoise.h"

#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The process id separates test processes running side by side and the counter separates calls
// within one process, so two mapping names do not collide.
std::string UniqueName(const std::string& what)
{
    static int counter = 0;
    return "qvtest_fft_" + std::to_string(::getpid()) + "_" + what + "_" +
           std::to_string(++counter);
}

// A measurement of w x h pixels, ROI inset by one pixel, n frames of a slow
// and a fast sine per pixel, two analog channels of 2 samples per frame.
std::unique_ptr<CRmData> MakeSource(int w, int h, int n, const std::string& display = "rec")
{
    auto d = std::make_unique<CRmData>("/data/" + display + ".gsd");
    d->m_extension = ".gsd";
    d->m_geometry.width = std::int16_t(w);
    d->m_geometry.height = std::int16_t(h);
    // The one-pixel inset leaves a ring of pixels outside the region, which is how the tests tell
    // filtered pixels from untouched ones. A 7 x 6 source gives a 5 x 4 region at x 1..5 and y
    // 1..4.
    d->m_geometry.roiX = 1;
    d->m_geometry.roiY = 1;
    d->m_geometry.roiWidth = std::int16_t(w - 2);
    d->m_geometry.roiHeight = std::int16_t(h - 2);
    d->m_geometry.frameCount = std::uint16_t(n);
    d->m_geometry.samplingTime = 1.0f;
    d->m_info.displayName = display;
    d->m_info.mappingName = UniqueName("src");
    d->m_analogLayout.channelCount = 2;
    d->m_analogLayout.samplesPerFrame = 2;
    // This has to come before the loops below, which write through m_frames and m_background. It
    // is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(d->AllocateFrames(w, h, n), 1);
    // Frames lie one after the other, rows within a frame. At 1 ms per frame the cosine sits in
    // bin 20 of 64, 312.5 Hz, well above the 100 Hz band edge used below, while the sine has x + 1
    // cycles per 64 frames, so low columns pass that band.
    for (int k = 0; k < n; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d->m_frames[(std::size_t(k) * h + y) * w + x] = std::int16_t(
                    1000 * std::sin(2 * M_PI * k * (x + 1) / 64.0) +
                    300 * std::cos(2 * M_PI * k * 20 / 64.0 + y) + 10 * x - 5 * y);
    for (int i = 0; i < w * h; ++i)
        d->m_background[i] = std::int16_t(i);
    // Two channels of n frames with 2 samples each.
    d->m_analogData.resize(std::size_t(2) * n * 2);
    for (std::size_t i = 0; i < d->m_analogData.size(); ++i)
        d->m_analogData[i] = std::int16_t(i % 100);
    return d;
}

// real(IFFT(mask x FFT(x))) through the complex transform.
std::vector<double> ReferenceFilter(std::vector<double> re, const std::vector<std::int16_t>& mask)
{
    // The length must be a power of two, because the floored logarithm is used as the transform
    // size. Each direction scales by 1 / sqrt(n), so a mask of ones gives the input back. The mask
    // has to be symmetric in k and n - k; otherwise the dropped imaginary part would hold signal
    // and not just rounding.
    const int n = int(re.size());
    std::vector<double> im(re.size(), 0.0);
    FftScratch s;
    FftRadix2(s, re.data(), im.data(), FftLog2Floor(n), FFT_FORWARD);
    for (int k = 0; k < n; ++k) {
        re[k] *= mask[k];
        im[k] *= mask[k];
    }
    FftRadix2(s, re.data(), im.data(), FftLog2Floor(n), FFT_INVERSE);
    return re;
}

// The old limit is read in the initializer, before the body sets the new one, and the destructor
// restores it even when an ASSERT leaves the test early. Without that, later tests would inherit
// the limit.
struct ScopedMaxMem {
    explicit ScopedMaxMem(int mb) : old(GetMaxMemSizeMb()) { SetMaxMemSizeMb(mb); }
    ~ScopedMaxMem() { SetMaxMemSizeMb(old); }
    int old;
};

}  // namespace

TEST(FftFilteredData, PixelsFollowTheMaskInParallelAsInSerial)
{
    // The region has 35 x 7 = 245 pixels, which do not divide evenly by four. There are more
    // frames (80) than transform points (64), so frames 64 to 79 have to stay unwritten.
    const int w = 37, h = 9, frames = 80, n = 64;
    auto src = MakeSource(w, h, frames);
    std::vector<std::int16_t> mask(n);
    BuildBandMask(n, 1.0, {{0.0f, 100.0f}}, false, mask.data());
    std::vector<double> window(n);
    MakeWindowFunction(FFT_WINDOW_HANNING, n, window.data());
    const FftPixelRect rect{1, 1, w - 2, h - 2};
    const std::size_t total = std::size_t(w) * h * frames;
    // Both outputs start at -7, so a pixel or frame that the filter must leave alone can be
    // recognised afterwards.
    std::vector<std::int16_t> serial(total, -7), parallel(total, -7);
    FilterPixelsByMask(src->m_frames, serial.data(), w, h, rect, n, n, n, window.data(),
                       mask.data(), 1);
    FilterPixelsByMask(src->m_frames, parallel.data(), w, h, rect, n, n, n, window.data(),
                       mask.data(), 4);
    EXPECT_EQ(serial, parallel);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 1 && x < w - 1 && y >= 1 && y < h - 1;
            std::vector<double> in(n);
            // The window is applied to the samples before the transform, so the reference needs
            // the same product as its input.
            for (int j = 0; j < n; ++j)
                in[j] = src->m_frames[(std::size_t(j) * h + y) * w + x] * window[j];
            const auto ref = ReferenceFilter(in, mask);
            for (int j = 0; j < frames; ++j) {
                // A tolerance of 1 is needed because truncation turns a tiny rounding difference
                // into a whole step: 4.9999999 becomes 4 where 5.0000001 becomes 5.
                const std::int16_t got = serial[(std::size_t(j) * h + y) * w + x];
                if (!inside || j >= n)
                    ASSERT_EQ(got, -7) << "untouched " << x << "," << y << " frame " << j;
                else
                    ASSERT_LE(std::abs(got - std::trunc(ref[j])), 1) << x << "," << y << " " << j;
            }
        }
}

TEST(FftFilteredData, PaddedInputAndSaturatedOutput)
{
    // One pixel, 5 frames padded to 8; everything passes, so the frames come
    // back, held within int16 when the window scales them beyond it.
    const std::vector<std::int16_t> src{30000, -30000, 7, -7, 100};
    std::vector<std::int16_t> mask(8, 1), dst(5, 0);
    const std::vector<double> window{2, 2, 1.5, 1.5, 1, 1, 1, 1};
    FilterPixelsByMask(src.data(), dst.data(), 1, 1, {0, 0, 1, 1}, 8, 5, 5, window.data(),
                       mask.data());
    // The first two samples become 60000 and -60000 and are held at the int16 limits. The next two
    // become 10.5 and -10.5 and are cut toward zero to 10 and -10, where a floor would give -11
    // for the second.
    EXPECT_EQ(dst, (std::vector<std::int16_t>{32767, -32768, 10, -10, 100}));
    struct Case {
        double y;
        std::int16_t v;
    };
    // The limit has to act while the value is still a double, since converting 1e300 to an integer
    // type is undefined. 32767.9 and -32768.9 come out at the limits by truncation as well.
    for (const Case& c : {Case{2.9, 2}, Case{-2.9, -2}, Case{32767.9, 32767}, Case{32768.0, 32767},
                          Case{-32768.9, -32768}, Case{-1e9, -32768}, Case{1e300, 32767}})
        EXPECT_EQ(TruncToInt16Saturated(c.y), c.v) << c.y;
}

TEST(FftFilteredData, NewMeasurementCopiesAndNames)
{
    auto src = MakeSource(6, 5, 8, "heart");
    src->m_info.startFrame = 2;
    struct Case {
        int count;
        const char* name;
    };
    for (const Case& c : {Case{0, "heart_FFT_Filter"}, Case{1, "heart_FFT_Filter(1)"},
                          Case{2, "heart_FFT_Filter(2)"}}) {
        const std::string mapping = UniqueName("new");
        auto d = CreateFftFilterData(*src, c.count, mapping);
        // This is fatal because the checks below dereference d.
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->m_info.displayName, c.name);
        EXPECT_EQ(d->m_info.title, c.name);
        EXPECT_EQ(d->m_info.mappingName, mapping);
        // The path leaves out "(n)": its file title counts the copies.
        EXPECT_EQ(d->GetPath(), "heart_FFT_Filter.gsd");
        EXPECT_EQ(d->m_state, DATA_STATE_DERIVED);
        EXPECT_EQ(d->m_dualMode, 0);
        EXPECT_EQ(d->m_sourcePath, "/data/heart.gsd");
        EXPECT_EQ(d->m_geometry, src->m_geometry);
        EXPECT_EQ(d->m_info.startFrame, 2);
        EXPECT_EQ(d->m_analogLayout, src->m_analogLayout);
        EXPECT_EQ(d->m_analogData, src->m_analogData);
        // The whole frames are compared, border included, 6 x 5 x 8 = 240 values.
        // PulseNoiseFilter::CreateData differs here: its pixels outside the region stay 0.
        EXPECT_TRUE(std::equal(d->m_frames, d->m_frames + 6 * 5 * 8, src->m_frames));
        EXPECT_TRUE(std::equal(d->m_background, d->m_background + 6 * 5, src->m_background));
    }
    EXPECT_EQ(FftFilterDataName("a", 0), "a_FFT_Filter");
}

TEST(FftFilteredData, FrameStoreFailureIsReportedAndNothingKept)
{
    auto src = MakeSource(64, 64, 40);
    // The limit is lowered after the source exists, because the source needs frame memory of its
    // own. From here on a new frame store cannot be made.
    ScopedMaxMem mem(0);
    msg::ScopedMessageCapture cap;
    const std::string mapping = UniqueName("fail");
    EXPECT_EQ(CreateFftFilterData(*src, 0, mapping), nullptr);
    const auto m = cap.Messages();
    // The size is checked fatally before the two messages are indexed. The frame store reports
    // first, then the filter adds its own message.
    ASSERT_EQ(m.size(), 2u);
    // A result of 0 from rfind with position 0 means "starts with", so the text after this prefix
    // is left open.
    EXPECT_EQ(m[0].rfind("Error[RM 0280]: Memory Size Error!", 0), 0u);
    EXPECT_EQ(m[1], "Error[DLG(FFT) 0711]: Create FFT-Filter Data Memory Error!");
}

TEST(PulseNoise, PeaksIntervalAndSuggestedCutOff)
{
    struct Case {
        const char* what;
        std::vector<int> peakFrames;
        bool invertOn;
        float multiplier;
        std::vector<std::uint16_t> peaks;
        const char* text;  // null: no interval
        const char* cutoff;
    };
    // Gaps of 100 and 101 frames are shown as 100, which gives 1000 / 100 = 10.00 Hz. For the
    // single gap of 201 frames, 1000 / 201 = 4.975 is rounded to 4.98 in the text but cut to 4 for
    // the cut-off. One peak alone gives no interval. Frames 0 and 399 lack a neighbour on one
    // side.
    const std::vector<Case> cases = {
        {"three peaks", {100, 200, 301}, true, 1.5f, {100, 200, 301}, "100 frm\n100 msec\n10.00 Hz",
         "10"},
        {"two peaks", {100, 301}, true, 1.5f, {100, 301}, "201 frm\n201 msec\n4.98 Hz", "4"},
        {"first and last frames never", {0, 150, 399}, true, 1.5f, {150}, nullptr, ""},
        {"threshold above every frame", {100, 200, 301}, true, 1000.0f, {}, nullptr, ""},
        // With the invert switch off the values are negated: the spikes become
        // dips, and the baseline frame before each dip is a peak.
        {"negated", {100, 200, 301}, false, 1.5f, {99, 199, 300}, "100 frm\n100 msec\n10.00 Hz",
         "10"},
    };
    for (const Case& c : cases) {
        // 1 channel, 4 samples per frame, 400 frames: baseline 10, spikes 500.
        const int frames = 400, s = 4;
        // With three spikes the frame means average (397 x 10 + 3 x 500) / 400 = 13.675. 1.5 times
        // that is about 20.5, between baseline and spikes, while 1000 times it lies above every
        // frame.
        std::vector<std::int16_t> analog(std::size_t(frames) * s, 10);
        for (int p : c.peakFrames)
            for (int j = 0; j < s; ++j)
                analog[std::size_t(p) * s + j] = 500;
        // The negated case fixes how ties count: frame 99 equals frame 98 and exceeds frame 100,
        // so it is a peak, while frame 101 exceeds frame 100 but only equals frame 102, so it is
        // not.
        const EcgPeaks r = DetectEcgPeaks(analog, 0, frames, s, c.invertOn, c.multiplier, 1.0f);
        EXPECT_EQ(r.peaks, c.peaks) << c.what;
        EXPECT_EQ(r.hasInterval, c.text != nullptr) << c.what;
        if (c.text) {
            EXPECT_EQ(r.intervalText, c.text) << c.what;
            EXPECT_EQ(r.cutoffText, c.cutoff) << c.what;
        }
    }
    // Values are the truncated frame means of the chosen channel (second one here).
    const EcgPeaks v = DetectEcgPeaks({1, 2, 3, 4, 9, 8, 7, -7}, 1, 2, 2, true, 1.5f, 1.0f);
    // Channels are stored one after the other: the second starts at index 1 x 2 frames x 2 samples
    // = 4, so its samples are 9, 8, 7 and -7. The mean 8.5 is cut to 8.
    EXPECT_EQ(v.values, (std::vector<std::int32_t>{8, 0}));  // (9+8)/2, (7-7)/2
    // The mean is taken over the truncated values, (8 + 0) / 2 = 4, and not over the exact ones,
    // which would give 4.25.
    EXPECT_DOUBLE_EQ(v.mean, 4.0);
    const EcgPeaks neg = DetectEcgPeaks({1, 2, 3, 4, 9, 8, 7, -6}, 1, 2, 2, false, 1.5f, 1.0f);
    EXPECT_EQ(neg.values, (std::vector<std::int32_t>{-8, 0}));  // trunc(-17 / 2), trunc(-1 / 2)
}

TEST(PulseNoise, ThresholdClick)
{
    // r x (y - 450) x (-41) / (g x mean), g = gain / -10 (negated with invert on).
    EXPECT_FLOAT_EQ(*ThresholdFromClick(2, 400, 100, false, 20.0), float(2 * -50 * -41 / (-10.0 * 20)));
    // 2 x -50 x -41 = 4100, and 4100 / 200 = 20.5 here; with the switch off the same click gives
    // -20.5.
    EXPECT_FLOAT_EQ(*ThresholdFromClick(2, 400, 100, true, 20.0), float(2 * -50 * -41 / (10.0 * 20)));
    // The mean is a divisor, so a mean of 0 yields no threshold instead of an infinite one.
    EXPECT_FALSE(ThresholdFromClick(2, 400, 100, true, 0.0).has_value());
}

TEST(PulseNoise, PreviewLowPassAndSizes)
{
    // The size is the next power of two at or above the frame count, with 2 as the smallest: one
    // frame still gives 2.
    EXPECT_EQ(PulseNoiseFilter(1000).N(), 1024);
    EXPECT_EQ(PulseNoiseFilter(1024).N(), 1024);
    EXPECT_EQ(PulseNoiseFilter(1025).N(), 2048);
    EXPECT_EQ(PulseNoiseFilter(1).N(), 2);

    // 100 frames from start 10 of 110: frames 10..109 then 28 zeros, negated.
    const int frames = 110;
    std::vector<double> values(frames);
    for (int i = 0; i < frames; ++i)
        values[i] = 50 + 40 * std::sin(i * 0.7) + i;
    PulseNoiseFilter f(frames);
    ASSERT_EQ(f.N(), 128);
    EXPECT_FALSE(f.HasPreview());
    // A cut-off of 0 Hz lets just bin 0 through, so every output sample is the mean of the
    // negated, padded input.
    f.RunPreview(values, 10, 0.0f, 1.0);
    ASSERT_TRUE(f.HasPreview());
    double mean = 0;
    for (int i = 10; i < frames; ++i)
        mean -= values[i];
    // The divisor is the padded length 128, not the 100 frames summed, because the zeros count in
    // the mean.
    mean /= 128;
    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR(f.Preview()[i], mean, 1e-9) << i;
    // 100 Hz at T = 1 ms and N = 128: bins 0..12 and their partners.
    f.RunPreview(values, 0, 100.0f, 1.0);
    // The second preview starts at frame 0, so all 110 negated values are used and 18 zeros
    // follow. It replaces the mask and output of the first.
    std::vector<double> in(128, 0.0);
    for (int i = 0; i < frames; ++i)
        in[i] = -values[i];
    std::vector<std::int16_t> mask(128);
    BuildBandMask(128, 1.0, {{0.0f, 100.0f}}, false, mask.data());
    EXPECT_EQ(f.Mask(), mask);
    // Bins are 1000 / 128 = 7.8125 Hz apart: bin 12 is at 93.75 Hz, inside the band, and bin 13 at
    // 101.56 Hz, outside.
    EXPECT_EQ(mask[12], 1);
    EXPECT_EQ(mask[13], 0);
    const auto ref = ReferenceFilter(in, mask);
    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR(f.Preview()[i], ref[i], 1e-9);
}

TEST(PulseNoise, NewDataNeedsAPreviewAndFiltersTheRegion)
{
    auto src = MakeSource(7, 6, 50);
    PulseNoiseFilter f(50);
    // The mask comes from a preview, so before the first one there is nothing to filter with and
    // the result is null.
    EXPECT_EQ(f.CreateData(*src, 0, UniqueName("none")), nullptr);
    // The constant signal does not matter; the preview is run for its mask. At 1000 / 64 = 15.625
    // Hz per bin, 150 Hz passes bins 0 to 9.
    f.RunPreview(std::vector<double>(50, 1.0), 0, 150.0f, 1.0);
    auto d = f.CreateData(*src, 1, UniqueName("pulse"), 3);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_info.displayName, "rec_FFT_Filter(1)");
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) {
            // Each pixel's 50 frames are followed by 14 zeros. Unlike the preview input, they are
            // neither negated nor windowed.
            std::vector<double> in(64, 0.0);
            for (int j = 0; j < 50; ++j)
                in[j] = src->m_frames[(std::size_t(j) * 6 + y) * 7 + x];
            const auto ref = ReferenceFilter(in, f.Mask());
            const bool inside = x >= 1 && x < 6 && y >= 1 && y < 5;
            for (int j = 0; j < 50; ++j) {
                const std::size_t i = (std::size_t(j) * 6 + y) * 7 + x;
                if (inside)
                    ASSERT_LE(std::abs(d->m_frames[i] - std::trunc(ref[j])), 1) << x << y << j;
                else  // no frame is copied: outside the region the store stays 0
                    ASSERT_EQ(d->m_frames[i], 0) << x << y << j;
            }
        }
}

TEST(Autocorrelation, LagsAndValues)
{
    // The number of lags is end minus start, one less than the frames in the range, and a reversed
    // range gives 0 rather than a negative count.
    EXPECT_EQ(AutocorrelationLags(50, 150), 100);  // a range of 101 frames
    EXPECT_EQ(AutocorrelationLags(5, 5), 0);
    EXPECT_EQ(AutocorrelationLags(9, 5), 0);
    // x = 1, 2, 3: r[0] = 14/3, r[1] = (2 + 6)/2, r[2] = 3/1.
    const auto r = Autocorrelation({1, 2, 3, 100}, 3);
    // The count of 3 bounds the reading: the trailing 100 must not enter any sum. Each lag is
    // divided by its own number of pairs, 3, 2 and 1.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_DOUBLE_EQ(r[0], 14.0 / 3);
    EXPECT_DOUBLE_EQ(r[1], 4.0);
    EXPECT_DOUBLE_EQ(r[2], 3.0);
    // A sine of period 20 frames comes back near r[0] at lag 20.
    std::vector<double> s(200);
    for (int i = 0; i < 200; ++i)
        s[i] = std::sin(2 * M_PI * i / 20);
    const auto rs = Autocorrelation(s, 200);
    // Lag 20 leaves 180 pairs, nine whole periods, and is divided by 180, so the ratio is 1. A
    // fixed divisor of 200 would give 0.9.
    EXPECT_NEAR(rs[20] / rs[0], 1.0, 1e-9);
    // Half a period shifts the sine into its own negative, hence -1.
    EXPECT_NEAR(rs[10] / rs[0], -1.0, 1e-9);
    EXPECT_TRUE(Autocorrelation({}, 0).empty());
}
