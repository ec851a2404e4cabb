// The mark of a cursor on a map window: the area over which the pixel wave
// at the cursor is averaged, drawn at one map origin. Every map window with
// cursors draws its marks by this rule (CDlgAPD2Map::DrawCursorMark).
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>

struct MapCursorMark {
    bool ellipse = false;
    // Left, top and the exclusive right and bottom of the shape.
    int left = 0, top = 0, right = 0, bottom = 0;
    QRect Rect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const MapCursorMark&) const = default;
};

// Origin o of the map, cursor c in map pixels, zoom z, and the wave filter of
// the measurement: averaging radius r, circle and soft-cubic switches (the
// soft-cubic switch is tested first).
MapCursorMark CursorMarkShape(QPoint o, QPoint c, int z, int radius, bool circle, bool softCubic);
