/*
 * Finds the pulse rhythm in an analog ECG channel and removes it from a recording with an FFT
 * low-pass. The channel is reduced to one value per frame, and the mean distance of its peaks
 * becomes a frequency offered as cut-off text. The filter then works in two steps that share one
 * mask: the preview builds it and filters a single wave, and the creation of the new measurement
 * applies it to the pixels. The preview must therefore run first.
 */
#include "analysis/frequency/PulseNoise.h"

#include "analysis/frequency/FftBandMask.h"
#include "analysis/frequency/FftFilteredData.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"

#include <cmath>

EcgPeaks DetectEcgPeaks(const std::vector<std::int16_t>& analog, int channel, int frameCount,
                        int samplesPerFrame, bool invertOn, float multiplier, float samplingMs)
{
    EcgPeaks out;
    if (frameCount <= 0)
        return out;
    const std::int64_t s = std::max(samplesPerFrame, 1);
    const std::int32_t sign = invertOn ? 1 : -1;
    out.values.assign(std::size_t(frameCount), 0);
    double total = 0;
    for (int i = 0; i < frameCount; ++i) {
        // Channels lie one after another, each frameCount x s samples long. An index outside the
        // vector adds nothing, yet the sum is still divided by s.
        const std::int64_t base = (std::int64_t(channel) * frameCount + i) * s;
        std::int64_t sum = 0;
        for (std::int64_t j = 0; j < s; ++j) {
            const std::int64_t idx = base + j;
            if (idx >= 0 && std::size_t(idx) < analog.size())
                sum += analog[std::size_t(idx)];
        }
        // Integer division truncates toward zero: samples 3 and 4 with the switch off give -7 / 2
        // = -3.
        out.values[std::size_t(i)] = std::int32_t(sign * sum / s);
        total += out.values[std::size_t(i)];
    }
    out.mean = total / frameCount;
    const double level = double(multiplier) * out.mean;
    const auto& v = out.values;
    // A plateau above the level gives one peak, at its last frame: in 5, 8, 8, 3 only the second 8
    // is followed by a fall.
    for (int i = 1; i + 1 < frameCount; ++i)
        if (v[std::size_t(i)] > level && v[std::size_t(i)] - v[std::size_t(i - 1)] >= 0 &&
            v[std::size_t(i + 1)] - v[std::size_t(i)] < 0)
            out.peaks.push_back(std::uint16_t(i));
    const std::size_t n = out.peaks.size();
    if (n >= 2) {
        out.hasInterval = true;
        // The cast truncates: peaks 10, 20 and 31 give 21.5 / 2 = 10.75, so 10 frames.
        out.interval = std::int32_t(((out.peaks[n - 1] - out.peaks[0]) + 0.5) / double(n - 1));
        const float periodMs = float(out.interval) * samplingMs;
        const double hz = 1000.0 / double(periodMs);
        out.intervalText = text::FormatC("%d frm\n%g msec\n%.2f Hz", out.interval,
                                         double(periodMs), hz);
        // A sampling time of 0 makes hz infinite, which has no integer value, so the cut-off text
        // stays empty.
        if (std::isfinite(hz))
            out.cutoffText = text::FormatC("%d", std::int32_t(hz));
    }
    return out;
}

std::optional<float> ThresholdFromClick(int rateFactor, int y, int analogGainTenths,
                                        bool invertOn, double mean)
{
    double g = analogGainTenths / -10.0;
    if (invertOn)
        g = -g;
    const double denominator = g * mean;
    if (denominator == 0)
        return std::nullopt;
    // With rate 1, y 400, gain 10, mean 50 and the switch on: -50 x -41 / 50 = 41.
    return float(double(rateFactor) * (y - 450) * (-41) / denominator);
}

PulseNoiseFilter::PulseNoiseFilter(int frameCount) : m_frames(std::max(frameCount, 0))
{
    // At least one FFT stage is kept, so 0 or 1 frames still give N = 2.
    m_log2N = std::max(1, FftLog2Ceil(std::max(m_frames, 1)));
    m_n = 1 << m_log2N;
    m_re.assign(std::size_t(m_n), 0);
    m_im.assign(std::size_t(m_n), 0);
    m_fre.assign(std::size_t(m_n), 0);
    m_fim.assign(std::size_t(m_n), 0);
    m_mask.assign(std::size_t(m_n), 0);
    m_scratch.Reserve(m_n);
}

void PulseNoiseFilter::RunPreview(const std::vector<double>& values, int start, float cutoffHz,
                                  double samplingMs)
{
    for (int i = 0; i < m_n; ++i) {
        const std::int64_t f = std::int64_t(start) + i;
        m_re[std::size_t(i)] =
            (f < m_frames && f >= 0 && std::size_t(f) < values.size()) ? -values[std::size_t(f)] : 0.0;
        m_im[std::size_t(i)] = 0;
    }
    FftRadix2(m_scratch, m_re.data(), m_im.data(), m_log2N, FFT_FORWARD);
    // The mask outlives this call: CreateData filters with the one from the latest preview.
    BuildBandMask(m_n, samplingMs, {FftBand{0.0f, cutoffHz}}, false, m_mask.data());
    for (int j = 0; j < m_n; ++j) {
        m_fre[std::size_t(j)] = m_mask[std::size_t(j)] * m_re[std::size_t(j)];
        m_fim[std::size_t(j)] = m_mask[std::size_t(j)] * m_im[std::size_t(j)];
    }
    FftRadix2(m_scratch, m_fre.data(), m_fim.data(), m_log2N, FFT_INVERSE);
    m_hasPreview = true;
}

std::unique_ptr<CRmData> PulseNoiseFilter::CreateData(const CRmData& source, int titleCount,
                                                      const std::string& mappingName,
                                                      int threads) const
{
    return CreateData(source, FftFilterDataName(source.GetName(), titleCount), mappingName,
                      threads);
}

std::unique_ptr<CRmData> PulseNoiseFilter::CreateData(const CRmData& source,
                                                      const std::string& name,
                                                      const std::string& mappingName,
                                                      int threads) const
{
    // Before a preview the mask is all zeros and would wipe out every frequency.
    if (!m_hasPreview || !source.m_frames)
        return nullptr;
    // The filter's plans before the new measurement takes the memory.
    FftPrepareRealPlans(m_n);
    auto data = CreateFftFilterData(source, name, mappingName, false);
    if (!data)
        return nullptr;
    const RmGeometry& g = source.m_geometry;
    const FftPixelRect roi{g.roiX, g.roiY, g.roiWidth, g.roiHeight};
    // The frame count is the constructor's, not read from source, so the filter must have been
    // built for this measurement.
    FilterPixelsByMask(source.m_frames, data->m_frames, g.width, g.height, roi, m_n, m_frames,
                       m_frames, nullptr, m_mask.data(), threads);
    return data;
}
