// Reference subtraction and arithmetic with a second measurement: in-place
// steps of the Calculation page (and of the merge window), widget-free.
//
// Every operation checks its input and allocates first, then takes the undo
// copy (SaveUndoCopy), then changes the region of interest of every frame;
// a refused operation shows its message and changes nothing. None records
// history: the callers do. GUI thread only; the loops run in parallel and
// give the same bytes as a serial run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRmData;

namespace processing {

// ---- reference -----------------------------------------------------------

// The mean of frames s, s + step, ... (count of them) becomes the stored
// reference map and its low 16 bits are subtracted from every frame. The
// caller has checked the range.
void ComputeReferenceMap(CRmData& d, int start, int step, int count);
// "Average": frames 0 .. N-1. Refused (RM 0274) for N < 1 or N above the
// frame count. 1 done, 0 refused.
std::int32_t SubtractReferenceAverage(CRmData& d, int count);
// "Selected Frame": frames s .. s+N-1. Refused (RM 0275) for s < 0, N < 1 or
// s + N above the frame count.
std::int32_t SubtractReferenceFrames(CRmData& d, int start, int count);
// A map of region size becomes the stored map and is added to every frame.
// 0 (nothing changed) when its size is not the region's.
std::int32_t ApplyReferenceMap(CRmData& d, const std::vector<std::int32_t>& map);
// The stored map subtracted from every frame again; nothing without a map of
// the region's size.
void SubtractStoredReference(CRmData& d);
// The map that turns C's frames into (C's intensity - R's mean intensity
// over R's frames s .. s+N-1) x C's averaging: per region pixel
// trunc(((bC - bR) - mean / aR) x aC), backgrounds read unsigned. C and R
// have equal region sizes; R has frames s .. s+N-1; N >= 1.
std::vector<std::int32_t> BuildReferenceMap(const CRmData& c, const CRmData& r, int start, int count);

// ---- second measurement --------------------------------------------------

// Where the second measurement lies under the first: shift, rotation in
// degrees, zoom. Neutral: the same region position. Otherwise region pixel
// (c, r) reads the second measurement as the new-measurement creators read
// it (AlignedSampler: the place (c + dx, r + dy) turned and zoomed about the
// second region's centre), and a pixel whose whole-pixel point
// (c + floor dx, r + floor dy) lies on or outside the second region's 1-pixel
// border has no value.
struct Placement {
    double dx = 0, dy = 0, angle = 0, zoomX = 1, zoomY = 1;
    bool Neutral() const { return dx == 0 && dy == 0 && angle == 0 && zoomX == 1 && zoomY == 1; }
};

// F(k) + a u A S / (S2 A2) for every frame both have, u the second
// measurement's placed value (0 where it has no sample).
void AddData(CRmData& d, float a, const CRmData& second, const Placement& p = {});
// Per mille change of the ratio of absolute intensities against the ratio of
// the backgrounds; frame 0 becomes 0.
void DivideByData(CRmData& d, float a, const CRmData& second, const Placement& p = {});
// As DivideByData with the frame-0 ratio moved into the background (zoom
// not used).
void Divide2ByData(CRmData& d, float a, const CRmData& second, const Placement& p = {});
// Ratio of the relative changes in percent x 100, clamped to +-32000; the
// measurement's averaging, value scale and Fmax become 1, 1 and 0 and its
// background 100.
void DividePercentByData(CRmData& d, float a, const CRmData& second);

// Why the second measurement does not fit (the page's Data Length / Data
// Size texts of the step's history type, ending with both names), or "".
std::string SecondDataRefusal(std::int32_t historyType, const CRmData& d, const CRmData& second,
                              const std::string& secondName);

// The replays of the file-based entries (types 2, 7 and 27): the file is
// read into a temporary measurement and the operation runs with neutral
// placement. A file that cannot be read, or whose frame count or region size
// differs, is reported and nothing changes. 1 done, 0 not.
std::int32_t AddFile(CRmData& d, float a, const std::string& path);
std::int32_t DivideByFile(CRmData& d, float a, const std::string& path);
std::int32_t Divide2ByFile(CRmData& d, float a, const std::string& path);

// Reads a measurement file into a new measurement of a fresh mapping name;
// null when it cannot be read (its message was shown).
std::unique_ptr<CRmData> LoadTemporaryData(const std::string& path);

}  // namespace processing
