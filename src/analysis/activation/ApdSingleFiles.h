// The single-beat APD map picture pieces and the maps CSV: colour index,
// map images with background, zoom and contour lines, picture layout and
// the CSV lines.
#pragma once

#include "canvas/ColorTable.h"
#include "canvas/DibBuffer.h"

#include <QPoint>
#include <QSize>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ApdSingleTables;
struct ApdSingleSettings;
class CRmData;

// (v - min) / ((max - min) / 256), truncated and limited to 0 .. 255; a
// range of zero width gives 0.
int ApdColorIndex(double v, int colorMax, int colorMin);

struct ApdMapImageInput {
    const std::int32_t* map = nullptr;  // H rows of W, -1 or below 0: no value
    int W = 0, H = 0, zoom = 1, radius = 0;
    int colorMax = 0, colorMin = 0, dataMin = 0;
    int colorMode = 1;                  // 1 palette, 0 grey 255 - idx
    const ColorTable* palette = nullptr;
    const std::int16_t* background = nullptr;  // the region's background, H rows of W
    std::int32_t monitorOffset = 0, monitorGain = 0, valueScale = 1;
    bool contourLines = false;
};
// The map image of (zoom W) x (zoom H) pixels.
DibBuffer RenderApdMapImage(const ApdMapImageInput& in);

struct ApdPictureLayout {
    QSize size;
    std::array<QPoint, 3> mapOrigins;  // activation, repolarisation, APD
    std::array<QPoint, 3> barAnchors;
};
// `overflow` (per map, BarLabelOverflow) widens the picture where a colour
// bar's labels need more room than the layout gives them: side by side, the
// maps after it move right by it; one below the other, the picture widens by
// the largest.
ApdPictureLayout ApdPictureGeometry(int W, int H, int zoom, bool vertical, std::array<int, 3> overflow = {});

// The maps CSV of the tables, with the measurement's start and end frames.
std::vector<std::string> ApdMapsCsvLines(const CRmData& data, const ApdSingleTables& t,
                                         const ApdSingleSettings& s);
