/*
 * Turns one frame of a measurement into a 24-bit tile by combining, for each pixel, a level from
 * the difference value, a grey from the background and the switches of the display block. The
 * ROI-size renderers walk the ROI rows directly and write them bottom-up. The enlarged difference
 * renderers first put a smoothed copy of the frame into a TileWork plane, then let ForEachScaled
 * visit the output pixels, Locate find the source position and ValueAt read it. Both routes end in
 * the same compose functions, which choose between grey, colour table, picture and merge colours.
 * The caller's TileWork is the state shared between calls: its planes are overwritten, while its
 * lookup tables stay until the terms change, so two renderings must not use one TileWork at the
 * same time.
 */
#include "tilepanel/TileRender.h"

#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "kernels/SampleBilinearRotated.h"
#include "kernels/SmoothDirectional3x3.h"
#include "platform/NumericCast.h"
#include "data/RmRecords.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace tile {

namespace {


// Takes 64 bits so that products of gains and offsets are clamped before they are narrowed to int.
inline int Clamp255(std::int64_t v) { return int(std::clamp<std::int64_t>(v, 0, 255)); }

inline void PutGrey(std::uint8_t* px, int v) { px[0] = px[1] = px[2] = std::uint8_t(v); }

inline void PutBgr(std::uint8_t* px, int b, int g, int r)
{
    px[0] = std::uint8_t(b);
    px[1] = std::uint8_t(g);
    px[2] = std::uint8_t(r);
}

// The band is taken in 64 bits: base and threshold come from the link.
inline bool InBand(const TileTerms& t, int L)
{
    // Both limits are strict: with base 100 and T 10 the band holds levels 91 to 109. With
    // eliminateNeg set the lower limit falls away, so level 0 is in the band too. With T 0 and the
    // switch clear no level is in the band.
    const std::int64_t base = t.base;
    return L < base + t.T && (t.eliminateNeg || L > base - t.T);
}

// Rule 4 of the single tile: the level as grey, inverted unless the base
// switch is set.
inline void PutLevelGrey(const TileTerms& t, int L, std::uint8_t* px)
{
    // The clamp comes before the inversion, so a level of 300 becomes 255 and then 0, instead of a
    // negative value that would wrap in the byte.
    int v = Clamp255(L);
    if (!t.baseSwitch)
        v = 255 - v;
    PutGrey(px, v);
}

// The band test comes first, so a small level shows the background grey g whatever the colour flag
// says. Outside the band the table is used when P is set, and the level's own grey otherwise.
void ComposeSingle(const TileTerms& t, const ColorTable& table, int L, int g, std::uint8_t* px)
{
    if (InBand(t, L)) {
        PutGrey(px, g);
    } else if (t.P) {
        const std::uint8_t* e = table.Entry(Clamp255(L));
        // Filter mode 2 lets the background show through by averaging table colour and grey: 200
        // and 101 give 150.
        if (t.filterMode == 2) {
            for (int c = 0; c < 3; ++c) px[c] = std::uint8_t(std::min((e[c] + g) / 2, 255));
        } else {
            PutBgr(px, e[0], e[1], e[2]);
        }
    } else {
        PutLevelGrey(t, L, px);
    }
}

const std::uint8_t kWhite[3] = {255, 255, 255};

// `pic`: the picture's pixel at the tile pixel (white outside the picture).
void ComposeOverlay(const TileTerms& t, const ColorTable& table, int L, const std::uint8_t* pic,
                    std::uint8_t* px)
{
    // Same order of cases as ComposeSingle, with the picture's pixel in the place of the
    // background grey.
    if (InBand(t, L)) {
        PutBgr(px, pic[0], pic[1], pic[2]);
    } else if (t.P) {
        const std::uint8_t* e = table.Entry(Clamp255(L));
        if (t.filterMode == 2) {
            for (int c = 0; c < 3; ++c) px[c] = std::uint8_t((pic[c] + e[c]) / 2);
        } else {
            PutBgr(px, e[0], e[1], e[2]);
        }
    } else {
        PutLevelGrey(t, L, px);
    }
}

// The merged pixel from both levels (clamped to 0..255 before they are
// compared), the measurement's grey g and the partner's grey m (negative:
// none).
void ComposeDual(const TileTerms& t, bool backgroundOnly, int L1, int L2, int g, int m,
                 std::uint8_t* px)
{
    // Clamping first limits what can count as active: with base 128 and T 130 the limit is 258,
    // which no clamped level exceeds, so neither measurement is coloured. Only the upper side is
    // tested here; eliminateNeg and P play no part in merged tiles.
    L1 = Clamp255(L1);
    L2 = Clamp255(L2);
    const bool A1 = L1 > t.base + t.T;
    const bool A2 = L2 > t.base + t.T;
    // Background-only keeps the plain table with filter mode 2 as well.
    if (t.filterMode != 2 || backgroundOnly) {
        // The measurement drives red and the partner green, so pixels active in both turn
        // yellowish. With neither active, background-only mixes the partner's grey into blue: g
        // 100 and m 80 give blue 130 and green and red 50. A negative m falls through to the plain
        // grey.
        if (A1 && !A2)
            PutBgr(px, 0, 0, L1);
        else if (A1 && A2)
            PutBgr(px, 0, L2, L1);
        else if (A2)
            PutBgr(px, 0, L2, 0);
        else if (backgroundOnly && m >= 0)
            PutBgr(px, std::min(m + g / 2, 255), g / 2, g / 2);
        else
            PutGrey(px, g);
        return;
    }
    // In this mode a third of the grey lies under the colours, so the sums need a cap: g 90 gives
    // h 30, and a level of 240 would reach 270 without it.
    const int h = g / 3;
    if (A1 && !A2)
        PutBgr(px, h, h, std::min(L1 + h, 255));
    else if (A1 && A2)
        PutBgr(px, h, std::min(L2 + h, 255), std::min(L1 + h, 255));
    else if (A2)
        PutBgr(px, h, std::min(L2 + h, 255), h);
    else
        PutGrey(px, g);
}

// Copies the geometry's sizes so that ROI coordinates can be turned into offsets in a full-frame
// plane. Row 0 is the ROI's top row.
struct Dims {
    int W, H, roiX, roiY, rw, rh;
    explicit Dims(const RmGeometry& g)
        : W(g.width), H(g.height), roiX(g.roiX), roiY(g.roiY), rw(g.roiWidth), rh(g.roiHeight)
    {
    }
    std::size_t FrameWords() const { return std::size_t(W) * std::size_t(H); }
    std::ptrdiff_t Index(int x, int y) const
    {
        // With W 100, roiX 10 and roiY 5, ROI pixel (2, 3) is at 8 x 100 + 12 = 812.
        return std::ptrdiff_t(roiY + y) * W + roiX + x;
    }
};

// Difference value of ROI pixel (x, y), smoothed unless the filter mode is 1
// or the pixel is on the ROI border.
inline int SmoothedAt(const TileTerms& t, const Dims& d, const std::int16_t* f, int x, int y)
{
    const std::int16_t* mid = f + d.Index(0, y);
    // The 3x3 neighbourhood of a border pixel would reach outside the ROI, so border pixels keep
    // their raw value. An ROI less than three pixels wide or high is therefore not smoothed at
    // all.
    if (t.filterMode == 1 || x <= 0 || y <= 0 || x >= d.rw - 1 || y >= d.rh - 1)
        return mid[x];
    return SmoothDirectional3x3At(mid - d.W, mid, mid + d.W, x);
}

// A frame-sized copy of `src` whose inner ROI pixels are smoothed unless the
// filter mode is 1.
void SmoothedCopy(const TileTerms& t, const Dims& d, const std::int16_t* src,
                  std::vector<std::int16_t>& dst)
{
    dst.resize(d.FrameWords());
    // The whole frame is copied first so that the ROI border and the area around the ROI hold the
    // raw values. The loop then reads only src and writes only dst, so the two must be different
    // planes; otherwise a pixel would be filtered from neighbours that are already smoothed.
    std::copy(src, src + d.FrameWords(), dst.begin());
    if (t.filterMode == 1)
        return;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(d.rh, d.rw * platform::kNsPerSampleFiltered))
    for (int y = 1; y < d.rh - 1; ++y) {
        const std::int16_t* mid = src + d.Index(0, y);
        std::int16_t* out = dst.data() + d.Index(0, y);
        for (int x = 1; x < d.rw - 1; ++x)
            out[x] = std::int16_t(SmoothDirectional3x3At(mid - d.W, mid, mid + d.W, x));
    }
}

