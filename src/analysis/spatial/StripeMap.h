// Widget-free core of the stripe space-time map: the path of a stripe, the
// samples of every frame along it (bilinear, as display levels), markers on
// the path, the velocity read-out between two picked points, the frame-range
// scroll bars and the stripe CSV.
#pragma once

#include "view/ControlPageRules.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class CRmData;
struct RmGeometry;
struct RmInfoBlock;

// The path along which a stripe is sampled: kind 1 its two end points, kind 3
// the 21 points of its curve, kind 2 the 61 points of its three curves (each
// joint once). Piece i runs from point i to point i + 1.
struct StripePath {
    int kind = 1;
    std::vector<QPoint> points;
    std::vector<int> lengths;      // per piece: the distance rounded to the nearest integer
    std::vector<double> ux, uy;    // per piece: unit step (0, 0 for a zero-length piece)
    std::vector<int> cumulative;   // c_0 = 0, c_{i+1} = c_i + l_i (one entry per point)
    int length = 0;                // L, the sum of the piece lengths
    int pieces = 0;                // pieces walked: 1 for kind 1, else points - 1
};

StripePath MakeStripePath(int kind, std::vector<QPoint> points);
// The path of stripe `stripe` of the measurement's main image (its curves are
// recomputed first); an empty path without a main image.
StripePath StripePathOf(CRmData& data, int stripe);
// The points listed by the wave display and the CSV: kind 1 twenty points of
// the line (A + j (B - A) / 20, truncating, j = 0..19) and its end; other
// kinds the path points.
std::vector<QPoint> StripeListPoints(const StripePath& path);

// The samples of a map: the background profile (L levels) and N = E - S rows
// of L levels, row k for frame S + k.
struct StripeMapSamples {
    int length = 0;  // L
    int rows = 0;    // N
    int start = 0;   // S
    std::vector<std::int16_t> back;
    std::vector<std::int16_t> map;  // N x L
};

// The sample positions of the walk along the path (exactly L of them).
std::vector<std::pair<double, double>> StripeWalk(const StripePath& path);

// Samples frames S .. E - 1 (and the background) of a measurement given by its
// planes along the path. Positions are held inside the ROI; a bilinear
// neighbour past the last column or row is the last one. Frames in parallel.
// False, with StripeMapMemoryText's message shown and `out` empty, when the
// map would not fit the memory limit (MaxMemSize) or cannot be allocated.
bool SampleStripeMap(const std::int16_t* frames, const std::int16_t* background,
                     const RmGeometry& g, const RmInfoBlock& info, const StripePath& path, int S,
                     int E, StripeMapSamples& out, bool parallel = true);
std::string StripeMapMemoryText();

// The display level of a frame value and the grey level of a background value.
std::int16_t StripeFrameLevel(int value, const RmGeometry& g, const RmInfoBlock& info);
int StripeBackLevel(int value, const RmGeometry& g, const RmInfoBlock& info);

// The image point of a marker at path position q: on piece i with
// c_i <= q < c_{i+1} at A_i + (q - c_i) u_i (truncated); q >= L the last point.
QPoint StripeMarkerPoint(const StripePath& path, int q);
// The three default marker positions: 0, L / 2, L.
inline int StripeDefaultMarker(int marker, int L)
{
    return marker == 0 ? 0 : (marker == 1 ? L / 2 : L);
}

// The velocity read-out between p1 and p2 (drawing-area pixels) over the
// face-on map rectangle (left, top, right, bottom). A rectangle of zero
// height or width counts as no path pixels or no frames.
std::string StripeVelocityText(QPoint p1, QPoint p2, int L, int S, int E, const QRect& map,
                               float umPerPixel, float samplingTime);

// The new value of a frame-range bar (the Control page's scroll codes,
// view::control::CodeOfAction of a slider action): a line moves by 1 (right
// only below frameCount - 3), a page by 10 (left above 10, right below
// frameCount - 12), the thumb gives its position; then held in
// 0 .. frameCount - 2.
int StepStripeFrame(int value, view::control::ScrollCode code, int thumb, int frameCount);
// Moves S or E and drags the other along so that S <= E.
void SetStripeRange(bool isStart, int value, int& S, int& E);

// The lines of the stripe CSV: frames S .. E inclusive at the list points.
// Values outside the ROI are read at the nearest ROI pixel.
std::vector<std::string> StripeCsvLines(const CRmData& data, const StripePath& path, int S,
                                        int E, float umPerPixel);

// Rotation, distance and aspect spins of the map window (the 3D view has
// its own limits, Surface3D.h).
int StepMapRotation(int value, int step, int limit);
float StepMapDistance(float d, int step);
float StepMapAspect(float a, int step);
