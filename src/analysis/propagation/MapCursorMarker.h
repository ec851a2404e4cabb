// The cursor marker of the slope and time-constant map windows: the cursor
// mark drawn on three maps laid side by side (top edge 20, left edges 10,
// z x W + 80 and 2 x z x W + 150).
#pragma once

#include <QPoint>

#include <vector>

class QPainter;
struct RmInfoBlock;

// The three map origins for zoom z and ROI width W.
std::vector<QPoint> MapCursorOrigins(int zoom, int roiWidth);

// Draws the marker of cursor k (fill WAVE_COLORS[k]) at (cx, cy) in ROI pixels.
void DrawMapCursorMarker(QPainter& dc, int cursorIndex, QPoint cursor, int zoom, int roiWidth,
                         const RmInfoBlock& info);
// The same on the maps at `origins` (a picture whose maps stand elsewhere).
void DrawMapCursorMarker(QPainter& dc, int cursorIndex, QPoint cursor, int zoom,
                         const std::vector<QPoint>& origins, const RmInfoBlock& info);
