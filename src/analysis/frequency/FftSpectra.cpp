/*
 * Holds the spectra of a set of waves, filters them by frequency bands and turns both results into
 * CSV lines. Allocate sizes every array to one power of two N, so it comes before the calls that
 * compute. The canvas and analog entry points fill the shared m_input with windowed samples and
 * hand it to ComputeWave, which leaves the spectrum in m_re and m_im. ApplyBands multiplies those
 * by the mask into m_fre and m_fim and transforms back in place, so the waves must be computed
 * first. WriteBackAnalog and FilteredCsvLines then read m_fre.
 */
#include "analysis/frequency/FftSpectra.h"

#include "analysis/frequency/FftFilteredData.h"
#include "platform/TextFile.h"

#include <cmath>

int FftSpectra::SizeForSamples(std::int64_t sampleCount)
{
    if (sampleCount < 2)
        return 0;
    // 1000 samples give FftLog2Floor = 9 and N = 512; the 488 samples above that take no part.
    return 1 << FftLog2Floor(sampleCount);
}

void FftSpectra::Allocate(std::int64_t sampleCount, int waveCount, double samplingMs)
{
    // Emptying first means a range too short for a transform leaves the object unallocated, not
    // holding the previous spectra. Free keeps the window type, the bands and m_filteredResult.
    Free();
    m_samplingMs = samplingMs;
    const int n = SizeForSamples(sampleCount);
    if (n < 2)
        return;
    m_n = n;
    m_log2N = FftLog2Floor(n);
    const auto waves = std::size_t(std::max(waveCount, 0));
    const std::vector<double> zeros(std::size_t(n), 0.0);
    m_re.assign(waves, zeros);
    m_im.assign(waves, zeros);
    m_fre.assign(waves, zeros);
    m_fim.assign(waves, zeros);
    m_dominant.assign(waves, 0.0);
    m_mask.assign(std::size_t(n), 0);
    m_input.assign(std::size_t(n), 0.0);
    m_scratch.Reserve(n);
    // The window comes last because its length is m_n. A type set before Allocate was kept in
    // m_windowType and takes effect here.
    SetWindowType(m_windowType);
}

void FftSpectra::Free()
{
    m_n = 0;
    m_log2N = 0;
    m_re.clear();
    m_im.clear();
    m_fre.clear();
    m_fim.clear();
    m_dominant.clear();
    m_mask.clear();
    m_window.clear();
    m_input.clear();
    m_hasFilter = false;
}

double FftSpectra::BinWidthHz() const
{
    // With T = 2 ms and N = 512 a bin is 1000 / 2 / 512 = 0.977 Hz wide; an empty buffer set gives
    // 0 instead of dividing by zero.
    return m_n ? 1000.0 / m_samplingMs / m_n : 0.0;
}

void FftSpectra::SetWindowType(int type)
{
    m_windowType = type;
    m_window.assign(std::size_t(m_n), 1.0);
    if (m_n >= 2)
        MakeWindowFunction(type, m_n, m_window.data());
}

void FftSpectra::ComputeCanvasWave(int wave, const std::vector<double>& values, int frameCount,
                                   int start)
{
    for (int k = 0; k < m_n; ++k) {
        const std::int64_t f = std::int64_t(start) + k;
        // The sign flip stays in the spectrum and in the filtered curve. Positions outside the
        // recording become 0, so the transform always gets m_n values.
        m_input[std::size_t(k)] = (f < frameCount && f >= 0 && std::size_t(f) < values.size())
                                      ? -values[std::size_t(f)] * m_window[std::size_t(k)]
                                      : 0.0;
    }
    ComputeWave(wave, m_input.data());
}

void FftSpectra::ComputeAnalogWave(int wave, const std::int16_t* analog, std::size_t analogSize,
                                   int channel, int frameCount, int samplesPerFrame, int start)
{
    const std::int64_t s = std::max(samplesPerFrame, 1);
    // Each channel is one run of frameCount x s samples, one after the other. Channel 1 with 1000
    // frames, s = 4 and start 10 begins at (1000 + 10) x 4 = 4040.
    const std::int64_t base = (std::int64_t(channel) * frameCount + start) * s;
    for (int k = 0; k < m_n; ++k) {
        const std::int64_t idx = base + k;
        // The frame test stops at the end of the channel; the size test alone would let the next
        // channel's samples in.
        const bool inside = k / s + start < frameCount && idx >= 0 && std::size_t(idx) < analogSize;
        m_input[std::size_t(k)] = inside ? analog[idx] * m_window[std::size_t(k)] : 0.0;
    }
    ComputeWave(wave, m_input.data());
}

void FftSpectra::ComputeWave(int wave, const double* input)
{
    auto& re = m_re[std::size_t(wave)];
    auto& im = m_im[std::size_t(wave)];
    for (int k = 0; k < m_n; ++k) {
        re[std::size_t(k)] = input[k];
        im[std::size_t(k)] = 0.0;
    }
    FftRadix2(m_scratch, re.data(), im.data(), m_log2N, FFT_FORWARD);
    double power = 0;
    const int bin = DominantBin(re.data(), im.data(), m_n, &power);
    // Bin numbers mean nothing without T and N, so the frequency in Hz is stored. The peak
    // amplitude is a single value that each wave overwrites.
    m_dominant[std::size_t(wave)] = BinFrequency(bin, m_samplingMs, m_n);
    m_peakAmplitude = std::sqrt(power);
}