// Where output pixel (ox, oy) of an enlarged tile reads (centred output
// coordinates, oy counted upward).
struct ScaledPos {
    // c and r may be used to read a plane only for rules 1 to 4; with rule 5 they can be unset or
    // outside the ROI.
    int rule = 5;    // 1 interpolate, 2-4 one pixel, 5 nothing
    int c = 0, r = 0;  // ROI column, ROI row from the top
    double fx = 0, fy = 0;
};

// Divides the centred output position by the scale and splits it into a source pixel and a
// fraction. With rw 10 and s 2, ox -3 gives -1.5, so ix is -2, fx 0.5 and the column 5 - 2 = 3.
ScaledPos Locate(int ox, int oy, double s, int rw, int rh)
{
    ScaledPos p;
    const double px = double(ox) / s, py = double(oy) / s;
    const int ix = WholePart(px), iy = WholePart(py);
    p.fx = px - ix;
    p.fy = py - iy;
    const int hw = rw / 2, hh = rh / 2;
    // Rule 1 stops one short of the right and top limits because ValueAt also reads the next
    // column and the row above. Rule 2 covers that last column and row with a single pixel.
    if (-hw <= ix && ix < hw - 1 && -hh <= iy && iy < hh - 1) {
        p.rule = 1;
    } else if (-hw <= ix && ix < hw && -hh <= iy && iy < hh) {
        // The next two rules exist because WholePart moves an exact negative whole number down by
        // one. With rh 10 and s 2 the lowest output row is at -5, which becomes -6 = -hh - 1, and
        // rule 3 brings it back to the ROI's bottom row. Rule 4 does the same for the left column.
        p.rule = 2;
    } else if (iy == -hh - 1) {
        p.rule = 3;
        p.c = hw + ix;
        p.r = rh - 1;
        // Rule 3 fixes only the row, so the column still needs its own check; at the lower left
        // corner it is -1 and the pixel becomes rule 5.
        if (p.c < 0 || p.c >= rw)
            p.rule = 5;
        return p;
    } else if (ix == -hw - 1) {
        p.rule = 4;
        p.c = 0;
        p.r = rh - hh - iy - 1;
        if (p.r < 0 || p.r >= rh)
            p.rule = 5;
        return p;
    } else {
        return p;
    }
    p.c = hw + ix;
    p.r = rh - hh - iy - 1;
    return p;
}

