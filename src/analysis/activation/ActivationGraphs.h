// Geometry of the activation map's pictures, widget-free: the colour bar,
// the stripe graph and the pixel-count graph. The windows paint what these
// give; tests check the numbers.
#pragma once

#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"

#include <QPoint>

#include <cstdint>
#include <vector>

struct ActivationStripe;

// The colour bar as drawn on a picture of dispW x dispH: horizontal, 10
// pixels high along the bottom edge, or vertical, 10 pixels wide along the
// right edge with level 0 at the bottom. Level L shows grey 255 - L in mono
// and palette entry L in colour.
struct ActivationColorBar {
    DibBuffer bar;       // the drawn pixels
    QPoint at;           // their top-left corner on the picture
    QPoint frameFrom, frameTo;  // the white frame
    int sourceLength = 0;       // levels before stretching (256 when stretched)
};
ActivationColorBar MakeActivationColorBar(int dispW, int dispH, bool vertical, int colorMode,
                                          const ColorTable& palette);

// The picture with its colour bar (labels are the window's).
DibBuffer ComposeActivationPicture(const DibBuffer& picture, const ActivationColorBar* bar);

// A polyline piece of a graph: a line to `to` drawn with the curve pen or
// the black pen.
struct GraphSegment {
    QPoint from, to;
    bool curvePen = true;
};

// The stripe graph (400 x 200, frame (60, 10)-(390, 160)).
struct StripeGraph {
    std::vector<GraphSegment> segments;
    QPoint first, last;  // the boxes around the first and last point
};
// A profile whose activated points share one frame (or has none) draws them
// on the axis (y = 160); a stripe of length 0 puts every point at x = 60.
StripeGraph MakeStripeGraph(const ActivationStripe& stripe);

// The pixel-count graph (400 x 200): n points from the start frame on the
// left to the last step on the right, whatever the processing order.
struct PixelCountGraph {
    std::vector<QPoint> points;
    int width = 330;     // w of the frame (60, 10)-(w + 60, 160)
    std::int32_t peak = 0;
};
// One step draws one point at x = 60; counts that are all 0 lie on the axis.
PixelCountGraph MakePixelCountGraph(const std::vector<std::int32_t>& counts, bool inverse);