void FftSpectra::ApplyBands(const std::vector<FftBand>& bands, bool notch)
{
    if (m_n < 2)
        return;
    m_bands = bands;
    m_notch = notch;
    BuildBandMask(m_n, m_samplingMs, bands, notch, m_mask.data());
    for (std::size_t w = 0; w < m_re.size(); ++w) {
        for (int j = 0; j < m_n; ++j) {
            // The product goes into separate arrays, so m_re and m_im stay intact and other bands
            // can be applied without computing the waves again.
            m_fre[w][std::size_t(j)] = m_mask[std::size_t(j)] * m_re[w][std::size_t(j)];
            m_fim[w][std::size_t(j)] = m_mask[std::size_t(j)] * m_im[w][std::size_t(j)];
        }
        FftRadix2(m_scratch, m_fre[w].data(), m_fim[w].data(), m_log2N, FFT_INVERSE);
    }
    m_hasFilter = true;
    m_filteredResult = true;
}

void FftSpectra::WriteBackAnalog(std::int16_t* analog, std::size_t analogSize,
                                 const std::vector<int>& channels, int frameCount,
                                 int samplesPerFrame, int start) const
{
    const std::int64_t s = std::max(samplesPerFrame, 1);
    // Entry w of channels must name the channel that wave w was computed from; the shorter of the
    // two lists ends the loop.
    for (std::size_t w = 0; w < channels.size() && w < m_fre.size(); ++w) {
        const std::int64_t base = (std::int64_t(channels[w]) * frameCount + start) * s;
        for (int k = 0; k < m_n; ++k) {
            const std::int64_t idx = base + k;
            // The same limits as in ComputeAnalogWave, so positions that were padded with 0 there
            // are not written here.
            if (k / s + start < frameCount && idx >= 0 && std::size_t(idx) < analogSize)
                analog[idx] = TruncToInt16Saturated(m_fre[w][std::size_t(k)]);
        }
    }
}

double FftBinPhase(double re, double im)
{
    if (re == 0 && im == 0)
        return 0;
    // The result lies within -pi/2 to pi/2, so opposite bins share a phase: (1, -1) and (-1, 1)
    // both give -pi/4. With re = 0 the quotient is infinite and atan gives pi/2 with its sign.
    return std::atan(im / re);
}

std::vector<std::string> FftSpectra::SpectrumCsvLines(const std::vector<FftWaveLabel>& labels,
                                                      bool analogMode) const
{
    std::vector<std::string> lines;
    std::string head = " ,,", names = "index,Freq,";
    for (const FftWaveLabel& l : labels) {
        head += analogMode ? text::FormatC("AnaCH[%d],", l.channel)
                           : text::FormatC("Wave[%d][%d],,,,,", l.x, l.y);
        names += "Real part,Imaginary part,Amplitude, Phase,,";
    }
    lines.push_back(head);
    lines.push_back(names);
    const double df = BinWidthHz();
    // Real input makes the bins above N/2 mirror images, so N = 8 gives rows 0 to 4. The test on
    // m_n keeps an empty buffer set from reading bin 0.
    for (int i = 0; i <= m_n / 2 && m_n >= 2; ++i) {
        std::string line = text::FormatC("%d,%.2f,", i, i * df);
        for (std::size_t w = 0; w < m_re.size(); ++w) {
            const double re = m_re[w][std::size_t(i)], im = m_im[w][std::size_t(i)];
            line += text::FormatC("%.2f, %.2f, %.2f, %.2f,,", re, im, std::sqrt(re * re + im * im),
                                  FftBinPhase(re, im));
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> FftSpectra::FilteredCsvLines(const std::vector<FftWaveLabel>& labels,
                                                      bool analogMode) const
{
    std::vector<std::string> lines;
    for (const FftBand& b : m_bands)
        lines.push_back(text::FormatC(m_notch ? "Band Notch Filter %.2f-%.2f Hz"
                                              : "Band Pass Filer %.2f-%.2f Hz",
                                      double(b.lower), double(b.upper)));
    std::string head = "Time(ms),";
    for (const FftWaveLabel& l : labels)
        head += analogMode ? text::FormatC("AnaCH[%d],", l.channel)
                           : text::FormatC("Wave[%d][%d],", l.x, l.y);
    lines.push_back(head);
    for (int i = 0; i < m_n; ++i) {
        // Time counts from the start of the transformed range, not from frame 0 of the recording.
        std::string line = text::FormatC("%.2f,", i * m_samplingMs);
        for (std::size_t w = 0; w < m_fre.size(); ++w)
            line += text::FormatC("%.2f,", m_fre[w][std::size_t(i)]);
        lines.push_back(line);
    }
    return lines;
}

bool FftFilterNeedsConfirmation(int frameCount, int n, int startFrame, int endFrame)
{
    return !(frameCount == n && (startFrame == 0 || endFrame == frameCount - 1));
}
