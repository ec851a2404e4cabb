// The multi-beat APD map picture: the mean map and the SD map side by side,
// each with its colour bar and range labels, the map rendering at zoom 1 to
// 4 with the background grey and contour lines, and the picture layout with
// the map origins and the bar anchors of the map window's spinners.
#pragma once

#include "canvas/DibBuffer.h"
#include "data/ColorTable.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <string>

class QFont;

class CRmData;
struct ApdMultiTables;

struct ApdMultiMapInput {
    const double* values = nullptr;        // W x H, row 0 at the top
    const std::int16_t* mask = nullptr;    // W x H
    const std::int16_t* background = nullptr;
    int W = 0, H = 0, zoom = 1, radius = 0;
    double hi = 0, lo = 0;
    int colorMode = 1;  // 1 palette, 0 grey 255 - index
    const ColorTable* palette = nullptr;
    std::int32_t monitorOffset = 0, monitorGain = 0, valueScale = 1;
    bool contourLines = false;
};
DibBuffer RenderApdMultiMap(const ApdMultiMapInput& in);

struct ApdMultiPictureLayout {
    QSize size;
    QPoint origin1, origin2;  // the mean and SD maps
    QPoint bar1, bar2;        // spinner anchors
};
// The layout of two maps side by side (the rise-time maps use it as well):
// (2 W z + 170) x (H z + 130, at least 400). `meanOverflow` moves the SD map
// right where the mean bar's labels need more than their 50 pixels,
// `sdOverflow` widens the picture where the SD bar's need more than 70.
ApdMultiPictureLayout ApdMultiPictureGeometry(int W, int H, int zoom, int meanOverflow = 0, int sdOverflow = 0);
// The two overflows for these labels (upper and lower limit of each bar;
// the mean bar's unit "msec") in `font` (BarLabelOverflow).
struct TwoMapLabelOverflow {
    int mean = 0, sd = 0;
};
TwoMapLabelOverflow TwoMapLabelRoom(const QFont& font, const std::string& meanUpper, const std::string& meanLower,
                                    const std::string& sdUpper, const std::string& sdLower);

struct ApdMultiPicture {
    QImage image;
    ApdMultiPictureLayout layout;
};
// Both maps with bars and labels; text needs a QGuiApplication.
ApdMultiPicture ComposeApdMultiPicture(const CRmData& data, const ApdMultiTables& t, const ColorTable& palette,
                                       int zoom, int colorMode, bool contourLines);
