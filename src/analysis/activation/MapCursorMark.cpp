/*
 * Turns a cursor and the wave filter settings into the mark's bounds at one map origin, as plain
 * arithmetic without drawing.
 */
#include "analysis/activation/MapCursorMark.h"

MapCursorMark CursorMarkShape(QPoint o, QPoint c, int z, int r, bool circle, bool softCubic)
{
    MapCursorMark m;
    const int px = o.x() + c.x() * z, py = o.y() + c.y() * z;
    if (softCubic) {
        m = {false, px - 3, py - 3, px + 3, py + 3};
    } else if (r <= 0) {
        // A negative radius is treated as 0, which keeps the box from inverting.
        m = {false, px - 3, py - 3, o.x() + (c.x() + 1) * z + 2, o.y() + (c.y() + 1) * z + 2};
    } else {
        m = {circle, o.x() + (c.x() - r) * z - 2, o.y() + (c.y() - r) * z - 2,
             o.x() + (c.x() + r + 1) * z + 2, o.y() + (c.y() + r + 1) * z + 2};
    }
    return m;
}