// The value of a frame-sized plane at a located position (rules 1 to 4).
inline int ValueAt(const Dims& d, const std::int16_t* plane, const ScaledPos& p)
{
    // Must not be called with rule 5, whose position may lie outside the plane.
    const std::int16_t* at = plane + d.Index(p.c, p.r);
    if (p.rule != 1)
        return *at;
    // (ix + 1) is the next column, (iy + 1) the row above.
    const double v00 = at[0], v10 = at[1], v01 = at[-d.W], v11 = at[-d.W + 1];
    // Weights the four neighbours by the fractions: 10 and 20 in the row with 30 and 40 above them
    // give 25 at fx = fy = 0.5. A fraction of exactly 1 is allowed and selects the neighbour
    // alone.
    const double v = (1.0 - p.fy) * ((1.0 - p.fx) * v00 + p.fx * v10) +
                     p.fy * ((1.0 - p.fx) * v01 + p.fx * v11);
    return TruncD(v);
}

}  // namespace

void SplitThreshold(int threshold, int pseudoColor, int& T, bool& P)
{
    // Formed in 64 bits so that ten times a large threshold cannot overflow. Threshold 20 with
    // flag 1 gives 201, so T is 20 and P is set. Threshold -3 with flag 1 gives -29, so T is -2
    // and the remainder -9 leaves P clear; with flag 0 T stays -3.
    const std::int64_t t10 = std::int64_t(threshold) * 10 + pseudoColor;
    T = int(t10 / 10);
    P = t10 % 10 > 0;
}

int ScaledExtent(int roiExtent, double s) { return TruncD(double(roiExtent) * s); }

// For p above 0 the remaining fraction is in [0, 1), for the others in (0, 1]: -1.5 gives -2 and
// 0.5, while 0 gives -1 and 1. Locate's edge rules depend on this, so plain floor cannot replace
// it on its own.
int WholePart(double p) { return p > 0 ? TruncD(p) : TruncD(p - 1.0); }

