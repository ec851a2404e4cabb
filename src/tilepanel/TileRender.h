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
//   level L(d) = trunc((d + trunc(image offset x a x vs)) G / (a 32 vs) + base).
#pragma once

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

// Frame-sized scratch planes of the enlarged renderers.
struct TileWork {
    std::vector<std::int16_t> work1, work2, work3, scratch;
};

// The constant terms of one rendering.
struct TileTerms {
    int G = 0, base = 0, T = 0;
    bool P = false;
    int monOffset = 0, monGain = 0;
    int vs = 1;
    float averaging = 1;
    double offset = 0;  // image offset x a x vs, not truncated
    int offsetTrunc = 0;
    double denom = 32;  // a x 32 x vs
    int filterMode = 0;
    bool eliminateNeg = false, real = false, baseSwitch = false;

    static TileTerms Make(const RmInfoBlock& info, const RmGeometry& geometry);
    int Grey(std::int64_t b) const;
    // Level of a value in integer form (ROI-size renderers).
    int Level(int d) const;
    // Level in floating point throughout (enlarged renderers, 3D).
    int LevelF(double w) const;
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

// Single tile at ROI size, frame k (range checked by the caller).
void RenderFrame(const TileInput& in, int k, DibBuffer& out);
void RenderFrameScaled(const TileInput& in, int k, double s, DibBuffer& out, TileWork& work);
// Merged tile: the partner frame k as well.
void RenderDualFrame(const TileInput& in, int k, DibBuffer& out);
void RenderDualFrameScaled(const TileInput& in, int k, double s, DibBuffer& out, TileWork& work);
// Tile over the picture of in.picture.
void RenderOverlayFrame(const TileInput& in, int k, DibBuffer& out);
void RenderOverlayFrameScaled(const TileInput& in, int k, double s, DibBuffer& out,
                              TileWork& work);

// The negated merge shift split into a whole part and a fraction in [0, 1).
void SplitShift(double shift, int& whole, double& fraction);

}  // namespace tile
