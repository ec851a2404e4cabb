// The work of the pixel replacement window: the replacement time course of a
// pixel from its neighbours (average or "Median"), replacing and restoring a
// pixel of the working copy, and the history list and its CSV file.
// Coordinates are ROI-relative.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CRmData;

namespace derive {

// Curve B of the ROI pixel (x, y): for every frame, from the up to eight
// neighbours inside the ROI (the pixel itself excluded), read from `data`.
// Average: sum / count in single precision + 0.5, truncated toward zero.
// Median: the neighbours in row order after one pass of adjacent
// compare-and-exchange, the element at count / 2.
std::vector<std::int16_t> ComputeReplacementCurve(const CRmData& data, std::int32_t x,
                                                  std::int32_t y, bool average);
// The value of one frame's neighbours by the rules above.
std::int16_t NeighbourAverage(const std::vector<std::int16_t>& values);
std::int16_t NeighbourMedian(std::vector<std::int16_t> values);

// Every frame of the ROI pixel (x, y) of `data` := curve[k].
void ReplacePixel(CRmData& data, std::int32_t x, std::int32_t y,
                  const std::vector<std::int16_t>& curve);
// Every frame of the ROI pixel (x, y) of `data` := the source's.
void RestorePixel(CRmData& data, const CRmData& source, std::int32_t x, std::int32_t y);

// The first chosen point: (ROI width / 2, image height / 2), held inside the ROI.
std::pair<std::int32_t, std::int32_t> InitialReplacePoint(const CRmData& data);

// History lines "%3d, %3d" and their reading as "%d, %d".
std::string ReplaceHistoryLine(std::int32_t x, std::int32_t y);
std::optional<std::pair<std::int32_t, std::int32_t>> ParseReplaceHistoryLine(
    const std::string& line);
// The name offered for the history file: "%s-ReplacePix.csv" of the display
// name (export rule "current") or of the data file path up to its last ".".
std::string ReplaceHistoryFileName(bool currentFolder, const std::string& displayName,
                                   const std::string& path);
// Writes the lines, each ending in CR LF; false after
// "Error[DLG 656]: File can not open! " with the path.
bool SaveReplaceHistory(const std::string& path, const std::vector<std::string>& lines);

}  // namespace derive