void SplitShift(double shift, int& whole, double& fraction)
{
    // A shift that is not finite counts as no shift. A shift of 1.25 is negated to -1.25 and split
    // by floor into -2 and 0.75, so the fraction is not negative in either direction.
    const double v = std::isfinite(shift) ? -shift : 0.0;
    const double f = std::floor(v);
    whole = TruncD(f);
    fraction = v - f;
}

TileTerms TileTerms::Make(const RmInfoBlock& info, const RmGeometry& geometry)
{
    TileTerms t;
    // The cast assigns only the DisplayLevel part of t; the fields TileTerms adds are filled
    // below.
    static_cast<DisplayLevel&>(t) = DisplayLevel::Make(info, geometry);
    SplitThreshold(info.threshold, info.pseudoColor, t.T, t.P);
    t.monOffset = info.monitorOffset;
    t.monGain = info.monitorGain;
    t.vs = geometry.valueScale;
    t.averaging = geometry.averaging;
    t.filterMode = info.filterMode;
    t.eliminateNeg = info.eliminateNeg != 0;
    t.real = info.real != 0;
    t.baseSwitch = info.unsignedDisplay != 0;
    return t;
}

int TileTerms::Grey(std::int64_t b) const
{
    // (x / (vs 64)) / 10 == x / (vs 640) for C division by a divisor whose
    // second factor is positive.
    const std::int64_t div = std::int64_t(vs) * 640;
    // A value scale of 0 gives black instead of a division by zero.
    if (div == 0)
        return 0;
    // For b 300, offset 20, gain 500 and vs 1 this is 160000, and 160000 / 640 = 250. The divisor
    // is a multiple of 640 and so cannot be -1, which means the 32-bit quotient below cannot
    // overflow even for INT32_MIN.
    const std::int64_t x = (b + monOffset) * monGain;
    // 32-bit division where the operands fit (the usual case), which is
    // several times cheaper.
    if (x >= INT32_MIN && x <= INT32_MAX && div <= INT32_MAX && div >= INT32_MIN)
        return Clamp255(std::int32_t(x) / std::int32_t(div));
    return Clamp255(x / div);
}

int TileTerms::RawGrey(int b, double d) const
{
    // The difference is divided by the averaging and truncated toward zero before it is added: -25
    // at an averaging of 10 lowers the background by 2.
    return Grey(std::int64_t(b) + TruncD(d / double(averaging)));
}

void TileLookup::Prepare(const TileTerms& t)
{
    // The kept terms are the key of the tables. If Grey or Level comes to depend on another term,
    // that term must join both this comparison and the copies below, or old tables would be used
    // for new settings.
    if (valid && monOffset == t.monOffset && monGain == t.monGain && vs == t.vs && G == t.G &&
        base == t.base && offsetTrunc == t.offsetTrunc && denom == t.denom)
        return;
    monOffset = t.monOffset, monGain = t.monGain, vs = t.vs, G = t.G, base = t.base;
    offsetTrunc = t.offsetTrunc, denom = t.denom;
    grey.resize(65536);
    level.resize(65536);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(65536, 8 * platform::kNsPerSampleMoved))
    // Entry i stands for value i - 32768, so each int16 value has its own entry and the threads
    // write to separate places.
    for (int i = 0; i < 65536; ++i) {
        grey[std::size_t(i)] = std::uint8_t(t.Grey(i - 32768));
        level[std::size_t(i)] = t.Level(i - 32768);
    }
    valid = true;
}

