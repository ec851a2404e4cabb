// The cursor mark of the map windows: the pixel area that the measurement's
// pixel wave averages around a cursor, drawn at each map origin in the
// cursor's wave colour with a white 1-pixel outline. Every map window with
// cursors (and the pictures that carry their marks) draws them by this rule.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

class QPainter;
struct RmInfoBlock;

struct CursorMarkShape {
    bool ellipse = false;
    // left, top, right, bottom; right and bottom exclusive.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const CursorMarkShape&) const = default;
};

// The shape at one map origin (ox, oy) for cursor (cx, cy) in map pixels at
// zoom z: soft-cubic first, then radius 0, then the disc or square box.
CursorMarkShape CursorMarkBox(QPoint origin, QPoint cursor, int zoom, int radius, bool circle,
                              bool softCubic);

// Draws the mark of `cursor` at every origin, filled with `color`
// (0x00BBGGRR, a WAVE_COLORS entry), radius and switches from `info`.
void DrawCursorMark(QPainter& dc, const std::vector<QPoint>& origins, QPoint cursor, int zoom,
                    const RmInfoBlock& info, std::uint32_t color);
