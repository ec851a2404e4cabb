// Correlation maps: the Pearson coefficient, in whole percent, of every ROI
// pixel's wave with up to three reference waves over the display range; the
// map colours each pixel by the reference it resembles most (one colour, or
// three bands of colour per reference) and counts the pixels per band. No
// widgets: the correlation windows and rmcalc draw and write what this makes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class DibBuffer;
struct RmGeometry;
struct RmInfoBlock;

// trunc(100 r) with r = sum (a - ma)(b - mb) / sqrt(sum (a - ma)^2 x sum (b - mb)^2)
// over frames S .. E inclusive (means over those frames), in double. A flat
// wave (a zero denominator) gives 0; identical waves give 100.
int PearsonPercent(const double* a, const double* b, int startFrame, int endFrame);

// The display block the correlation windows compute their waves with: the
// measurement's, with the time-scale, "zero", frame-line, amplitude-label,
// pointer-line and threshold-line switches off and the dF/F flags 0.
RmInfoBlock CorrelationBlock(const RmInfoBlock& info);

// Every ROI pixel's wave (computed with `block`) against each reference
// (values per frame): maps[l][row x W + column]. Parallel, the same as serial.
// `work` (optional) keeps the pixels' waves for the next call.
std::vector<std::vector<std::int32_t>> ComputeCorrelationMaps(
    const std::int16_t* frames, const std::int16_t* background, const RmGeometry& geometry,
    const RmInfoBlock& block, const std::vector<std::vector<double>>& references, int startFrame,
    int endFrame, std::vector<double>* work = nullptr);

// The default colours (reference i, colour j) as COLORREF 0x00BBGGRR.
using CorrelColors = std::array<std::uint32_t, 9>;
CorrelColors DefaultCorrelColors();

struct CorrelRenderSettings {
    int waveNum = 3;              // references in use, 1 to 3
    bool gradation = false;       // three bands per reference
    bool transparent = false;     // colours blended with the grey background
    int thresSingle = 80;         // percent
    int thresGradiant = 60;       // percent
};

// counts[l][band]: pixels of reference l in band 0 .. 2.
using CorrelBandCounts = std::array<std::array<std::int32_t, 3>, 3>;

// The map image (W x H, rows bottom-up, ROI row 0 at the top) and the band
// counts: each pixel takes the reference with the largest coefficient at
// least the mode's threshold (a later one only when strictly larger), in its
// colour (gradation: 90 and above colour 0, 70 and above colour 1, else 2);
// a pixel without a winner shows the background grey.
void RenderCorrelationMap(const std::vector<std::vector<std::int32_t>>& maps,
                          const std::int16_t* background, const RmGeometry& geometry,
                          const RmInfoBlock& info, const CorrelRenderSettings& settings,
                          const CorrelColors& colors, DibBuffer& image, CorrelBandCounts& counts);

// "-CorrelMap.csv": band counts per reference, then the coefficients.
std::vector<std::string> CorrelationCsvLines(const std::vector<std::vector<std::int32_t>>& maps,
                                             int width, int height,
                                             const CorrelRenderSettings& settings,
                                             const CorrelBandCounts& counts);