void RenderFrame(const TileInput& in, int k, DibBuffer& out, TileWork* work)
{
    const Dims d(*in.self.geometry);
    const TileTerms t = TileTerms::Make(*in.info, *in.self.geometry);
    const TileLookup* lut = nullptr;
    // The raw image depends on background and difference together, so tables over one value cannot
    // serve it. Prepare has to run here, before the parallel loop, because it rewrites tables that
    // the threads then only read.
    if (work && !t.real) {
        work->lookup.Prepare(t);
        lut = &work->lookup;
    }
    out.Resize(d.rw, d.rh);
    const std::int16_t* f = in.self.frames + std::size_t(k) * d.FrameWords();
    const std::int16_t* back = in.self.background;
    // An exception must not leave an OpenMP region, and the row buffer's resize can throw. Each
    // row therefore runs through the guard, and Rethrow is called once the loop has ended.
    platform::RegionGuard guard;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(d.rh, d.rw * 4 * platform::kNsPerSampleFiltered))
    for (int y = 0; y < d.rh; ++y) guard.Run([&] {
        // ROI row 0 is the top one while tile row 0 is the bottom one, hence the reversed row.
        std::uint8_t* px = out.Row(d.rh - 1 - y);
        const std::int16_t* fr = f + d.Index(0, y);
        const std::int16_t* br = back + d.Index(0, y);
        if (t.real) {
            for (int x = 0; x < d.rw; ++x, px += 3) PutGrey(px, t.RawGrey(br[x], double(fr[x])));
            return;
        }
        // The row's smoothed values first (one pass that vectorizes).
        thread_local std::vector<std::int32_t> row;
        // Each thread keeps its own buffer from row to row, so this allocates only until the
        // widest ROI has been seen.
        row.resize(std::size_t(d.rw));
        if (t.filterMode != 1 && y > 0 && y < d.rh - 1)
            SmoothDirectional3x3Row(fr - d.W, fr, fr + d.W, d.rw, row.data());
        else
            std::copy(fr, fr + d.rw, row.begin());
        if (lut) {
            // The pointers are moved to the entry of value 0 so that signed values index directly:
            // -5 reads entry 32763. This requires the smoothed values to stay within the int16
            // range.
            const std::int32_t* level = lut->level.data() + 32768;
            const std::uint8_t* grey = lut->grey.data() + 32768;
            for (int x = 0; x < d.rw; ++x, px += 3)
                ComposeSingle(t, *in.table, level[row[std::size_t(x)]], grey[br[x]], px);
        } else {
            for (int x = 0; x < d.rw; ++x, px += 3)
                ComposeSingle(t, *in.table, t.Level(row[std::size_t(x)]), t.Grey(br[x]), px);
        }
    });
    guard.Rethrow();
}

void RenderOverlayFrame(const TileInput& in, int k, DibBuffer& out)
{
    const Dims d(*in.self.geometry);
    const TileTerms t = TileTerms::Make(*in.info, *in.self.geometry);
    out.Resize(d.rw, d.rh);
    const std::int16_t* f = in.self.frames + std::size_t(k) * d.FrameWords();
    const DibBuffer* pic = in.picture;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(d.rh, d.rw * 8 * platform::kNsPerSampleFiltered))
    for (int y = 0; y < d.rh; ++y) {
        const int i = d.rh - 1 - y;
        std::uint8_t* px = out.Row(i);
        const std::int16_t* fr = f + d.Index(0, y);
        const std::int16_t* br = in.self.background + d.Index(0, y);
        for (int x = 0; x < d.rw; ++x, px += 3) {
            // The raw image ignores the picture, the filter and the threshold.
            if (t.real) {
                PutGrey(px, t.RawGrey(br[x], double(fr[x])));
                continue;
            }
            // The picture is read at the tile's own column and bottom-up row, without scaling, so
            // it has to match the tile's size; where it is smaller, or absent, white takes its
            // place.
            const std::uint8_t* pp = pic && x < pic->Width() && i < pic->Height()
                                         ? pic->Pixel(x, i)
                                         : kWhite;
            ComposeOverlay(t, *in.table, t.Level(SmoothedAt(t, d, f, x, y)), pp, px);
        }
    }
}

