// How one frame of a measurement becomes the pixels of its image.
//
// Each ROI pixel becomes a display level L through the display block's gain,
// offset, averaging and value scale; a level beyond the threshold is painted
// with the colour table (or as grey), every other pixel shows the background
// as grey G. Four modes share these rules: the measurement's own background,
// the background of another measurement, a picture, and the superimposition
// of two measurements in red and green; each has an interpolated-zoom
// variant. RenderImage works on plain inputs (planes, records, table) so it
// runs without a whole measurement; CRmImg calls it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DibBuffer;
struct ColorTable;
struct RmGeometry;
struct RmInfoBlock;

// The planes and records of one measurement as a renderer reads them.
struct ImagePlanes {
    const std::int16_t* frame = nullptr;       // the frame shown, full frame (W x H)
    const std::int16_t* background = nullptr;  // background image (W x H)
    const RmGeometry* geometry = nullptr;
    const RmInfoBlock* info = nullptr;  // the measurement's own block (partner: monitor values)
};

enum class ImageRenderMode {
    Plain,            // own background
    OtherBackground,  // background of another measurement (image source 1)
    Picture,          // a picture under the frame (image source 2)
    Overlay,          // two measurements in red and green (merge on)
};

struct ImageRenderInput {
    ImageRenderMode mode = ImageRenderMode::Plain;
    bool interpolated = false;           // "interpolation": zoomed bitmap with bilinear zoom
    ImagePlanes self;                    // this measurement: frame, background, geometry
    const RmInfoBlock* block = nullptr;  // display block: gains, thresholds, switches, zoom
    const ColorTable* table = nullptr;
    ImagePlanes other;  // OtherBackground: background + geometry; Overlay: all
    // Picture: as loaded (plain) or resampled to the zoomed size (interpolated);
    // null or empty = no picture.
    const DibBuffer* picture = nullptr;
    // true: a renderer that counts through its look-up tables leaves the
    // counts (histogram, coloured pixels, count text) to CountKeptLevels and
    // sets stats.countsKept; the others count at once as always.
    bool deferCounts = false;
};

struct ImageRenderStats {
    std::array<std::int32_t, 256> histogram{};  // coloured pixels per level (added to)
    std::int32_t colored = 0;                   // coloured pixels (overlay: over 1)
    std::int32_t colored2 = 0;                  // overlay: over 2
    bool counted = false;                       // false: interpolated, no count made
    std::string pixelCountText;                 // "(%d/%d)", "(%d:%d/%d)" or empty
    bool countsKept = false;  // deferred: the work kept the levels, CountKeptLevels counts them
};

// What every 16-bit value and background value looks like under one set of
// display settings, kept between renderings (defined where the renderer is).
struct ImageRenderTables;

// Scratch planes (full frame size) of the interpolated renderers and the
// look-up tables of the plain ones, kept by the caller so that a rendering
// allocates nothing once they have their size and builds its tables only
// when the display settings change. A copy carries its own tables.
struct ImageRenderWork {
    ImageRenderWork();
    ~ImageRenderWork();
    ImageRenderWork(const ImageRenderWork& other);
    ImageRenderWork& operator=(const ImageRenderWork& other);
    ImageRenderWork(ImageRenderWork&&) noexcept;
    ImageRenderWork& operator=(ImageRenderWork&&) noexcept;

    std::vector<std::int16_t> planes[3];
    std::vector<std::int32_t> rows[4];  // one output row of values, levels, greys
    std::unique_ptr<ImageRenderTables> tables;
};

// The zoomed bitmap size of the interpolated renderers: z >= 1: z * roi;
// z < 0: roiW / -z cut down to a multiple of 4 by roiH / -z; 0 counts as 1.
void InterpolatedSize(int roiW, int roiH, int zoom, int& outW, int& outH);

// Renders one frame into `out` (resized to the ROI size, or the zoomed size
// when interpolated). Missing planes render nothing and return false.
bool RenderImage(const ImageRenderInput& in, DibBuffer& out, ImageRenderStats& stats,
                 ImageRenderWork& work);

// The picture resampled to outW x outH for the interpolated picture mode
// (bilinear, +0.5 truncated; the last source row and column nearest; other
// target pixels black), rows stored so that it shows upright in a DIB.
// Completes `stats` of a rendering made with deferCounts that set
// stats.countsKept, from the levels `work` kept of it: the very counts the
// rendering would have made at once. What the work kept holds until its next
// rendering; countsKept is cleared.
void CountKeptLevels(const ImageRenderWork& work, ImageRenderStats& stats);

void ResamplePicture(const DibBuffer& src, int outW, int outH, DibBuffer& out);
