// Where a wave's point marker is drawn in a window's picture, so that a test
// presses on the drawing the user sees rather than on a rectangle the window
// computes.
#pragma once

#include "support/GuiInput.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

namespace guitest {

// The first pixel, row by row from the top, of exactly the colour `rgb`
// (0xRRGGBB) inside `area` of `picture`: a pixel of the marker drawn in
// that colour, at its top (a pointer line from it runs down to its box).
inline std::optional<QPoint> FirstPixelOf(const QImage& picture, const QRect& area, QRgb rgb)
{
    const QRect a = area.intersected(picture.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if ((picture.pixel(x, y) & 0xffffff) == (rgb & 0xffffff))
                return QPoint(x, y);
    return std::nullopt;
}

// Presses on the marker drawn in `rgb` inside `area` of `picture`, drags it
// to `to` and lets go there, all in `target`'s coordinates (the picture is
// shown at its (0, 0)); false when no marker of that colour is drawn.
inline bool DragDrawnMarker(QWidget* target, const QImage& picture, const QRect& area, QRgb rgb, QPoint to)
{
    const auto marker = FirstPixelOf(picture, area, rgb);
    if (!marker)
        return false;
    Mouse(target, QEvent::MouseButtonPress, *marker);
    Mouse(target, QEvent::MouseMove, to);
    Mouse(target, QEvent::MouseButtonRelease, to);
    return true;
}

}  // namespace guitest