namespace {

// The partner's placement under the measurement: the negated merge shift
// split into whole parts and fractions, and the negated rotation.
struct PartnerPlacement {
    int X = 0, Y = 0;
    double fx = 0, fy = 0;
    double angle = 0;
    double gain = 0;
    explicit PartnerPlacement(const RmInfoBlock& info)
    {
        // Negated because the renderers go from a measurement pixel to the partner's pixel, the
        // reverse of moving the partner by the shift.
        SplitShift(info.mergeParams.xShift, X, fx);
        SplitShift(info.mergeParams.yShift, Y, fy);
        // Values that are not finite are replaced so that they do not reach the sampler or the
        // levels. A gain of 0 leaves the partner's level at the base.
        angle = std::isfinite(info.mergeParams.rotation) ? -info.mergeParams.rotation : 0.0;
        gain = std::isfinite(info.mergeParams.gain) ? info.mergeParams.gain : 0.0;
    }
};

// Levels of both measurements from the measurement's value and the
// partner's sample (truncated sums, as the ROI-size merged tile forms them).
struct DualLevels {
    // Image gain and base are taken from the measurement's terms for both levels, while off2 and
    // denom2 use the partner's own value scale and averaging.
    TileTerms t1;
    double off2 = 0, denom2 = 32;
    int vs2 = 1;
    double gain = 0;
    DualLevels(const RmInfoBlock& info, const RmGeometry& g1, const RmGeometry& g2, double mergeGain)
        : t1(TileTerms::Make(info, g1)), gain(mergeGain)
    {
        off2 = double(info.imageOffset) * double(g2.averaging) * double(g2.valueScale);
        denom2 = double(g2.valueScale) * double(g2.averaging) * 32.0;
        vs2 = g2.valueScale;
    }
    // L1 and L2 truncate the sum of value and offset before scaling; L1F and L2F truncate only the
    // end result. For value 10, offset 0.6, gain 64, denominator 32 and base 0, L1 gives 10 x 2 =
    // 20 and L1F gives 21.2, so 21.
    int L1(int ds) const { return TruncD(double(TruncD(ds + t1.offset)) * t1.G / t1.denom + t1.base); }
    int L2(int d2) const
    {
        return TruncD(double(TruncD(d2 + off2)) * t1.G * gain / denom2 + t1.base);
    }
    int L1F(double w) const { return TruncD((w + t1.offset) * t1.G / t1.denom + t1.base); }
    int L2F(double w) const { return TruncD((w + off2) * t1.G * gain / denom2 + t1.base); }
};

}  // namespace

void RenderDualFrame(const TileInput& in, int k, DibBuffer& out)
{
    const RmGeometry& g1 = *in.self.geometry;
    const RmGeometry& g2 = *in.partner.geometry;
    const Dims d(g1);
    const PartnerPlacement pl(*in.info);
    const DualLevels lv(*in.info, g1, g2, pl.gain);
    const TileTerms& t = lv.t1;
    const bool bgOnly = in.info->mergeBackgroundOnly != 0;
    const int pw = g2.roiWidth, ph = g2.roiHeight;
    out.Resize(d.rw, d.rh);
    const std::int16_t* f = in.self.frames + std::size_t(k) * d.FrameWords();
    // The partner is read at the same frame number, so k must be valid for both measurements.
    const std::int16_t* f2 =
        in.partner.frames + std::size_t(k) * std::size_t(g2.width) * std::size_t(g2.height);
    const BilinearRotatedSampler sampler(pl.fx, pl.fy, pl.angle, g2);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(d.rh, d.rw * 40 * platform::kNsPerSampleFiltered))
    for (int i = 0; i < d.rh; ++i) {
        const int y = d.rh - 1 - i;
        std::uint8_t* px = out.Row(i);
        const std::int16_t* br = in.self.background + d.Index(0, y);
        for (int x = 0; x < d.rw; ++x, px += 3) {
            // sr is the partner's row from the top. Without a shift, tile row 0 reads row ph - 1,
            // so the two ROIs meet at their left and bottom edges and not at their centres.
            const int sc = x + pl.X, sr = ph - 1 - i - pl.Y;
            // Keeps one pixel away from the partner's border, because the smoothing below samples
            // a 3x3 block around (sc, sr).
            const bool inner = 0 < sc && sc < pw - 1 && 0 < i + pl.Y && i + pl.Y < ph - 1;
            bool valid = false;
            int d2 = sampler.Sample(f2, sc, sr, valid);
            if (t.filterMode != 1 && inner) {
                int n[3][3];
                // The neighbours report into a separate flag so that valid keeps the answer for
                // the centre sample, which decides L1 below.
                bool v = false;
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) n[a][b] = sampler.Sample(f2, sc + b - 1, sr + a - 1, v);
                d2 = SmoothDirectional3x3(n);
            }
            // Without a valid partner sample the measurement's level is 0, so it does not colour
            // the pixel unless base + T is negative.
            const int L1 = valid ? lv.L1(SmoothedAt(t, d, f, x, y)) : 0;
            const int L2 = lv.L2(d2);
            const int g = t.Grey(br[x]);
            // Stays -1 near and beyond the partner's border, which tells ComposeDual that there is
            // no partner grey to mix in.
            int m = -1;
            if (inner) {
                bool v = false;
                const int pb = sampler.Sample(in.partner.background, sc, sr, v);
                m = Clamp255((std::int64_t(pb) + t.monOffset) * t.monGain / 64 / 10);
            }
            ComposeDual(t, bgOnly, L1, L2, g, m, px);
        }
    }
}

