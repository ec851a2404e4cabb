// Dominant-frequency (DF) and regularity-index (RI) maps: for every ROI pixel
// active in the current frame, the spectrum of its wave over the display
// range gives the frequency of the largest power above zero (Hz) and that
// power's share of the total power above zero. No widgets: the map windows
// and the command-line tool draw and write what this computes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DibBuffer;
struct ColorTable;
struct RmGeometry;
struct RmInfoBlock;

// N of a display range S..E: the largest power of two not above E - S + 1;
// 0 for E < S, 1 for one frame.
int DfMapFftSize(int startFrame, int endFrame);

// The pixels analysed: ROI rows of ROI-width flags (1 = analysed) from the
// frame of the first frame cursor: interior pixels smoothed (unless the
// display filter mode is 1), the display level beyond the display threshold.
std::vector<std::int16_t> MakeDfPixelMask(const std::int16_t* frames, const RmGeometry& geometry,
                                          const RmInfoBlock& info);

struct DfRiMaps {
    int width = 0, height = 0;  // ROI size
    int n = 0;                  // transform length
    std::vector<double> df, ri;  // row-major ROI maps; -1 where no value
    std::vector<std::int16_t> mask;
    // The pixels' waves of the last computation (ROI pixels x frames),
    // reused by the next one so that a second run touches no new memory.
    std::vector<double> waves;
};

// Computes both maps. Fewer than 2 points: "Error[DLG(DFMap) 0651]..." is
// shown, both maps hold -1 everywhere and the result is false. An analysed
// pixel whose power is 0 above bin 0 gets DF -1 and RI 0. Pixels run in
// parallel (threads 0: OpenMP's default), the same as serial; progress(done)
// is called on the calling thread with the number of pixels finished.
bool ComputeDfRiMaps(const std::int16_t* frames, const std::int16_t* background,
                     const RmGeometry& geometry, const RmInfoBlock& info, DfRiMaps& out,
                     int threads = 0, const std::function<void(int)>& progress = {});

// The grey of a background value as the maps show it:
// monitorGain10 x (monitorOffset + B) / (s x 64) / 10 in integers, held within 0..255.
std::uint8_t MapBackgroundGrey(std::int32_t background, const RmInfoBlock& info,
                               const RmGeometry& geometry);

// One map (W x H values, row-major from ROI row 0) rendered at zoom z (1..4)
// into `image` (z W x z H, rows bottom-up) and `levels` (the same rows, band
// 0..5 per pixel): values outside min..max show the background grey (band 0),
// others palette entry trunc((V - min) / ((max - min) / 256)) (0..255),
// half-blended with the grey when transparent; zoom 2 to 4 samples about the
// ROI centre bilinearly. With contour, the band boundaries are marked black.
void RenderDfMap(const std::vector<double>& map, const std::int16_t* background,
                 const RmGeometry& geometry, const RmInfoBlock& info, int zoom, double min,
                 double max, const ColorTable& palette, bool transparent, bool contour,
                 DibBuffer& image, std::vector<std::int32_t>& levels);

// "-DF_Map.csv": the DF block then the RI block, each a title line, one line
// per ROI row of "%.3f," values and two empty lines.
std::vector<std::string> DfMapCsvLines(const DfRiMaps& maps);
