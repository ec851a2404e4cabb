// Pexmora's readers: the first image of a data file and the few header
// values its tile shows, for every format the browser lists; and the grey
// picture of a tile. Thread-safe: each call works on its own result, and
// messages are collected in it (the view shows them after the scan).
#pragma once

#include "thumbnails/ThumbnailScan.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace thumbs {

struct Thumbnail {
    bool ok = false;
    // The geometry the reader set (a failed read keeps what it set, its
    // preset or 0).
    int width = 0, height = 0, roiX = 0, roiY = 0, roiWidth = 0, roiHeight = 0;
    int frameCount = 0;
    int valueScale = 0;
    float averaging = 0.0f;
    float samplingTime = 0.0f;
    // width x height, row by row; for a frame of more than
    // kWholeFrameValues values, only the rows `keptRows` by the columns
    // `keptColumns` (each ascending) that its picture at the tile size
    // `keptFor` samples.
    std::vector<std::int16_t> image;
    std::vector<int> keptRows, keptColumns;
    int keptForWidth = 0, keptForHeight = 0;
    bool Kept() const { return keptForWidth != 0; }
    // The largest value inside the gain's 10-pixel margin, found while a
    // kept frame was read (the whole frame is not at hand to find it).
    int marginMaximum = -32768;
    std::string comment;
    std::vector<std::string> messages;  // to show after the scan
};

// A frame of up to this many values is held whole; a larger one is read in
// pieces, and only what its picture samples is kept.
inline constexpr std::size_t kWholeFrameValues = std::size_t(1) << 22;
// The frame is read in pieces of this many bytes.
inline constexpr std::size_t kFramePieceBytes = std::size_t(1) << 20;

// By the lower-case extension: ".rsh", ".dmh"/".dml", ".dmm", ".gsd", ".frm",
// ".afm", ".tiff"/".tif"; anything else fails. A frame beyond
// kWholeFrameValues is kept for the picture of a w x h tile.
Thumbnail ReadThumbnail(const std::string& path, int w = kTile, int h = kTile);

Thumbnail ReadGsdImage(const std::string& path, int w = kTile, int h = kTile);
Thumbnail ReadRshImage(const std::string& path);
Thumbnail ReadDmlImage(const std::string& path, int w = kTile, int h = kTile);
Thumbnail ReadDmmImage(const std::string& path, int w = kTile, int h = kTile);
Thumbnail ReadFrmImage(const std::string& path);
Thumbnail ReadAfmImage(const std::string& path);
Thumbnail ReadTiffImage(const std::string& path, int w = kTile, int h = kTile);

// "FrmSize = %d, SamplingTime = %.2fmsec, Averaging=%.1f" (zero values for a
// failed read).
std::string TileInfo(const Thumbnail& t);
// "%s (%dx%d)": the name and the region size.
std::string TileCaption(const std::string& name, const Thumbnail& t);

// The grey picture of a tile of w x h pixels: the region scaled by
// min((w - 40) / W, (h - 40) / H, 3), its width rounded up to a multiple of
// 4, sampled bilinearly, with the gain from the largest value inside a
// 10-pixel margin. `left` and `top` place it in the tile.
struct GrayPicture {
    QImage image;  // Format_RGB888, upright
    int left = 0, top = 0;
    int gain = 1;
};
// A kept frame (see Thumbnail) draws only at the tile size it was kept for;
// at another size the picture is empty.
GrayPicture RenderGrayImage(const Thumbnail& t, int w = kTile, int h = kTile);

}  // namespace thumbs