namespace {

// Runs `pixel(ox, oy, pos, px)` over every output pixel of an enlarged tile.
template <typename F>
void ForEachScaled(int rw, int rh, double s, DibBuffer& out, F&& pixel)
{
    // `pixel` is called from several threads at once, so it may write only to the px it is given
    // and must treat shared planes as read-only. It gets the tile row before the column.
    const int W = ScaledExtent(rw, s), H = ScaledExtent(rh, s);
    out.Resize(std::max(W, 0), std::max(H, 0));
    // The white is needed for odd sizes: W 21 runs ox from -10 to 9 and writes 20 columns, so the
    // last column keeps the fill, as does the top row for an odd H.
    out.Fill(255);
    if (W <= 0 || H <= 0)
        return;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(H, W * 16 * platform::kNsPerSampleFiltered))
    for (int oy = -(H / 2); oy < H / 2; ++oy) {
        std::uint8_t* px = out.Row(oy + H / 2);
        for (int ox = -(W / 2); ox < W / 2; ++ox, px += 3)
            pixel(Locate(ox, oy, s, rw, rh), oy + H / 2, ox + W / 2, px);
    }
}

}  // namespace

void RenderFrameScaled(const TileInput& in, int k, double s, DibBuffer& out, TileWork& work)
{
    const Dims d(*in.self.geometry);
    const TileTerms t = TileTerms::Make(*in.info, *in.self.geometry);
    // Smoothing is done on the source pixels before any interpolation, so the result of the filter
    // does not depend on the tile scale. The background is not smoothed.
    SmoothedCopy(t, d, in.self.frames + std::size_t(k) * d.FrameWords(), work.work1);
    const std::int16_t* w1 = work.work1.data();
    const std::int16_t* back = in.self.background;
    ForEachScaled(d.rw, d.rh, s, out, [&](const ScaledPos& p, int, int, std::uint8_t* px) {
        // Rule 5 has no source pixel, so both values are 0; the raw image then shows the grey of
        // background 0, which the monitor offset can make brighter than black.
        const int b = p.rule == 5 ? 0 : ValueAt(d, back, p);
        const int w = p.rule == 5 ? 0 : ValueAt(d, w1, p);
        if (t.real) {
            PutGrey(px, t.RawGrey(b, double(w)));
            return;
        }
        // Outside the ROI (rule 5) grey and level are 0.
        ComposeSingle(t, *in.table, p.rule == 5 ? 0 : t.LevelF(w), p.rule == 5 ? 0 : t.Grey(b),
                      px);
    });
}

void RenderOverlayFrameScaled(const TileInput& in, int k, double s, DibBuffer& out,
                              TileWork& work)
{
    const Dims d(*in.self.geometry);
    const TileTerms t = TileTerms::Make(*in.info, *in.self.geometry);
    SmoothedCopy(t, d, in.self.frames + std::size_t(k) * d.FrameWords(), work.work1);
    const std::int16_t* w1 = work.work1.data();
    const DibBuffer* pic = in.picture;
    ForEachScaled(d.rw, d.rh, s, out, [&](const ScaledPos& p, int row, int col, std::uint8_t* px) {
        const int w = p.rule == 5 ? 0 : ValueAt(d, w1, p);
        if (t.real) {
            // The background is needed only for the raw image, since the picture replaces it in
            // the other case.
            const int b = p.rule == 5 ? 0 : ValueAt(d, in.self.background, p);
            PutGrey(px, t.RawGrey(b, double(w)));
            return;
        }
        // Indexed by output pixel and not by the located source position, so the picture must
        // already have the size of the enlarged tile.
        const std::uint8_t* pp =
            pic && col < pic->Width() && row < pic->Height() ? pic->Pixel(col, row) : kWhite;
        ComposeOverlay(t, *in.table, p.rule == 5 ? 0 : t.LevelF(w), pp, px);
    });
}

