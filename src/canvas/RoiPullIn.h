// Keeping a wave point inside the ROI together with the area around it.
#pragma once

#include <QPoint>

namespace canvas {

// Pulls a point in so that the area of radius r around it lies in an ROI of
// roiW x roiH; the lower bound wins.
inline QPoint PullIn(QPoint p, int r, int roiW, int roiH)
{
    if (p.x() + r > roiW - 1)
        p.setX(roiW - r - 1);
    if (p.y() + r > roiH - 1)
        p.setY(roiH - r - 1);
    if (p.x() < r)
        p.setX(r);
    if (p.y() < r)
        p.setY(r);
    return p;
}

}  // namespace canvas
