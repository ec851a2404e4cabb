// Pulse-noise removal: ECG peaks of one analog channel give the pulse period,
// whose frequency is offered as the cut-off of an ideal FFT low-pass; the
// low-pass is tried on one wave and then applied to every pixel of a new
// measurement.
#pragma once

#include "analysis/frequency/FftRadix2.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRmData;

struct EcgPeaks {
    std::vector<std::int32_t> values;  // per frame: trunc(sign x sum of its samples / s)
    double mean = 0;
    std::vector<std::uint16_t> peaks;  // ascending frame numbers
    // From two peaks on: the mean interval e in frames, the text
    // "%d frm\n%g msec\n%.2f Hz" and the suggested cut-off "%d".
    bool hasInterval = false;
    std::int32_t interval = 0;
    std::string intervalText;
    std::string cutoffText;
};

// Peaks of channel (0-based) of the analog samples (index (c x F + i) x s +
// j): frames 1 .. F-2 whose value exceeds multiplier x mean, rising or flat
// before and falling after. sign = +1 with the invert switch on, else -1.
EcgPeaks DetectEcgPeaks(const std::vector<std::int16_t>& analog, int channel, int frameCount,
                        int samplesPerFrame, bool invertOn, float multiplier, float samplingMs);

// The multiplier a click at height y of the ECG panel sets:
// r x (y - 450) x (-41) / (g x mean), g = analog gain / -10, negated with the
// invert switch on. None when g x mean is 0 (the click is ignored).
std::optional<float> ThresholdFromClick(int rateFactor, int y, int analogGainTenths,
                                        bool invertOn, double mean);

// The low-pass of one measurement of F frames: N is the smallest power of two
// not below F (at least 2).
class PulseNoiseFilter {
public:
    explicit PulseNoiseFilter(int frameCount);
    int N() const { return m_n; }
    int FrameCount() const { return m_frames; }

    // Preview on wave values (one per frame): input[i] = -values[start + i]
    // while start + i < F, else 0; mask 1 for 0 <= f <= cutoff Hz (and the
    // partner bins); filtered real part in Preview().
    void RunPreview(const std::vector<double>& values, int start, float cutoffHz, double samplingMs);
    bool HasPreview() const { return m_hasPreview; }
    const std::vector<double>& Preview() const { return m_fre; }
    const std::vector<std::int16_t>& Mask() const { return m_mask; }

    // The low-passed new measurement (needs a preview: its mask): every
    // pixel of the region of interest, frames 0 .. F-1 zero-padded to N,
    // filtered, truncated; no frame is copied, so the pixels outside the
    // region stay 0. Null after a failure message.
    std::unique_ptr<CRmData> CreateData(const CRmData& source, int titleCount,
                                        const std::string& mappingName, int threads = 0) const;
    // The same with the full name given.
    std::unique_ptr<CRmData> CreateData(const CRmData& source, const std::string& name,
                                        const std::string& mappingName, int threads = 0) const;

private:
    int m_frames = 0, m_n = 2, m_log2N = 1;
    FftScratch m_scratch;
    std::vector<double> m_re, m_im, m_fre, m_fim;
    std::vector<std::int16_t> m_mask;
    bool m_hasPreview = false;
};