void RenderDualFrameScaled(const TileInput& in, int k, double s, DibBuffer& out, TileWork& work)
{
    const RmGeometry& g1 = *in.self.geometry;
    const RmGeometry& g2 = *in.partner.geometry;
    const Dims d(g1);
    const PartnerPlacement pl(*in.info);
    const DualLevels lv(*in.info, g1, g2, pl.gain);
    const TileTerms& t = lv.t1;
    const bool bgOnly = in.info->mergeBackgroundOnly != 0;
    const int ph = g2.roiHeight;
    SmoothedCopy(t, d, in.self.frames + std::size_t(k) * d.FrameWords(), work.work1);
    // The partner resampled onto the measurement's ROI grid: its frame (0
    // where it has no pixel), then smoothed like the measurement's, and its
    // background (-1 where it has none).
    work.scratch.assign(d.FrameWords(), 0);
    // Only the ROI part is filled below. The planes are still frame-sized because Dims::Index and
    // SmoothedCopy address them like a full frame.
    work.work3.assign(d.FrameWords(), 0);
    const std::int16_t* f2 =
        in.partner.frames + std::size_t(k) * std::size_t(g2.width) * std::size_t(g2.height);
    const BilinearRotatedSampler sampler(pl.fx, pl.fy, pl.angle, g2);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(d.rh, d.rw * 16 * platform::kNsPerSampleFiltered))
    for (int y = 0; y < d.rh; ++y) {
        const int i = d.rh - 1 - y;
        for (int x = 0; x < d.rw; ++x) {
            const std::size_t at = std::size_t(d.Index(x, y));
            bool v = false;
            const int sv = sampler.Sample(f2, x + pl.X, ph - 1 - i - pl.Y, v);
            // Stored before the background is sampled, because the second call is given the same
            // flag.
            work.scratch[at] = std::int16_t(v ? sv : 0);
            const int pb = sampler.Sample(in.partner.background, x + pl.X, ph - 1 - i - pl.Y, v);
            work.work3[at] = std::int16_t(v ? pb : -1);
        }
    }
    // Needs the whole resampled plane, so it has to follow the loop, and it writes to a plane
    // other than scratch because the filter reads unsmoothed neighbours.
    SmoothedCopy(t, d, work.scratch.data(), work.work2);
    const std::int16_t* w1 = work.work1.data();
    const std::int16_t* w2 = work.work2.data();
    const std::int16_t* p3 = work.work3.data();
    const std::int16_t* back = in.self.background;
    ForEachScaled(d.rw, d.rh, s, out, [&](const ScaledPos& p, int, int, std::uint8_t* px) {
        int b = 0, w = 0, ww = 0, pb = 0;
        if (p.rule != 5) {
            b = ValueAt(d, back, p);
            w = ValueAt(d, w1, p);
            // The -1 marks take part in the interpolation: halfway between a mark and a value of
            // 100 the result is 49, which counts as a background.
            pb = ValueAt(d, p3, p);
            // At the edge positions of rules 3 and 4 the partner's value is taken as 0, while the
            // measurement and both backgrounds are still read.
            ww = p.rule <= 2 ? ValueAt(d, w2, p) : 0;
        }
        const std::int64_t div2 = std::int64_t(lv.vs2) * 64;
        // The check on div2 avoids a division by zero for a partner value scale of 0 and leaves
        // the pixel without a partner grey. With pb 200, offset 20, gain 500 and vs2 1 the grey is
        // 110000 / 64 = 1718, then 171.
        const int m = pb >= 0 && div2 != 0
                          ? Clamp255((std::int64_t(pb) + t.monOffset) * t.monGain / div2 / 10)
                          : -1;
        ComposeDual(t, bgOnly, lv.L1F(w), lv.L2F(ww), t.Grey(b), m, px);
    });
}

void RenderBackgroundGrey(const TileInput& in, double s, DibBuffer& out)
{
    const Dims d(*in.self.geometry);
    const TileTerms t = TileTerms::Make(*in.info, *in.self.geometry);
    const std::int16_t* back = in.self.background;
    // A scale of 0 or less selects the ROI-size image, where each pixel is read directly without
    // Locate.
    if (s <= 0) {
        out.Resize(d.rw, d.rh);
        for (int y = 0; y < d.rh; ++y) {
            std::uint8_t* px = out.Row(d.rh - 1 - y);
            const std::int16_t* br = back + d.Index(0, y);
            for (int x = 0; x < d.rw; ++x, px += 3) PutGrey(px, t.Grey(br[x]));
        }
        return;
    }
    ForEachScaled(d.rw, d.rh, s, out, [&](const ScaledPos& p, int, int, std::uint8_t* px) {
        // Positions outside the ROI get the grey of background 0 and not a fixed black: with
        // offset 20, gain 500 and vs 1 that is 10000 / 640 = 15.
        PutGrey(px, t.Grey(p.rule == 5 ? 0 : ValueAt(d, back, p)));
    });
}

}  // namespace tile
