// The computation behind the FFT window: its buffer set, the spectra of its
// waves (optical waves of the canvas or analog channels), dominant
// frequencies, the band filter with its filtered time courses, the analog
// write-back and the two CSV files. No widgets: the window draws what this
// holds, and the command-line tool runs the same steps.
#pragma once

#include "analysis/frequency/FftBandMask.h"
#include "analysis/frequency/FftRadix2.h"

#include <cstdint>
#include <string>
#include <vector>

// What one transformed wave is: an optical wave at a ROI point, or an analog
// channel (1 to 4).
struct FftWaveLabel {
    std::uint32_t color = 0;  // 0x00BBGGRR
    int x = 0, y = 0;         // canvas mode: the wave's point
    int channel = 0;          // analog mode: channel number 1 to 4
};

class FftSpectra {
public:
    // N for a range of sampleCount samples: the largest power of two not
    // above it; 0 when fewer than 2 samples (no transform).
    static int SizeForSamples(std::int64_t sampleCount);

    // A new buffer set for waveCount waves of N = SizeForSamples(sampleCount)
    // points: spectra, filtered arrays and mask all zero, no band filter yet,
    // the window rebuilt. samplingMs is T of the bins.
    void Allocate(std::int64_t sampleCount, int waveCount, double samplingMs);
    void Free();
    bool Allocated() const { return m_n >= 2; }
    int N() const { return m_n; }
    int Log2N() const { return m_log2N; }
    int WaveCount() const { return int(m_re.size()); }
    double SamplingMs() const { return m_samplingMs; }
    // 1000 / T / N.
    double BinWidthHz() const;

    // Window type 0 .. 5 (FftRadix2.h); the window array follows.
    void SetWindowType(int type);
    int WindowType() const { return m_windowType; }
    const std::vector<double>& Window() const { return m_window; }

    // Canvas mode: input[k] = -values[start + k] x w[k] (0 from frameCount on).
    void ComputeCanvasWave(int wave, const std::vector<double>& values, int frameCount, int start);
    // Analog mode: input[k] = a[(c x F + start) x s + k] x w[k] (0 once k / s
    // + start reaches F); c is the 0-based channel.
    void ComputeAnalogWave(int wave, const std::int16_t* analog, std::size_t analogSize, int channel,
                           int frameCount, int samplesPerFrame, int start);
    // Transforms input (N samples, already signed and windowed) and finds the
    // dominant frequency; the peak amplitude becomes this wave's.
    void ComputeWave(int wave, const double* input);

    const std::vector<double>& Re(int wave) const { return m_re[std::size_t(wave)]; }
    const std::vector<double>& Im(int wave) const { return m_im[std::size_t(wave)]; }
    double DominantHz(int wave) const { return m_dominant[std::size_t(wave)]; }
    // sqrt of the largest bin power of the last wave computed.
    double PeakAmplitude() const { return m_peakAmplitude; }

    // The band filter: mask from the bands (notch: band-stop), filtered
    // spectra = mask x spectra, inverse transform. Sets HasFilter and
    // FilteredResult.
    void ApplyBands(const std::vector<FftBand>& bands, bool notch);
    const std::vector<std::int16_t>& Mask() const { return m_mask; }
    const std::vector<double>& FilteredRe(int wave) const { return m_fre[std::size_t(wave)]; }
    const std::vector<double>& FilteredIm(int wave) const { return m_fim[std::size_t(wave)]; }
    // The band filter ran on this buffer set (the mask and filtered arrays hold its values).
    bool HasFilter() const { return m_hasFilter; }
    // Curves are shown: set by every band filter, cleared only when the window opens.
    bool FilteredResult() const { return m_filteredResult; }
    void ClearFilteredResult() { m_filteredResult = false; }
    const std::vector<FftBand>& Bands() const { return m_bands; }
    bool Notch() const { return m_notch; }

    // Writes the filtered real values of the chosen channels (channel[w] is
    // the 0-based channel of wave w) back into the analog samples for k < N
    // with k / s + start below F, truncated and held within int16.
    void WriteBackAnalog(std::int16_t* analog, std::size_t analogSize,
                         const std::vector<int>& channels, int frameCount, int samplesPerFrame,
                         int start) const;

    // "-FFT.csv" and "-IFFT.csv" lines (written with CR LF).
    std::vector<std::string> SpectrumCsvLines(const std::vector<FftWaveLabel>& labels,
                                              bool analogMode) const;
    std::vector<std::string> FilteredCsvLines(const std::vector<FftWaveLabel>& labels,
                                              bool analogMode) const;

private:
    int m_n = 0, m_log2N = 0, m_windowType = 0;
    double m_samplingMs = 1;
    FftScratch m_scratch;
    std::vector<double> m_window, m_input, m_dominant;
    std::vector<std::vector<double>> m_re, m_im, m_fre, m_fim;
    std::vector<std::int16_t> m_mask;
    double m_peakAmplitude = 0;
    std::vector<FftBand> m_bands;
    bool m_notch = false, m_hasFilter = false, m_filteredResult = false;
};

// The phase shown for a bin: atan(im / re), 0 when both parts are 0.
double FftBinPhase(double re, double im);

// The frame-range question before a filtered copy: asked unless the frame
// count is N and the range starts at frame 0 or ends at the last frame.
bool FftFilterNeedsConfirmation(int frameCount, int n, int startFrame, int endFrame);
inline constexpr const char* kFftFilterConfirmText =
    "Attention: The frames size of the data should be N multiplication of 2.\nor,the range of all "
    "frames is not set. \nIs processing continued? ";
