/*
 * Converts between bin numbers and Hz, marks the bins that lie inside given bands, and picks the
 * strongest bin above zero from a spectrum.
 */
#include "analysis/frequency/FftBandMask.h"

double BinFrequency(int k, double samplingMs, int n)
{
    return k * 1000.0 / samplingMs / n;
}

void BuildBandMask(int n, double samplingMs, const std::vector<FftBand>& bands, bool notch,
                   std::int16_t* mask)
{
    const std::int16_t fill = notch ? 1 : 0;
    const std::int16_t value = notch ? 0 : 1;
    for (int j = 0; j < n; ++j)
        mask[j] = fill;
    // Overlapping bands write the same value, so their order does not matter.
    for (const FftBand& band : bands) {
        for (int k = 0; k <= n / 2; ++k) {
            const double f = BinFrequency(k, samplingMs, n);
            if (double(band.lower) <= f && f <= double(band.upper)) {
                mask[k] = value;
                // With n = 8, bin 3 also sets bin 5; bin 0 is excluded because its mirror would be
                // mask[n], past the end.
                if (k > 0)
                    mask[n - k] = value;
            }
        }
    }
}

int DominantBin(const double* re, const double* im, int n, double* power)
{
    int best = 0;
    double bestPower = 0;
    for (int k = 1; k <= n / 2; ++k) {
        const double p = re[k] * re[k] + im[k] * im[k];
        if (p > bestPower) {
            bestPower = p;
            best = k;
        }
    }
    if (power)
        *power = bestPower;
    return best;
}
