// The wave size fix: every region pixel whose amplitude (max - min of a 3- or
// 5-frame moving average over the display range) exceeds a threshold
// fraction of the base amplitude is scaled in all frames so that its
// amplitude equals the base amplitude. Changes the frames in place without
// an undo copy or history entry. Widget-free; GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CRmData;
struct RmInfoBlock;

namespace processing {

// The threshold text as an unsigned percentage 0 < a < 100: the size factor
// 100 / a (single precision). Otherwise none, after "Error[DLG 0611]: ..."
// (no number) or "Error[DLG 0612]: ..." (out of range).
std::optional<float> ReadSizeFixThreshold(const std::string& text);
// The threshold the window shows for a size factor: trunc(100 / factor).
int SizeFixThresholdText(float factor);

struct SmoothedWave {
    std::vector<double> values;  // one per frame; 0 outside start .. end
    std::int32_t amplitude = 0;  // max - min, each truncated to 16 bits
};
// The moving average of half width h (1 or 2) of values[0..n-1] over frames
// start .. end (inclusive, clamped into the frames).
SmoothedWave SmoothSizeFixWave(const double* values, int n, int start, int end, int halfWidth);
// trunc(base x 100 / compare) / 100 in single precision; compare != 0.
float SizeFixRatio(std::int32_t base, std::int32_t compare);

// The values of the base wave at a region pixel (the window's display record).
std::vector<double> SizeFixBaseWave(const CRmData& d, int x, int y, const RmInfoBlock& display);

// Scales every region pixel whose ratio is below the size factor (each
// pixel's compare wave computed once from the frames as they were, with the
// measurement's own display record). `rowDone` (optional) is called after
// each region row with the row index; false stops the fix there (the rows
// done stay scaled, the measurement is not touched again). The number of
// pixels scaled.
std::int32_t ApplyWaveSizeFix(CRmData& d, std::int32_t baseAmplitude, float sizeFactor, int halfWidth,
                              const std::function<bool(int)>& rowDone = {});

}  // namespace processing
