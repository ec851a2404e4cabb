// The two-data wave comparison: placing the second measurement's points at
// the first measurement's distances from a base point, the point a click
// moves, the averages of the point waves and the CSV file. Widget-free.
#pragma once

#include <QPoint>

#include <optional>
#include <string>
#include <vector>

// The point at distance d from base (bx, by) in a region of W x H: below
// when by + d < H, else above when by - d > 0, else right when bx + d < W,
// else left (possibly outside). Coordinates truncated.
QPoint PloqPlacePoint(QPoint base, double d, int W, int H);

// The used point whose fixed distance differs least from the click's
// distance to the base, when that difference is at most 5 pixels.
std::optional<int> PloqNearestPoint(const std::vector<double>& distances, QPoint base, QPoint click);
// That point moved onto the click's direction at its fixed distance.
QPoint PloqPointAtAngle(QPoint base, QPoint click, double distance);

// avg[k] = sum of the waves' values at k / wave count, for `frames` frames.
std::vector<double> PloqAverage(const std::vector<std::vector<double>>& waves, int frames);

struct PloqHalf {
    std::vector<QPoint> points;              // used points
    std::vector<std::vector<double>> waves;  // their values per frame
    std::vector<double> average;
    int frames = 0;
};
// The CSV lines; the lower half's columns only when `lower` is given
// (a second measurement exists and the window is fixed), and only for
// frames below its frame count.
std::vector<std::string> PloqCsvLines(const PloqHalf& upper, const PloqHalf* lower);
