// The one mapping between a measurement's image pixels and the screen.
//
// A zoom z > 0 shows each image pixel as z x z screen pixels; z < 0 shows
// every -z-th pixel (the image shrunk by -z); a zoom of 0 counts as 1.
// Integer divisions truncate toward zero.
#pragma once

#include <QPoint>

namespace imagezoom {

constexpr int Effective(int zoom) { return zoom == 0 ? 1 : zoom; }

// An image length or offset on the screen: v z, or v / -z.
constexpr int ToScreen(int v, int zoom)
{
    zoom = Effective(zoom);
    return zoom > 0 ? v * zoom : v / -zoom;
}

// A screen offset from the image's origin in image pixels: v / z, or v (-z).
constexpr int ToImage(int v, int zoom)
{
    zoom = Effective(zoom);
    return zoom > 0 ? v / zoom : v * -zoom;
}

inline QPoint ToScreen(QPoint p, int zoom)
{
    return QPoint(ToScreen(p.x(), zoom), ToScreen(p.y(), zoom));
}

inline QPoint ToImage(QPoint p, int zoom)
{
    return QPoint(ToImage(p.x(), zoom), ToImage(p.y(), zoom));
}

// Screen pixels per image pixel: z, or 1 / -z.
constexpr double Scale(int zoom)
{
    zoom = Effective(zoom);
    return zoom > 0 ? double(zoom) : 1.0 / double(-zoom);
}

}  // namespace imagezoom
