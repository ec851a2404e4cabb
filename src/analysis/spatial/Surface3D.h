// Widget-free core of the 3D surface view and of the stripe map's relief:
// display levels and background greys of the ROI, the flat-or-coloured rule
// and the vertex and colour arrays that the OpenGL windows compile into
// their display list (one quad strip per row pair), plus the limits of
// their spin and scroll controls.
#pragma once

#include <cstdint>
#include <vector>

struct ColorTable;
struct RmGeometry;
struct RmInfoBlock;
struct StripeMapSamples;

// Levels of the ROI pixels of frame `frame` (W x H, row-major): the raw value,
// smoothed by the directional 3 x 3 filter inside the border unless the
// filter mode is 1, through the display level formula.
void ComputeSurfaceLevels(const std::int16_t* frames, const RmGeometry& g,
                          const RmInfoBlock& info, int frame, std::vector<std::int16_t>& levels);
// Grey image of the ROI background, W x H x 3 bytes (R = G = B).
void MakeSurfaceGrey(const std::int16_t* background, const RmGeometry& g,
                     const RmInfoBlock& info, std::vector<std::uint8_t>& grey);

// The relief's rule: flat when v < B + T and (remove-negative or v > B - T).
bool SurfaceIsFlat(int v, const RmInfoBlock& info);

// Quad strips: `strips` strips of `perStrip` vertices each; xyz and rgb hold
// three floats per vertex.
struct SurfaceArrays {
    int strips = 0;
    int perStrip = 0;
    std::vector<float> xyz, rgb;
};

// The relief of a W x H level buffer over its grey image.
void BuildSurfaceArrays(const std::vector<std::int16_t>& levels,
                        const std::vector<std::uint8_t>& grey, int W, int H,
                        const RmInfoBlock& info, const ColorTable& table, SurfaceArrays& out);
// The stripe map's mesh: rows along the path, columns along time (scaled by
// the aspect); flat when B - T < v < B + T (remove-negative: -32768 < v).
void BuildStripeMeshArrays(const StripeMapSamples& s, const RmInfoBlock& info,
                           const ColorTable& table, float aspect, bool flat2D, SurfaceArrays& out);

// Spin limits of the 3D view.
int StepSurfaceRotationY(int value, int step);  // -5 per step, -85 .. 85
int StepSurfaceRotationX(int value, int step);  // -5 per step, -80 .. 80
float StepSurfaceDistance(float d, int step);   // +0.5 per step, -50 .. -1

// Frames of a relief movie: start, start + step, ... <= end (a step below 1
// counts as 1); none when end < start.
int SurfaceMovieFrames(int start, int end, int step);
