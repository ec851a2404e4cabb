// The isochrone timing map: N + 1 frames at equal steps between the start
// and the end frame, the outline of each frame's above-threshold area drawn
// in a colour that runs through the map colour table, over the background in
// grey; a 400 x 400 picture centred on the region of interest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DibBuffer;
struct MapPalette;
struct RmGeometry;
struct RmInfoBlock;

inline constexpr int kTimingSize = 400;

// Magnification of the region in the picture: 4 for regions of at most
// 100 x 100 pixels, else the smaller of 400 / width and 400 / height.
float TimingScale(int roiWidth, int roiHeight);

// Frame and colour steps of N lines: (end - start) / N (1 when 0) and
// colourCount / N.
int TimingFrameStep(int startFrame, int endFrame, int lines);

// The timing map's palette: the "TimeMapColor" file when it names a file
// that opens (an empty one gives 0 colours), else the red ramp of 30
// entries. Entries are kept red, green, blue.
void LoadTimingPalette(MapPalette& palette, const std::string& path);
// Reads a colour file into the palette (colour count := lines used); false
// (palette unchanged) when the name is empty or the file cannot be opened.
bool ReadTimingPalette(MapPalette& palette, const std::string& path);

struct TimingIsochrone {
    int frame = 0;
    int colorIndex = 0;  // the entry used (limited to colourCount - 1)
    bool drawn = false;  // false: no pixel above the threshold
};

// Draws the whole picture (white outside the region) into `picture`
// (400 x 400, 24-bit bottom-up) and returns the isochrones in order.
// `frames`, `background` are the measurement's full images.
std::vector<TimingIsochrone> ComputeTimingMap(const std::int16_t* frames,
                                              const std::int16_t* background,
                                              const RmGeometry& geometry, const RmInfoBlock& info,
                                              int lines, const MapPalette& palette,
                                              DibBuffer& picture);

// A white 400 x 400 picture (no measurement).
void WhiteTimingPicture(DibBuffer& picture);

// The interval text: "interval = \n%.2f msec".
std::string TimingIntervalText(int startFrame, int endFrame, int lines, float samplingTimeMs);
