// Frequency-bin selection shared by the FFT window and the pulse-noise removal.
#pragma once

#include <cstdint>
#include <vector>

// One band in Hz; both edges belong to it.
struct FftBand {
    float lower = 0;
    float upper = 0;
};

// mask[j] = fill (1 for a notch, else 0) for j < n; then for k = 0 .. n/2,
// f = k x 1000 / T / n Hz: when lower <= f <= upper of a band, mask[k] and
// mask[n - k] (k > 0) become the band value (0 for a notch, else 1). The mask
// is symmetric. samplingMs is T.
void BuildBandMask(int n, double samplingMs, const std::vector<FftBand>& bands, bool notch,
                   std::int16_t* mask);

// The first bin k in 1 .. n/2 with the largest re^2 + im^2 (a later bin must
// be strictly larger), or 0 when all those bins are zero. power receives the
// largest re^2 + im^2.
int DominantBin(const double* re, const double* im, int n, double* power = nullptr);

// k x 1000 / T / n.
double BinFrequency(int k, double samplingMs, int n);
