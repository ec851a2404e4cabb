// The creators of the extraction windows (threshold by SD, extract by
// intensity, remove and extract by region) and their one creator frame: the
// new measurement gets the source's frames, background and analog data, then
// every ROI pixel passes through the operation's step (rows in parallel, the
// same result as serial) while the progress reports the pixel index. Each is
// called on a measurement fresh from derive::NewDerivedData and returns 1, or
// 0 after its message.
//
// Also the region of a shape in ROI pixels and the polygon file.
#pragma once

#include <QPoint>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CRmData;

namespace derive {

// Noise band of mode "Each point": mean +- k SD of each pixel's samples of
// frames start .. end (population SD); samples strictly inside become 0.
std::int32_t CreateThresholdByEachSdData(CRmData& made, const CRmData& source,
                                         std::int32_t start, std::int32_t end, std::int32_t k);
// Mode "All point": samples whose percentage change lies strictly inside
// +- unionValue become 0.
std::int32_t CreateThresholdByAllData(CRmData& made, const CRmData& source, double unionValue);
// "%s_ThresByEachSD%d" (mode 1) or "%s_ThresByAll%d" with the union value
// (single precision) x 1000 truncated.
std::string ThresBySdBaseName(const std::string& name, std::int32_t mode, std::int32_t k,
                              float unionValue);

// Samples whose intensity (background read unsigned + sample) lies below the
// threshold become -background.
std::int32_t CreateExtractIntensityData(CRmData& made, const CRmData& source,
                                        std::int64_t threshold);

// The pixels of a drawn shape, in ROI coordinates.
struct RegionShape {
    enum Kind { Polygon = 0, Rectangle = 1, Circle = 2 };
    std::int32_t kind = Polygon;
    std::int32_t x1 = 10, y1 = 10, x2 = 60, y2 = 60;  // rectangle
    std::int32_t cx = 50, cy = 50, radius = 20;       // circle
    std::vector<QPoint> vertices;                     // polygon, in drawing order
};
// One byte per ROI pixel (row by row), 1 inside. A rectangle keeps
// x1 <= x < x2, y1 <= y < y2; a circle is the ellipse of its bounding box; a
// polygon follows the winding rule. nullopt when the polygon cannot be made
// ("Error[DLG 0602]: can not create polygon" is shown).
std::optional<std::vector<std::uint8_t>> RegionMask(const RegionShape& shape,
                                                    std::int32_t roiWidth,
                                                    std::int32_t roiHeight);

// Pixels outside the region get 0 in every frame.
std::int32_t CreateExtractRoiData(CRmData& made, const CRmData& source,
                                  const std::vector<std::uint8_t>& region);
// Also zeroes pixels whose background lies below thresholdPercent % of fmax;
// the others are rescaled to fmax, which becomes the new Fmax.
std::int32_t CreateExtractRoiDffData(CRmData& made, const CRmData& source,
                                     const std::vector<std::uint8_t>& region,
                                     std::int32_t thresholdPercent, std::int32_t fmax);
// Fmax of the dF/Fmax creation must be 1 .. 32767.
bool IsUsableRoiFmax(std::int64_t fmax);

// The polygon file: one "x,y" line per vertex. Writing: true when written
// ("Error[DLG 0659]: File can not open! " + path otherwise). Reading: the
// vertices; a file that cannot be opened gives "Error[DLG 0660]: File can not
// open! " + path, a line without two numbers (or beyond the limits below)
// "Error[DLG 0661]: File format Error! " + path, both with the vertices read
// before the fault and ok false.
bool WritePolygonFile(const std::string& path, const std::vector<QPoint>& vertices);
struct PolygonRead {
    bool opened = false;
    bool ok = false;
    std::vector<QPoint> vertices;
};
PolygonRead ReadPolygonFile(const std::string& path);
// Limits of a polygon file read from outside.
inline constexpr std::size_t kMaxPolygonVertices = 100000;
inline constexpr std::int32_t kMaxPolygonCoordinate = 1000000;

}  // namespace derive
