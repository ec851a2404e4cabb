/*
 * Works out the mark's rectangle for one map origin, then paints it at each origin, taking the
 * averaging radius and shape switches from the measurement's info block.
 */
#include "analysis/activation/CursorMark.h"

#include "data/RmRecords.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>

CursorMarkShape CursorMarkBox(QPoint o, QPoint c, int z, int r, bool circle, bool softCubic)
{
    CursorMarkShape s;
    // This box does not grow with zoom: it stays 6 pixels wide around the zoomed pixel's top left
    // corner.
    if (softCubic) {
        s = {false, o.x() + c.x() * z - 3, o.y() + c.y() * z - 3, o.x() + c.x() * z + 3,
             o.y() + c.y() * z + 3};
    } else if (r == 0) {
        // With origin 0, cursor 5 and zoom 2 the box runs from 7 to 14 exclusive: the zoomed pixel
        // 10 to 11, three pixels before it and two after.
        s = {false, o.x() + c.x() * z - 3, o.y() + c.y() * z - 3, o.x() + (c.x() + 1) * z + 2,
             o.y() + (c.y() + 1) * z + 2};
    } else {
        // Radius 1 in the same case spans 6 to 16, three zoomed pixels plus 2 on either side.
        s = {circle, o.x() + (c.x() - r) * z - 2, o.y() + (c.y() - r) * z - 2,
             o.x() + (c.x() + r + 1) * z + 2, o.y() + (c.y() + r + 1) * z + 2};
    }
    return s;
}

void DrawCursorMark(QPainter& dc, const std::vector<QPoint>& origins, QPoint cursor, int zoom,
                    const RmInfoBlock& info, std::uint32_t color)
{
    // Paired with the restore below, so the caller's pen, brush, hints and composition mode
    // survive.
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    dc.setPen(QPen(Qt::white, 1));
    dc.setBrush(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
    for (const QPoint& o : origins) {
        const CursorMarkShape s = CursorMarkBox(o, cursor, zoom, info.spatialRadius,
                                                info.circle != 0, info.softCubic != 0);
        // A 1-pixel outline of a w-wide rectangle covers w + 1 pixels: the
        // exclusive right and bottom edges stay unpainted.
        const QRect box(s.left, s.top, s.right - s.left - 1, s.bottom - s.top - 1);
        if (s.ellipse)
            dc.drawEllipse(box);
        else
            dc.drawRect(box);
    }
    dc.restore();
}
