// The tile panel's renderers: one frame of a measurement (alone, merged with
// its partner, or over a picture) as a 24-bit tile image, at the ROI's own
// size or enlarged by the tile scale with interpolation.
//
// The renderers are pure: int16 planes and records in, a bottom-up BGR
// DibBuffer out (tile row 0 is the ROI's last row). They allocate nothing once
// the output and the work planes have their size.
//
// Per pixel, from the display block (gains, offsets, thresholds, switches)
// and the geometry (value scale vs, averaging a):
//   G    image gain, negated when the invert switch is 0;
//   T, P from t10 = 10 threshold + pseudo-colour flag: T = t10 / 10, P when
//        t10 % 10 > 0 (C division), so a negative threshold gives T =
//        threshold + 1 and no colouring;
//   grey g(b) = clamp(((b + monitor offset) x monitor gain) / (vs 64) / 10);
//   level L(d) = trunc((d + trunc(image offset x a x vs)) G / (a 32 vs) + base)
//        (kernels/DisplayLevel.h).
#pragma once

#include "kernels/DisplayLevel.h"

#include <cstdint>
#include <vector>

class DibBuffer;
struct ColorTable;
struct RmGeometry;
struct RmInfoBlock;

namespace tile {

// The planes of one measurement as the renderers read them: full frames
// (width x height of the geometry), frame k at k x width x height.
struct TilePlanes {
    const std::int16_t* frames = nullptr;
    const std::int16_t* background = nullptr;
    const RmGeometry* geometry = nullptr;
};

struct TileInput {
    TilePlanes self;
    TilePlanes partner;                  // merged tiles only
    const RmInfoBlock* info = nullptr;   // the measurement's display block
    const ColorTable* table = nullptr;
    const DibBuffer* picture = nullptr;  // overlay tiles: the (resampled) picture
};

struct TileTerms;

// The grey of every background value and the level of every int16 value
// under one set of terms, kept while the terms stay (a panel renders many
// tiles with the same display block).
struct TileLookup {
    std::vector<std::uint8_t> grey;    // index value + 32768
    std::vector<std::int32_t> level;  // index value + 32768
    bool valid = false;
    int monOffset = 0, monGain = 0, vs = 0, G = 0, base = 0;
    double offsetTrunc = 0, denom = 0;
    // Rebuilds the tables when the terms differ from the kept ones.
    void Prepare(const TileTerms& t);
};

// Frame-sized scratch planes of the enlarged renderers, and the lookup
// tables of the ROI-size single tile.
struct TileWork {
    std::vector<std::int16_t> work1, work2, work3, scratch;
    TileLookup lookup;
};

// The constant terms of one rendering: the display level's (G, base, the
// offset, its whole part and the denominator; Level for the ROI-size
// renderers, LevelF in floating point throughout for the enlarged ones and
// 3D) and the rest of the display block's.
struct TileTerms : DisplayLevel {
    int T = 0;
    bool P = false;
    int monOffset = 0, monGain = 0;
    int vs = 1;
    float averaging = 1;
    int filterMode = 0;
    bool eliminateNeg = false, real = false, baseSwitch = false;

    static TileTerms Make(const RmInfoBlock& info, const RmGeometry& geometry);
    int Grey(std::int64_t b) const;
    // Raw-image grey of background b and difference d.
    int RawGrey(int b, double d) const;
};

// The threshold split of the display: T and P of t10 = 10 threshold + flag.
void SplitThreshold(int threshold, int pseudoColor, int& T, bool& P);

// Size of an enlarged tile: trunc(roi x s).
int ScaledExtent(int roiExtent, double s);

// The whole part of a sampling position: trunc(p) for p > 0, else
// trunc(p - 1) (an exact negative whole number gets the next lower one).
int WholePart(double p);

// Single tile at ROI size, frame k (range checked by the caller); with
// `work` its lookup tables are used (and kept) for the grey and the level.
void RenderFrame(const TileInput& in, int k, DibBuffer& out, TileWork* work = nullptr);
void RenderFrameScaled(const TileInput& in, int k, double s, DibBuffer& out, TileWork& work);
// Merged tile: the partner frame k as well.
void RenderDualFrame(const TileInput& in, int k, DibBuffer& out);
void RenderDualFrameScaled(const TileInput& in, int k, double s, DibBuffer& out, TileWork& work);
// Tile over the picture of in.picture.
void RenderOverlayFrame(const TileInput& in, int k, DibBuffer& out);
void RenderOverlayFrameScaled(const TileInput& in, int k, double s, DibBuffer& out,
                              TileWork& work);

// The grey of the background alone: at ROI size (s = 0) or enlarged by s
// with the interpolation rules of the enlarged tiles.
void RenderBackgroundGrey(const TileInput& in, double s, DibBuffer& out);

// The negated merge shift split into a whole part and a fraction in [0, 1).
void SplitShift(double shift, int& whole, double& fraction);

}  // namespace tile
