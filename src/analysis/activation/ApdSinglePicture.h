// The composed single-beat APD picture: the activation, repolarisation and
// APD maps side by side or one below the other, each with its colour bar,
// range labels in milliseconds, contour ticks and map-control mark, and the
// conduction velocity between the first two wave points under (or beside)
// the activation map. Widget-free (QImage and QPainter); text needs a
// QGuiApplication.
#pragma once

#include "analysis/activation/ApdSingleFiles.h"

#include <QImage>
#include <QPoint>

#include <array>

class CRmData;
struct ApdSingleTables;

struct ApdPictureSettings {
    int zoom = 1;              // 1 .. 4
    bool vertical = false;     // "Tile": false horizontal
    bool contourLines = true;
    bool mapControl = true;
    int colorMode = 1;         // 1 palette, 0 grey (high values dark)
    bool conductionVelocity = true;
    float fovX = 0, fovY = 0;  // mm over the region's width and height
    QPoint p0, p1;             // the first two wave points (region pixels)
};

struct ApdPicture {
    QImage image;  // RGB32, white background
    ApdPictureLayout layout;
};

// The region's background image, H rows of W (region coordinates).
std::vector<std::int16_t> RegionBackground(const CRmData& data);

ApdPicture ComposeApdPicture(const CRmData& data, const ApdSingleTables& t, const ColorTable& palette,
                             const ApdPictureSettings& s);

// Adds the marks of cursors 0 and 1 (the conduction velocity points) on the
// three maps, as the saved picture carries them.
void DrawApdCursorMarks(QImage& image, const CRmData& data, const ApdPictureLayout& layout, int zoom,
                        const std::array<QPoint, 4>& cursors, int count);

// Writes the picture as BMP or, for any other extension, in the format
// the extension names (JPEG); empty when written, else why not
// (imagefile::Save).
std::string SaveApdPicture(const QImage& image, const std::string& path);
