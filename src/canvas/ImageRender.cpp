#include "canvas/ImageRender.h"

#include "canvas/DibBuffer.h"
#include "canvas/ImageRenderPath.h"
#include "data/ColorTable.h"
#include "data/ImageZoom.h"
#include "data/RmRecords.h"
#include "kernels/CpuFeatures.h"
#include "kernels/DisplayThreshold.h"
#include "kernels/SampleBilinearRotated.h"
#include "kernels/SmoothDirectional16.h"
#include "kernels/SmoothDirectional3x3.h"
#include "platform/NumericCast.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <immintrin.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

// The directional smoothing of one display row in the processor forms
// (kernels/CpuFeatures.h). The arithmetic is integer (and an exact division
// by 3), so each gives the same values.
template <kernels::CpuLevel>
inline __attribute__((always_inline)) void SmoothDisplayRowOf(const std::int16_t* up, const std::int16_t* mid,
                                                              const std::int16_t* down, int n, std::int32_t* out)
{
    SmoothDirectional3x3Row(up, mid, down, n, out);
}
QV_CPU_FORMS(void, SmoothDisplayRow, SmoothDisplayRowOf,
             (const std::int16_t* up, const std::int16_t* mid, const std::int16_t* down, int n, std::int32_t* out),
             (up, mid, down, n, out))

// The pixels of one row from the looks of its values (`look`: 3 pixel bytes,
// 0xFF000000 when not coloured) and its background greys (0 to 255):
// the grey where not coloured, else the look, or in filter mode 2 (`Blend`)
// the look and the grey blended byte by byte, (e + g) / 2 rounded down.
// Eight pixels at a time are made as 32-bit words, packed to 24 bytes by two
// shuffles and written as 32 bytes, whose last 8 the next pixels overwrite;
// the last pixels one by one. The baseline form makes every pixel alone: its
// processor has no byte shuffle, which the compiler would make one byte at a
// time.
using PixelWords = std::uint32_t __attribute__((vector_size(32)));

// (No function takes or returns these vectors: PixelRow's forms are
// compiled for other processors than such a function would be, and the
// calling conventions for vectors differ; at -O0 nothing inlines the call.)
template <bool Blend, kernels::CpuLevel L>
inline void PixelRowOf(const std::uint32_t* look, const std::uint8_t* grey, int n, std::uint8_t* px)
{
    using Bytes = std::uint8_t __attribute__((vector_size(32)));
    int k = 0;
    for (; L != kernels::CpuLevel::Baseline && 3 * k + 32 <= 3 * n; k += 8, px += 24) {
        // The 8 greys widened to words by vector zero-extensions (an 8-byte
        // vector type would be widened one byte at a time).
        using GreyBytes = std::uint8_t __attribute__((vector_size(16)));
        using GreyHalves = std::uint16_t __attribute__((vector_size(32)));
        using GreyWords = std::uint16_t __attribute__((vector_size(16)));
        using Quads = std::uint64_t __attribute__((vector_size(16)));
        PixelWords e;
        std::uint64_t greys8;
        std::memcpy(&e, look + k, 32);
        std::memcpy(&greys8, grey + k, 8);
        const GreyHalves halves = __builtin_convertvector(GreyBytes(Quads{greys8, 0}), GreyHalves);
        const GreyWords low = __builtin_shufflevector(halves, halves, 0, 1, 2, 3, 4, 5, 6, 7);
        const PixelWords g = __builtin_convertvector(low, PixelWords) * 0x010101u;
        using Signed = std::int32_t __attribute__((vector_size(32)));
        const PixelWords c = Blend ? (e & g) + (((e ^ g) & 0xFEFEFEu) >> 1) : e;
        const PixelWords none = PixelWords(Signed(e) >> 31);  // all ones when not coloured
        const PixelWords pixels = (g & none) | (c & ~none);
        // Within each 16 bytes: the 3 bytes of each word first; then the
        // words holding them side by side.
        const Bytes bytes = Bytes(pixels);
        const Bytes lanes = __builtin_shufflevector(bytes, bytes, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12,
                                                    13, 14, 15, 15, 15, 15, 16, 17, 18, 20, 21, 22,
                                                    24, 25, 26, 28, 29, 30, 31, 31, 31, 31);
        const PixelWords words = PixelWords(lanes);
        const PixelWords packed = __builtin_shufflevector(words, words, 0, 1, 2, 4, 5, 6, 7, 7);
        std::memcpy(px, &packed, 32);
    }
    for (; k < n; ++k, px += 3) {
        const std::uint32_t e = look[k], g = 0x010101u * grey[k];
        const std::uint32_t c = Blend ? (e & g) + (((e ^ g) & 0xFEFEFEu) >> 1) : e;
        const std::uint32_t p = std::int32_t(e) < 0 ? g : c;
        px[0] = std::uint8_t(p), px[1] = std::uint8_t(p >> 8), px[2] = std::uint8_t(p >> 16);
    }
}

template <kernels::CpuLevel L>
inline __attribute__((always_inline)) void PixelRowForm(const std::uint32_t* look, const std::uint8_t* grey, int n,
                                                        bool blend, std::uint8_t* px)
{
    if (blend)
        PixelRowOf<true, L>(look, grey, n, px);
    else
        PixelRowOf<false, L>(look, grey, n, px);
}
QV_CPU_FORMS(void, PixelRow, PixelRowForm,
             (const std::uint32_t* look, const std::uint8_t* grey, int n, bool blend, std::uint8_t* px),
             (look, grey, n, blend, px))

// ---------------------------------------------------------------------------
// The permute rows (canvas/ImageRenderPath.h): 64 pixels at a time in
// AVX-512 lanes. Each value's level comes from the arithmetic LevelRow does,
// in the same order and rounding (sign-extended value plus offset times gain
// wrapping in 32 bits, converted to float, divided by the divisor, the base
// added, truncated; a float beyond int gives INT_MIN as F2I does), the
// threshold rule from two comparisons, the clamped level's colour from the
// three byte planes of the colour table (four registers of 64 entries each,
// two two-register permutes and a select by the level's top bit). Then the
// grey where not coloured or the byte blend, and the three planes
// interleaved into 192 bytes of 24-bit pixels by two permutes per 64 bytes.

namespace {

struct PermuteTerms {
    std::int32_t off = 0, g = 0;  // offset term and signed gain
    float denom = 1, base = 0;
    std::int32_t hi = 0, lo = 0;  // coloured: L >= hi, or (lower) L <= lo
    bool lower = false;
    // Both bounds met alike by the level clamped to 0..255 (1 <= hi <= 255,
    // 0 <= lo <= 254): the rule then asks the clamped byte.
    bool byteBounds = false;
    alignas(64) std::uint8_t planes[3][256] = {};  // blue, green, red of each level's look
};

// The permute indexes of the interleaving: output byte j = 64 t + i is byte
// j % 3 (blue, green, red) of pixel j / 3. First blue or green into one
// register (`pair`, green from 64 on), then red put in (`third`, red from 64
// on, the rest kept in place).
struct InterleaveIndexes {
    alignas(64) std::uint8_t pair[3][64];
    alignas(64) std::uint8_t third[3][64];
    constexpr InterleaveIndexes() : pair{}, third{}
    {
        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < 64; ++i) {
                const int j = 64 * t + i, p = j / 3, c = j % 3;
                pair[t][i] = std::uint8_t(c == 1 ? 64 + p : p);
                third[t][i] = std::uint8_t(c == 2 ? 64 + p : i);
            }
    }
};
constexpr InterleaveIndexes kInterleave;

// After two signed 32 -> 16 packs and one unsigned 16 -> 8 pack of four
// registers, byte 16 l + 4 q + r holds word 4 l + r of register q: the
// permute back to pixel order.
struct PackOrder {
    alignas(64) std::uint8_t index[64];
    constexpr PackOrder() : index{}
    {
        for (int p = 0; p < 64; ++p) {
            const int q = p / 16, w = p % 16, l = w / 4, r = w % 4;
            index[p] = std::uint8_t(16 * l + 4 * q + r);
        }
    }
};
constexpr PackOrder kPackOrder;

#define QV_PERMUTE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

QV_PERMUTE_TARGET inline __m512i LevelsOf16(const std::int16_t* v, __m512i off, __m512i g,
                                            __m512 denom, __m512 base)
{
    const __m512i s =
        _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)));
    const __m512 f = _mm512_cvtepi32_ps(_mm512_mullo_epi32(_mm512_add_epi32(s, off), g));
    return _mm512_cvttps_epi32(_mm512_add_ps(_mm512_div_ps(f, denom), base));
}

template <bool Blend, bool ByteBounds>
QV_PERMUTE_TARGET int PermuteRowOf(const PermuteTerms& t, const std::int16_t* V,
                                   const std::uint8_t* greys, int n, std::uint8_t* px)
{
    const __m512i off = _mm512_set1_epi32(t.off), g = _mm512_set1_epi32(t.g);
    const __m512 denom = _mm512_set1_ps(t.denom), base = _mm512_set1_ps(t.base);
    const __m512i hi = _mm512_set1_epi32(t.hi), lo = _mm512_set1_epi32(t.lo);
    const __m512i hiByte = _mm512_set1_epi8(char(t.hi)), loByte = _mm512_set1_epi8(char(t.lo));
    const __m512i one = _mm512_set1_epi8(1);
    __m512i plane[3][4];
#pragma GCC unroll 4
    for (int c = 0; c < 3; ++c)
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) plane[c][q] = _mm512_load_si512(t.planes[c] + 64 * q);
    const __m512i packOrder = _mm512_load_si512(kPackOrder.index);
    __m512i pair[3], third[3];
#pragma GCC unroll 4
    for (int k = 0; k < 3; ++k) {
        pair[k] = _mm512_load_si512(kInterleave.pair[k]);
        third[k] = _mm512_load_si512(kInterleave.third[k]);
    }
    int k = 0;
    for (; k + 64 <= n; k += 64, px += 192) {
        __m512i L[4];
        std::uint64_t coloured = 0;
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            L[q] = LevelsOf16(V + k + 16 * q, off, g, denom, base);
            if constexpr (ByteBounds)
                continue;
            __mmask16 m = _mm512_cmpge_epi32_mask(L[q], hi);
            if (t.lower)
                m = __mmask16(m | _mm512_cmple_epi32_mask(L[q], lo));
            coloured |= std::uint64_t(m) << (16 * q);
        }
        // Levels clamped to 0..255 by the saturating packs, back in pixel order.
        const __m512i idx = _mm512_permutexvar_epi8(
            packOrder,
            _mm512_packus_epi16(_mm512_packs_epi32(L[0], L[1]), _mm512_packs_epi32(L[2], L[3])));
        if constexpr (ByteBounds)
            coloured = _mm512_cmpge_epu8_mask(idx, hiByte) |
                       (t.lower ? _mm512_cmple_epu8_mask(idx, loByte) : __mmask64(0));
        const __m512i grey = _mm512_loadu_si512(greys + k);
        const __mmask64 top = _mm512_movepi8_mask(idx);
        __m512i out[3];
#pragma GCC unroll 4
        for (int c = 0; c < 3; ++c) {
            __m512i e =
                _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(plane[c][0], idx, plane[c][1]),
                                       _mm512_permutex2var_epi8(plane[c][2], idx, plane[c][3]));
            if constexpr (Blend)  // (e + g) / 2 rounded down: the rounded-up mean less the odd bit
                e = _mm512_sub_epi8(_mm512_avg_epu8(e, grey),
                                    _mm512_and_si512(_mm512_xor_si512(e, grey), one));
            out[c] = _mm512_mask_blend_epi8(__mmask64(coloured), grey, e);
        }
#pragma GCC unroll 4
        for (int j = 0; j < 3; ++j) {
            const __m512i bg = _mm512_permutex2var_epi8(out[0], pair[j], out[1]);
            _mm512_storeu_si512(px + 64 * j, _mm512_permutex2var_epi8(bg, third[j], out[2]));
        }
    }
    return k;
}

// The permute rows for the whole 64-pixel pieces of a row of n; returns the
// pixels made (the rest is left to LookRow and PixelRow).
QV_PERMUTE_TARGET int PermuteRow(const PermuteTerms& t, const std::int16_t* V,
                                 const std::uint8_t* greys, int n, bool blend, std::uint8_t* px)
{
    if (t.byteBounds)
        return blend ? PermuteRowOf<true, true>(t, V, greys, n, px)
                     : PermuteRowOf<false, true>(t, V, greys, n, px);
    return blend ? PermuteRowOf<true, false>(t, V, greys, n, px)
                 : PermuteRowOf<false, false>(t, V, greys, n, px);
}

#undef QV_PERMUTE_TARGET

std::atomic<bool> g_allowPermuteRows{true};
std::atomic<std::int64_t> g_permutedPixels{0};

}  // namespace

namespace imagerender {

void AllowPermuteRows(bool allow)
{
    g_allowPermuteRows.store(allow, std::memory_order_relaxed);
}

bool PermuteRowsAvailable()
{
    return kernels::HasAvx512BytePermutes();
}

std::int64_t PermutedPixels()
{
    return g_permutedPixels.load(std::memory_order_relaxed);
}

}  // namespace imagerender

namespace {

// Float to int, truncating toward zero; a value the int cannot hold (or not a
// number) gives INT_MIN, as the processor's conversion does.
inline int F2I(float f)
{
    return (f > -2147483904.0f && f < 2147483648.0f) ? int(f) : INT_MIN;
}
inline int D2I(double d)
{
    return (d > -2147483649.0 && d < 2147483648.0) ? int(d) : INT_MIN;
}

// 32-bit integer arithmetic that wraps as the processor does.
inline std::int32_t AddW(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}
inline std::int32_t MulW(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) * std::uint32_t(b));
}

// The display terms of a block for one measurement.
struct Terms {
    int g = 0;             // image gain, negated when "inverse" is off
    int base = 0;          // display base
    int thr = 0;           // threshold
    int moff = 0;          // monitor offset
    int mg = 0;            // monitor gain (tenths)
    int off = 0;           // image offset
    int offTerm = 0;       // trunc(off x av x sc)
    float av = 0;          // averaging
    float scf = 0;         // value scale as float
    float denom = 0;       // av x 32 x sc
    double greyDiv = 640;  // 64 x sc x 10 (a value scale of 0 counts as 1 here)
    bool colour = false, elimNeg = false, unsignedDisp = false, real = false;
    bool blend = false;   // filter mode 2 "Transparent&Filter"
    bool smooth = false;  // filter mode not 1
};

Terms MakeTerms(const RmInfoBlock& b, const RmGeometry& geo)
{
    Terms t;
    t.g = b.inverse ? b.imageGain : -b.imageGain;
    t.base = b.displayBase;
    t.thr = b.threshold;
    t.moff = b.monitorOffset;
    t.mg = b.monitorGain;
    t.off = b.imageOffset;
    t.av = geo.averaging;
    t.scf = float(geo.valueScale);
    t.offTerm = F2I(float(t.off) * t.av * t.scf);
    t.denom = t.av * 32.0f * t.scf;
    t.greyDiv = 640.0 * (geo.valueScale != 0 ? geo.valueScale : 1);
    t.colour = b.pseudoColor != 0;
    t.elimNeg = b.eliminateNeg != 0;
    t.unsignedDisp = b.unsignedDisplay != 0;
    t.real = b.real != 0;
    t.blend = b.filterMode == 2;
    t.smooth = b.filterMode != 1;
    return t;
}

// trunc(trunc(X / (64 x sc)) / 10) is trunc(X / (640 x sc)); the double
// quotient of two integers below 2^31 never rounds across an integer, so the
// truncated double division is exact (and vectorizes where idiv does not).
inline int DivTrunc(std::int32_t x, double d)
{
    return int(double(x) / d);
}

inline int GreyOf(const Terms& t, int b)
{
    return DivTrunc(MulW(AddW(b, t.moff), t.mg), t.greyDiv);
}

inline int RealGreyOf(const Terms& t, int p, int b)
{
    return Clamp255(DivTrunc(MulW(AddW(AddW(F2I(float(p) / t.av), b), t.moff), t.mg), t.greyDiv));
}

// Display levels of one row of values (plain renderers).
void LevelRow(const Terms& t, const std::int32_t* S, int n, std::int32_t* L)
{
    const float base = float(t.base), denom = t.denom;
    const std::int32_t off = t.offTerm, g = t.g;
#pragma omp simd
    for (int k = 0; k < n; ++k) L[k] = F2I(float(MulW(AddW(S[k], off), g)) / denom + base);
}

// Background greys of one row, clamped.
template <typename T>
void GreyRow(const Terms& t, const T* b, int n, std::int32_t* G)
{
    const std::int32_t moff = t.moff, mg = t.mg;
    const double d = t.greyDiv;
#pragma omp simd
    for (int k = 0; k < n; ++k)
        G[k] = Clamp255(DivTrunc(MulW(AddW(std::int32_t(b[k]), moff), mg), d));
}

inline void PutGrey(std::uint8_t* px, int v)
{
    px[0] = px[1] = px[2] = std::uint8_t(v);
}

// The common colouring rules for level L. `partner` is the blend partner of
// filter mode 2 (3 bytes) or null to blend with the grey Gc. Returns true when
// the pixel is coloured; a pixel that is not coloured is written with Gc only
// when `writeGrey`.
inline bool ColourPixel(const Terms& t, const ColorTable& table, int L, int Gc,
                        const std::uint8_t* partner, std::uint8_t* px, std::int32_t* hist,
                        bool writeGrey)
{
    const bool coloured = IsBeyondThreshold(L, t.base, t.thr, t.elimNeg);
    if (!coloured) {
        if (writeGrey)
            PutGrey(px, Gc);
        return false;
    }
    const int Lc = Clamp255(L);
    if (t.colour) {
        ++hist[Lc];
        const std::uint8_t* e = table.Entry(Lc);
        if (t.blend) {
            if (partner) {
                px[0] = std::uint8_t((e[0] + partner[0]) / 2);
                px[1] = std::uint8_t((e[1] + partner[1]) / 2);
                px[2] = std::uint8_t((e[2] + partner[2]) / 2);
            } else {
                px[0] = std::uint8_t((e[0] + Gc) / 2);
                px[1] = std::uint8_t((e[1] + Gc) / 2);
                px[2] = std::uint8_t((e[2] + Gc) / 2);
            }
        } else {
            px[0] = e[0];
            px[1] = e[1];
            px[2] = e[2];
        }
    } else {
        PutGrey(px, t.unsignedDisp ? Lc : 255 - Lc);
    }
    return true;
}

// Value of pixel (x, row from the top) of a full plane, or 0 outside it.
inline int PlaneAt(const std::int16_t* plane, const RmGeometry& g, int x, int y)
{
    if (x < 0 || y < 0 || x >= g.width || y >= g.height)
        return 0;
    return plane[std::ptrdiff_t(y) * g.width + x];
}

constexpr std::uint8_t kWhite[3] = {255, 255, 255};

// Zoomed pictures of at least this many pixels render with several threads.
constexpr std::int64_t kParallelPixels = std::int64_t(1) << 20;

// The picture pixel at (x, row from the bottom), or white outside the picture.
inline const std::uint8_t* PicturePixel(const DibBuffer* pic, int x, int row)
{
    if (!pic || x < 0 || row < 0 || x >= pic->Width() || row >= pic->Height())
        return kWhite;
    return pic->Pixel(x, row);
}

// Copies the picture into the bitmap place by place, counted from the bottom
// left corner; places the picture does not cover become white.
void CopyPicture(const DibBuffer* pic, DibBuffer& out)
{
    for (int row = 0; row < out.Height(); ++row) {
        std::uint8_t* d = out.Row(row);
        int n = 0;
        if (pic && row < pic->Height()) {
            n = std::min(out.Width(), pic->Width());
            std::memcpy(d, pic->Row(row), std::size_t(n) * 3);
        }
        std::memset(d + std::size_t(n) * 3, 255, std::size_t(out.Width() - n) * 3);
    }
}

std::string CountText(int colored, int roiW, int roiH)
{
    return text::FormatC("(%d/%d)", colored, roiW * roiH);
}

// ---------------------------------------------------------------------------
// Look-up tables of the plain renderers. A pixel's level depends only on its
// (smoothed) 16-bit value and its grey only on its 16-bit background value,
// so both are tabulated once per display settings, through the same row
// functions the per-pixel path uses: the table gives the very same bytes.

constexpr int kLutSize = 65536;
constexpr int kLutBias = 32768;
constexpr std::uint32_t kNotColoured = 256;  // the histogram bin of a pixel shown grey

// The display settings the tables depend on, packed byte by byte: six ints,
// the level divisor, the grey divisor, three switches and the colour table.
constexpr std::size_t kLutKeySize = 6 * 4 + 4 + 8 + 3 + ColorTable::kSize;

void PackLutKey(const Terms& t, const ColorTable& table, std::uint8_t* key)
{
    const std::int32_t ints[6] = {t.g, t.base, t.thr, t.offTerm, t.moff, t.mg};
    std::memcpy(key, ints, sizeof ints);
    key += sizeof ints;
    std::memcpy(key, &t.denom, 4);
    std::memcpy(key + 4, &t.greyDiv, 8);
    key += 12;
    key[0] = t.elimNeg, key[1] = t.colour, key[2] = t.unsignedDisp;
    std::memcpy(key + 3, table.bytes.data(), ColorTable::kSize);
}

inline std::uint32_t Rgb3(const std::uint8_t* e)
{
    return std::uint32_t(e[0]) | std::uint32_t(e[1]) << 8 | std::uint32_t(e[2]) << 16;
}

}  // namespace

struct ImageRenderTables {
    std::vector<std::uint8_t> key;  // the settings packed by PackLutKey; empty: none
    // value + 32768 -> the look of the value: the three bytes of the pixel
    // when it is coloured (the colour table's entry, or the grey of its
    // level), 0xFF000000 when it shows the background grey instead.
    std::vector<std::uint32_t> look;
    std::vector<std::uint16_t> bin;     // value + 32768 -> histogram bin (0..255, kNotColoured)
    std::vector<std::uint8_t> greyLut;  // background value + 32768 -> grey 0..255
    // The measurement's own background ROI as last rendered and the grey of
    // each of its pixels (0 to 255), row by row; a row is used only
    // while its values are those seen (compared at each rendering), so a
    // background changed in place is never shown with stale greys.
    int seenW = 0, seenH = 0;
    std::vector<std::int16_t> seenBackground;
    std::vector<std::uint8_t> seenGrey;
    std::vector<std::uint8_t> rowSeen;  // 1: the row of seenBackground and seenGrey is filled
    // The (smoothed) values of the last rendering through the tables, ROI
    // row by ROI row as the bitmap stores them, kept for CountKeptLevels
    // with the ROI size and whether the histogram counts (colour display).
    std::vector<std::int16_t> kept;
    int keptW = 0, keptH = 0;
    bool keptColour = false;
    // The settings in the permute rows' form, and whether those rows give
    // this table's look for every value (false where the processor has none).
    PermuteTerms permute;
    bool permuteExact = false;
};

ImageRenderWork::ImageRenderWork() = default;
ImageRenderWork::~ImageRenderWork() = default;
ImageRenderWork::ImageRenderWork(ImageRenderWork&&) noexcept = default;
ImageRenderWork& ImageRenderWork::operator=(ImageRenderWork&&) noexcept = default;

ImageRenderWork::ImageRenderWork(const ImageRenderWork& other)
    : planes{other.planes[0], other.planes[1], other.planes[2]},
      rows{other.rows[0], other.rows[1], other.rows[2], other.rows[3]},
      tables(other.tables ? std::make_unique<ImageRenderTables>(*other.tables) : nullptr)
{
}

ImageRenderWork& ImageRenderWork::operator=(const ImageRenderWork& other)
{
    if (this != &other)
        *this = ImageRenderWork(other);
    return *this;
}

namespace {

// The settings `t` and the levels' looks `palette` in the permute rows' form.
const PermuteTerms& MakePermuteTerms(const Terms& t, const std::uint32_t* palette, PermuteTerms& p)
{
    p.off = t.offTerm;
    p.g = t.g;
    p.denom = t.denom;
    p.base = float(t.base);
    // IsBeyondThreshold's 64-bit bounds as 32-bit ones: a bound past the
    // int range is met by every level or by none (a level is never INT_MAX;
    // INT_MIN is, so a lower bound below the range drops the lower side).
    const std::int64_t hi = std::int64_t(t.base) + t.thr, lo = std::int64_t(t.base) - t.thr;
    p.hi = std::int32_t(std::clamp<std::int64_t>(hi, INT_MIN, INT_MAX));
    p.lower = !t.elimNeg && lo >= INT_MIN;
    p.lo = std::int32_t(std::min<std::int64_t>(lo, INT_MAX));
    p.byteBounds = 1 <= p.hi && p.hi <= 255 && (!p.lower || (0 <= p.lo && p.lo <= 254));
    for (int lc = 0; lc < 256; ++lc)
        for (int c = 0; c < 3; ++c) p.planes[c][lc] = std::uint8_t(palette[lc] >> (8 * c));
    return p;
}

// Whether the permute rows give `look` for every 16-bit value: rendered over
// an all-black and an all-white grey, each value's pixel must be its look's
// bytes where it is coloured and the grey where not (the two greys tell a
// coloured pixel from a grey one of the same bytes).
bool PermuteRowsMatch(const PermuteTerms& p, const std::vector<std::uint32_t>& look)
{
    std::vector<std::int16_t> v(kLutSize);
    for (int i = 0; i < kLutSize; ++i) v[std::size_t(i)] = std::int16_t(i - kLutBias);
    std::vector<std::uint8_t> greys(kLutSize);
    std::vector<std::uint8_t> px(3 * std::size_t(kLutSize));
    for (const std::uint8_t greyByte : {0, 255}) {
        const std::uint32_t grey = 0x010101u * greyByte;
        std::fill(greys.begin(), greys.end(), greyByte);
        if (PermuteRow(p, v.data(), greys.data(), kLutSize, false, px.data()) != kLutSize)
            return false;
        for (std::size_t i = 0; i < std::size_t(kLutSize); ++i) {
            const std::uint32_t e = look[i];
            const std::uint32_t want = std::int32_t(e) < 0 ? grey : e;
            if (px[3 * i] != std::uint8_t(want) || px[3 * i + 1] != std::uint8_t(want >> 8) ||
                px[3 * i + 2] != std::uint8_t(want >> 16))
                return false;
        }
    }
    return true;
}

// The tables of `work`, made to fit the settings (kept when they already do).
ImageRenderTables& PrepareLut(const Terms& t, const ColorTable& table, ImageRenderWork& work)
{
    if (!work.tables)
        work.tables = std::make_unique<ImageRenderTables>();
    ImageRenderTables& lut = *work.tables;
    std::uint8_t key[kLutKeySize];
    PackLutKey(t, table, key);
    if (lut.key.size() == kLutKeySize && std::memcmp(lut.key.data(), key, kLutKeySize) == 0)
        return lut;
    lut.key.clear();  // left empty while the tables are half built
    lut.look.resize(kLutSize);
    lut.bin.resize(kLutSize);
    lut.greyLut.resize(kLutSize);
    std::fill(lut.rowSeen.begin(), lut.rowSeen.end(), 0);  // other greys
    std::uint32_t palette[256];
    for (int lc = 0; lc < 256; ++lc) {
        const int grey = t.unsignedDisp ? lc : 255 - lc;
        palette[lc] = t.colour ? Rgb3(table.Entry(lc)) : 0x010101u * std::uint32_t(grey);
    }
    constexpr int kChunk = 1024;
    std::int32_t v[kChunk], L[kChunk], G[kChunk];
    for (int c = 0; c < kLutSize; c += kChunk) {
        for (int k = 0; k < kChunk; ++k) v[k] = c + k - kLutBias;
        LevelRow(t, v, kChunk, L);
        GreyRow(t, v, kChunk, G);
        for (int k = 0; k < kChunk; ++k) {
            const int lc = Clamp255(L[k]);
            const bool coloured = IsBeyondThreshold(L[k], t.base, t.thr, t.elimNeg);
            lut.look[std::size_t(c + k)] = coloured ? palette[lc] : 0xFF000000u;
            lut.bin[std::size_t(c + k)] =
                std::uint16_t(coloured ? std::uint32_t(lc) : kNotColoured);
            lut.greyLut[std::size_t(c + k)] = std::uint8_t(G[k]);
        }
    }
    lut.permuteExact = kernels::HasAvx512BytePermutes() &&
                       PermuteRowsMatch(MakePermuteTerms(t, palette, lut.permute), lut.look);
    lut.key.assign(key, key + kLutKeySize);
    return lut;
}

// The greys (0 to 255) of the ROI row `i` of the measurement's own
// background, whose values are `brow`: kept from the last rendering while
// the row's values are the same, else looked up anew.
const std::uint8_t* BackgroundGreyRow(ImageRenderTables& lut, const std::int16_t* brow, int n,
                                      int i)
{
    const std::size_t at = std::size_t(i) * std::size_t(n);
    std::int16_t* seen = lut.seenBackground.data() + at;
    std::uint8_t* grey = lut.seenGrey.data() + at;
    if (lut.rowSeen[std::size_t(i)] && std::memcmp(seen, brow, std::size_t(n) * 2) == 0)
        return grey;
    const std::uint8_t* g = lut.greyLut.data() + kLutBias;
    for (int k = 0; k < n; ++k) grey[k] = g[brow[k]];
    std::memcpy(seen, brow, std::size_t(n) * 2);
    lut.rowSeen[std::size_t(i)] = 1;
    return grey;
}

// Sizes the kept background greys for a ROI of w x h (forgotten when it changes).
void FitBackgroundGreys(ImageRenderTables& lut, int w, int h)
{
    if (lut.seenW == w && lut.seenH == h)
        return;
    const std::size_t n = std::size_t(w) * std::size_t(h);
    lut.seenBackground.assign(n, 0);
    lut.seenGrey.assign(n, 0);
    lut.rowSeen.assign(std::size_t(h), 0);
    lut.seenW = w;
    lut.seenH = h;
}

// The table entry of a 16-bit value (smoothed values stay within 16 bits:
// the mean of three of them); the cast keeps any index inside the table.
inline std::uint16_t LutIndex(std::int32_t v)
{
    return std::uint16_t(v + kLutBias);
}

// One row of the plain renderer by the tables, first pass: the look of each
// (smoothed) 16-bit value of V into `looks`. PixelRow then makes the pixels.
// The look-up does not vectorise (a gather is no faster here), so the loads
// are what it costs: four values come as one 64-bit word, split in
// registers, leaving a pixel its table load and its store.
void LookRow(const std::uint32_t* look, const std::int16_t* V, int n, std::uint32_t* looks)
{
    static_assert(std::endian::native == std::endian::little, "values split from a word");
    const std::uint32_t* centre = look + kLutBias;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        std::uint64_t w;
        std::memcpy(&w, V + k, 8);
        looks[k] = centre[std::int16_t(w)];
        looks[k + 1] = centre[std::int16_t(w >> 16)];
        looks[k + 2] = centre[std::int16_t(w >> 32)];
        looks[k + 3] = centre[std::int16_t(w >> 48)];
    }
    for (; k < n; ++k) looks[k] = centre[V[k]];
}

// ---------------------------------------------------------------------------
// Non-interpolated renderers: bitmap row i is ROI row roiH - 1 - i.

void RenderPlainLike(const ImageRenderInput& in, DibBuffer& out, ImageRenderStats& st,
                     ImageRenderWork& work)
{
    const RmGeometry& g = *in.self.geometry;
    const Terms t = MakeTerms(*in.block, g);
    const ColorTable& table = *in.table;
    const int W = g.width, roiW = g.roiWidth, roiH = g.roiHeight;
    const bool otherBg = in.mode == ImageRenderMode::OtherBackground;
    const bool picture = in.mode == ImageRenderMode::Picture;
    const RmGeometry* g2 = otherBg ? in.other.geometry : nullptr;
    const std::int16_t* bg2 = otherBg ? in.other.background : nullptr;
    if (picture)
        CopyPicture(in.picture, out);
    for (auto& r : work.rows) r.resize(std::size_t(roiW));
    std::int32_t* S = work.rows[0].data();
    std::int32_t* L = work.rows[1].data();
    std::int32_t* G = work.rows[2].data();
    std::int32_t* B = work.rows[3].data();

    std::int32_t colored = 0;
    std::int32_t* hist = st.histogram.data();
    ImageRenderTables* lut = !picture && !t.real ? &PrepareLut(t, table, work) : nullptr;
    if (lut && !otherBg)
        FitBackgroundGreys(*lut, roiW, roiH);
    if (lut) {
        lut->kept.resize(std::size_t(roiW) * std::size_t(roiH));
        lut->keptW = roiW;
        lut->keptH = roiH;
        lut->keptColour = t.colour;
    }
    const std::uint32_t* look = lut ? lut->look.data() : nullptr;
    const bool blend = t.blend && t.colour;
    const bool permute =
        lut && lut->permuteExact && g_allowPermuteRows.load(std::memory_order_relaxed);
    std::int64_t permuted = 0;
    for (int i = 0; i < roiH; ++i) {
        const int y = roiH - 1 - i;
        const std::int16_t* row = in.self.frame + std::ptrdiff_t(g.roiY + y) * W + g.roiX;
        const std::int16_t* brow = in.self.background + std::ptrdiff_t(g.roiY + y) * W + g.roiX;
        std::uint8_t* px = out.Row(i);
        if (otherBg) {
            // The place counted from the bottom left corner of both ROIs.
            const int y2 = g2->roiY + g2->roiHeight - 1 - i;
            for (int k = 0; k < roiW; ++k) B[k] = PlaneAt(bg2, *g2, g2->roiX + k, y2);
        } else if (t.real || picture) {
            for (int k = 0; k < roiW; ++k) B[k] = brow[k];
        }
        if (t.real) {
            for (int k = 0; k < roiW; ++k, px += 3) PutGrey(px, RealGreyOf(t, row[k], B[k]));
            continue;
        }
        const bool smoothRow = t.smooth && y > 0 && y < roiH - 1;
        if (!picture) {
            std::uint32_t* looks = reinterpret_cast<std::uint32_t*>(L);
            const std::uint8_t* greys = nullptr;
            if (otherBg) {
                std::uint8_t* G8 = reinterpret_cast<std::uint8_t*>(G);
                const std::uint8_t* grey = lut->greyLut.data();
                for (int k = 0; k < roiW; ++k) G8[k] = grey[LutIndex(B[k])];
                greys = G8;
            } else {
                greys = BackgroundGreyRow(*lut, brow, roiW, i);
            }
            // The row's values, kept for the counts (smoothed values stay
            // within 16 bits: the mean of three of them).
            std::int16_t* V = lut->kept.data() + std::size_t(i) * std::size_t(roiW);
            if (!smoothRow) {
                std::memcpy(V, row, std::size_t(roiW) * 2);
            } else if (!SmoothDirectional3x3Row16(row - W, row, row + W, roiW, V)) {
                SmoothDisplayRow(row - W, row, row + W, roiW, S);
                for (int k = 0; k < roiW; ++k) V[k] = std::int16_t(S[k]);
            }
            const int done = permute ? PermuteRow(lut->permute, V, greys, roiW, blend, px) : 0;
            permuted += done;
            LookRow(look, V + done, roiW - done, looks + done);
            PixelRow(looks + done, greys + done, roiW - done, blend, px + 3 * std::size_t(done));
            continue;
        }
        if (smoothRow) {
            SmoothDisplayRow(row - W, row, row + W, roiW, S);
        } else {
            for (int k = 0; k < roiW; ++k) S[k] = row[k];
        }
        // A picture under the frame: its pixel is the blend partner.
        LevelRow(t, S, roiW, L);
        GreyRow(t, B, roiW, G);
        for (int k = 0; k < roiW; ++k, px += 3)
            colored += ColourPixel(t, table, L[k], G[k], PicturePixel(in.picture, k, i), px, hist,
                                   false);
    }
    st.counted = true;
    if (permuted)
        g_permutedPixels.fetch_add(permuted, std::memory_order_relaxed);
    if (lut) {
        st.countsKept = true;  // counted by CountKeptLevels
        return;
    }
    st.colored = colored;
    st.pixelCountText = CountText(colored, roiW, roiH);
}

// Overlay transform and the partner's terms.
struct OverlayParams {
    int ix0 = 0, iy0 = 0;
    double fx0 = 0, fy0 = 0;
    double zx = 1, zy = 1, angle = 0, gain = 1;
    float av2 = 0;
    double denom2 = 0;  // av2 x 32 x sc2 in double
    int offTerm2 = 0;
    int moff2 = 0, mg2 = 0;
    bool backgroundOnly = false;
};

OverlayParams MakeOverlayParams(const RmInfoBlock& b, const ImagePlanes& other)
{
    OverlayParams o;
    const RmMergeParams& m = b.mergeParams;
    o.zx = m.zoomX == 0 ? 1.0 : m.zoomX;
    o.zy = m.zoomY == 0 ? 1.0 : m.zoomY;
    const double X0 = -m.xShift, Y0 = -m.yShift;
    const double fX = std::floor(X0), fY = std::floor(Y0);
    o.ix0 = D2I(fX);
    o.iy0 = D2I(fY);
    o.fx0 = X0 - fX;
    o.fy0 = Y0 - fY;
    o.angle = -m.rotation;
    o.gain = m.gain;
    const RmGeometry& g2 = *other.geometry;
    o.av2 = g2.averaging;
    o.denom2 = double(o.av2) * 32.0 * double(g2.valueScale);
    o.offTerm2 = F2I(float(b.imageOffset) * o.av2 * float(g2.valueScale));
    o.moff2 = other.info ? other.info->monitorOffset : 0;
    o.mg2 = other.info ? other.info->monitorGain : 0;
    o.backgroundOnly = b.mergeBackgroundOnly != 0;
    return o;
}

// The first measurement's level; the base is added in 64 bits (AddSat), so a
// quotient just below 2^31 plus the base does not wrap.
inline int OverlayL1(const Terms& t, int S1)
{
    return Clamp255(AddSat(F2I(float(MulW(AddW(S1, t.offTerm), t.g)) / t.denom), t.base));
}

inline int OverlayL2(const Terms& t, const OverlayParams& o, int S2)
{
    return Clamp255(
        D2I(double(MulW(AddW(S2, o.offTerm2), t.g)) * o.gain / o.denom2 + double(t.base)));
}

inline int OverlayG2(const OverlayParams& o, int b2)
{
    return Clamp255(DivTrunc(MulW(AddW(b2, o.moff2), o.mg2), 640.0));
}

// Pixel bytes of the overlay. g2 < 0: no partner background here.
inline void OverlayPixel(const OverlayParams& o, bool blend, int L1, int L2, bool over1, bool over2,
                         int G1, int G2, std::uint8_t* px)
{
    if (o.backgroundOnly) {
        px[0] = 0;
        px[1] = std::uint8_t(G2 < 0 ? 0 : G2);
        px[2] = std::uint8_t(G1);
        return;
    }
    if (!over1 && !over2) {
        PutGrey(px, G1);
        return;
    }
    if (blend) {
        const int g3 = G1 / 3;
        px[0] = std::uint8_t(g3);
        px[1] = std::uint8_t(over2 ? std::min(g3 + L2, 255) : g3);
        px[2] = std::uint8_t(over1 ? std::min(g3 + L1, 255) : g3);
    } else {
        px[0] = 0;
        px[1] = std::uint8_t(over2 ? L2 : 0);
        px[2] = std::uint8_t(over1 ? L1 : 0);
    }
}

// The partner's sample for bitmap row i, column k (after the smoothing) and,
// where the place lies inside the partner's ROI without its border, its
// background sample (hasB2).
inline void PartnerSamples(const BilinearRotatedSampler& s, const ImagePlanes& other,
                           const OverlayParams& o, bool smooth, int i, int k, int& S2, bool& valid,
                           int& b2, bool& hasB2)
{
    const RmGeometry& g2 = *other.geometry;
    const int px = k + o.ix0;
    const int py = g2.roiHeight - 1 - (i + o.iy0);
    S2 = s.Sample(other.frame, px, py, valid);
    hasB2 = 0 < px && px < g2.roiWidth - 1 && 0 < i + o.iy0 && i + o.iy0 < g2.roiHeight - 1;
    if (hasB2 && smooth) {
        bool v;
        int n[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                n[r][c] =
                    (r == 1 && c == 1) ? S2 : s.Sample(other.frame, px + c - 1, py + r - 1, v);
        S2 = SmoothDirectional3x3(n);
    }
    b2 = 0;
    if (hasB2) {
        bool v;
        b2 = s.Sample(other.background, px, py, v);
    }
}

void RenderOverlay(const ImageRenderInput& in, DibBuffer& out, ImageRenderStats& st)
{
    const RmGeometry& g = *in.self.geometry;
    const RmGeometry& g2 = *in.other.geometry;
    const Terms t = MakeTerms(*in.block, g);
    const OverlayParams o = MakeOverlayParams(*in.block, in.other);
    const BilinearRotatedSampler sampler(o.fx0, o.fy0, o.angle, o.zx, o.zy, g2);
    const int W = g.width, roiW = g.roiWidth, roiH = g.roiHeight;
    const int over = t.base + t.thr;
    std::int32_t count1 = 0, count2 = 0;
    for (int i = 0; i < roiH; ++i) {
        const int y = roiH - 1 - i;
        const std::int16_t* row = in.self.frame + std::ptrdiff_t(g.roiY + y) * W + g.roiX;
        const std::int16_t* up = row - W;
        const std::int16_t* down = row + W;
        const std::int16_t* brow = in.self.background + std::ptrdiff_t(g.roiY + y) * W + g.roiX;
        const bool smoothRow = t.smooth && y > 0 && y < roiH - 1;
        std::uint8_t* px = out.Row(i);
        for (int k = 0; k < roiW; ++k, px += 3) {
            int S2, b2;
            bool valid, hasB2;
            PartnerSamples(sampler, in.other, o, t.smooth, i, k, S2, valid, b2, hasB2);
            const int S1 = (smoothRow && k > 0 && k < roiW - 1)
                               ? SmoothDirectional3x3At(up, row, down, k)
                               : row[k];
            int L1 = OverlayL1(t, S1);
            if (!valid)
                L1 = 0;
            const int L2 = OverlayL2(t, o, S2);
            const int G1 = Clamp255(GreyOf(t, brow[k]));
            const int G2 = hasB2 ? OverlayG2(o, b2) : -1;
            const bool over1 = L1 >= over, over2 = L2 >= over;
            count1 += over1;
            count2 += over2;
            OverlayPixel(o, t.blend, L1, L2, over1, over2, G1, G2, px);
        }
    }
    st.colored = count1;
    st.colored2 = count2;
    st.counted = true;
    st.pixelCountText = text::FormatC("(%d:%d/%d)", count1, count2, roiW * roiH);
}

// ---------------------------------------------------------------------------
// Interpolated renderers.

// Where an output row or column falls in the ROI.
enum AxisClass : std::uint8_t {
    kInner,  // bilinear with the next pixel
    kLast,   // last pixel inside: the pixel itself
    kBelow,  // one below the first (rows only; columns: one left of the first)
    kOut,
};

struct AxisPos {
    int k;    // kx or ky
    float f;  // fraction
    AxisClass cls;
};

void MakeAxis(int n, int roiN, int zoom, std::vector<AxisPos>& axis)
{
    zoom = imagezoom::Effective(zoom);
    axis.resize(std::size_t(n));
    const int h = roiN / 2;
    for (int idx = 0; idx < n; ++idx) {
        const int i = idx - n / 2;
        const float s = zoom > 0 ? float(i) / float(zoom) : float(i) * float(-zoom);
        const int k = s > 0 ? F2I(s) : F2I(s - 1.0f);
        AxisPos a{k, s - float(k), kOut};
        if (-h <= k && k < h - 1)
            a.cls = kInner;
        else if (-h <= k && k < h)
            a.cls = kLast;
        else if (k == -h - 1)
            a.cls = kBelow;
        axis[std::size_t(idx)] = a;
    }
}

// The place of one output pixel in a plane: the case and the pixel (c, r).
struct ZoomPlace {
    int mode;  // 0 bilinear, 1 P(c, r), 2 P(c', r - 1), 3 P(c + 1, r), 4 zero
    float fx, fy;
};

inline int ZoomMode(const AxisPos& ay, const AxisPos& ax)
{
    if (ay.cls == kInner && ax.cls == kInner)
        return 0;
    if ((ay.cls == kInner || ay.cls == kLast) && (ax.cls == kInner || ax.cls == kLast))
        return 1;
    if (ay.cls == kBelow)
        return 2;
    if (ax.cls == kBelow)
        return 3;
    return 4;
}

// Value of a plane at an output pixel. The plane's ROI (origin, size) and
// full width place the pixel; `g` bounds the reads of cases 2 and 3.
inline int ZoomValue(const std::int16_t* plane, const RmGeometry& g, int mode, int kx, int ky,
                     float fx, float fy)
{
    const int c = g.roiX + g.roiWidth / 2 + kx;
    const int r = g.roiY + g.roiHeight - 1 - g.roiHeight / 2 - ky;
    switch (mode) {
        case 0: {
            const std::int16_t* p0 = plane + std::ptrdiff_t(r - 1) * g.width + c;  // row above
            const std::int16_t* p1 = p0 + g.width;
            const float top = float(p0[1]) * fx + float(p0[0]) * (1.0f - fx);
            const float bot = float(p1[1]) * fx + float(p1[0]) * (1.0f - fx);
            return F2I(top * fy + bot * (1.0f - fy));
        }
        case 1:
            return PlaneAt(plane, g, c, r);
        case 2:
            return PlaneAt(plane, g, std::max(c, int(g.roiX)), r - 1);
        case 3:
            return PlaneAt(plane, g, c + 1, r);
        default:
            return 0;
    }
}

// A plane on another measurement's ROI, read with this ROI's cases.
inline int ZoomValueOther(const std::int16_t* plane, const RmGeometry& g2, int mode, int kx, int ky,
                          float fx, float fy)
{
    const int c = g2.roiX + g2.roiWidth / 2 + kx;
    const int r = g2.roiY + g2.roiHeight - 1 - g2.roiHeight / 2 - ky;
    switch (mode) {
        case 0: {
            const float a = float(PlaneAt(plane, g2, c + 1, r - 1));
            const float b = float(PlaneAt(plane, g2, c, r - 1));
            const float d = float(PlaneAt(plane, g2, c + 1, r));
            const float e = float(PlaneAt(plane, g2, c, r));
            return F2I((a * fx + b * (1.0f - fx)) * fy + (d * fx + e * (1.0f - fx)) * (1.0f - fy));
        }
        case 1:
            return PlaneAt(plane, g2, c, r);
        case 2:
            return PlaneAt(plane, g2, std::max(c, int(g2.roiX)), r - 1);
        case 3:
            return PlaneAt(plane, g2, c + 1, r);
        default:
            return 0;
    }
}

// The frame copied into a work plane and smoothed there (ROI inner pixels,
// values from the unsmoothed frame) unless the filter mode is 1.
void SmoothedPlane(const ImagePlanes& self, bool smooth, std::vector<std::int16_t>& plane,
                   std::vector<std::int32_t>& rowBuffer)
{
    const RmGeometry& g = *self.geometry;
    const int W = g.width, roiW = g.roiWidth, roiH = g.roiHeight;
    plane.resize(std::size_t(W) * std::size_t(g.height));
    rowBuffer.resize(std::size_t(roiW));
    for (int y = 0; y < roiH; ++y) {
        const std::int16_t* row = self.frame + std::ptrdiff_t(g.roiY + y) * W + g.roiX;
        std::int16_t* d = plane.data() + std::ptrdiff_t(g.roiY + y) * W + g.roiX;
        if (!smooth || y == 0 || y == roiH - 1) {
            std::memcpy(d, row, std::size_t(roiW) * 2);
            continue;
        }
        SmoothDisplayRow(row - W, row, row + W, roiW, rowBuffer.data());
        for (int k = 0; k < roiW; ++k) d[k] = std::int16_t(rowBuffer[std::size_t(k)]);
    }
}

// Zoomed values of one output row of a plane on this ROI.
void ZoomRow(const std::int16_t* plane, const RmGeometry& g, const AxisPos& ay,
             const std::vector<AxisPos>& ax, int n, std::int32_t* out)
{
    if (ay.cls != kInner) {
        for (int col = 0; col < n; ++col) {
            const AxisPos& a = ax[std::size_t(col)];
            out[col] = ZoomValue(plane, g, ZoomMode(ay, a), a.k, ay.k, a.f, ay.f);
        }
        return;
    }
    const int r = g.roiY + g.roiHeight - 1 - g.roiHeight / 2 - ay.k;
    const int cBase = g.roiX + g.roiWidth / 2;
    const std::int16_t* p0 = plane + std::ptrdiff_t(r - 1) * g.width;  // row above
    const std::int16_t* p1 = p0 + g.width;
    const float fy = ay.f, gy = 1.0f - ay.f;
    for (int col = 0; col < n; ++col) {
        const AxisPos& a = ax[std::size_t(col)];
        if (a.cls == kInner) {
            const int c = cBase + a.k;
            const float fx = a.f, gx = 1.0f - a.f;
            const float top = float(p0[c + 1]) * fx + float(p0[c]) * gx;
            const float bot = float(p1[c + 1]) * fx + float(p1[c]) * gx;
            out[col] = F2I(top * fy + bot * gy);
        } else {
            out[col] = ZoomValue(plane, g, ZoomMode(ay, a), a.k, ay.k, a.f, ay.f);
        }
    }
}

void RenderZoomed(const ImageRenderInput& in, DibBuffer& out, ImageRenderStats& st,
                  ImageRenderWork& work)
{
    const RmGeometry& g = *in.self.geometry;
    const Terms t = MakeTerms(*in.block, g);
    const ColorTable& table = *in.table;
    const int zoom = in.block->zoom;
    int outW = 0, outH = 0;
    InterpolatedSize(g.roiWidth, g.roiHeight, zoom, outW, outH);
    out.Resize(outW, outH);
    st.counted = false;
    st.pixelCountText.clear();
    if (outW <= 0 || outH <= 0)
        return;

    std::vector<AxisPos> ax, ay;
    MakeAxis(outW, g.roiWidth, zoom, ax);
    MakeAxis(outH, g.roiHeight, zoom, ay);
    // Columns j = -outW/2 .. outW/2 - 1 and rows likewise: an odd size leaves
    // its last column or row as it was.
    const int nCols = (outW / 2) * 2, nRows = (outH / 2) * 2;

    SmoothedPlane(in.self, t.smooth, work.planes[0], work.rows[0]);
    const std::int16_t* frameP = work.planes[0].data();
    const std::int16_t* bgP = in.self.background;
    std::int32_t* hist = st.histogram.data();

    const ImageRenderMode mode = in.mode;
    if (mode == ImageRenderMode::Picture)
        CopyPicture(in.picture, out);

    if (mode == ImageRenderMode::Overlay) {
        // Partner frame and background resampled onto this ROI grid.
        const RmGeometry& g2 = *in.other.geometry;
        const OverlayParams o = MakeOverlayParams(*in.block, in.other);
        const BilinearRotatedSampler sampler(o.fx0, o.fy0, o.angle, o.zx, o.zy, g2);
        const std::size_t planeSize = std::size_t(g.width) * std::size_t(g.height);
        work.planes[1].resize(planeSize);
        work.planes[2].resize(planeSize);
        for (int i = 0; i < g.roiHeight; ++i) {
            const std::ptrdiff_t rowOff =
                std::ptrdiff_t(g.roiY + g.roiHeight - 1 - i) * g.width + g.roiX;
            for (int k = 0; k < g.roiWidth; ++k) {
                int S2, b2;
                bool valid, hasB2;
                PartnerSamples(sampler, in.other, o, t.smooth, i, k, S2, valid, b2, hasB2);
                work.planes[1][std::size_t(rowOff + k)] = std::int16_t(S2);
                work.planes[2][std::size_t(rowOff + k)] = std::int16_t(hasB2 ? b2 : -1);
                if (!valid && t.smooth)
                    work.planes[0][std::size_t(rowOff + k)] = 0;
            }
        }
        const std::int16_t* f2P = work.planes[1].data();
        const std::int16_t* b2P = work.planes[2].data();
        const int over = t.base + t.thr;
        for (int row = 0; row < nRows; ++row) {
            const AxisPos& py = ay[std::size_t(row)];
            std::uint8_t* px = out.Row(row);
            for (int col = 0; col < nCols; ++col, px += 3) {
                const AxisPos& pxa = ax[std::size_t(col)];
                const int m = ZoomMode(py, pxa);
                const int V1 = ZoomValue(frameP, g, m, pxa.k, py.k, pxa.f, py.f);
                const int Vb1 = ZoomValue(bgP, g, m, pxa.k, py.k, pxa.f, py.f);
                const int V2 = ZoomValue(f2P, g, m, pxa.k, py.k, pxa.f, py.f);
                const int Vb2 = ZoomValue(b2P, g, m, pxa.k, py.k, pxa.f, py.f);
                const int L1 = OverlayL1(t, V1);
                const int L2 = OverlayL2(t, o, V2);
                const int G1 = Clamp255(GreyOf(t, Vb1));
                const int G2 = Vb2 < 0 ? -1 : OverlayG2(o, Vb2);
                OverlayPixel(o, t.blend, L1, L2, L1 > over, L2 > over, G1, G2, px);
            }
        }
        return;
    }

    const bool otherBg = mode == ImageRenderMode::OtherBackground;
    const bool picture = mode == ImageRenderMode::Picture;
    const RmGeometry* g2 = otherBg ? in.other.geometry : nullptr;
    // (V + off x av x sc) x g / (av x 32 x sc) + base, in single precision.
    const float offF = float(t.off) * t.av * t.scf;
    const float gF = float(t.g), baseF = float(t.base), denom = t.denom;
    // One output row; V, Vb, L, G are row buffers of nCols values.
    auto renderRow = [&](int row, std::int32_t* V, std::int32_t* Vb, std::int32_t* L,
                         std::int32_t* G, std::int32_t* hist) {
        const AxisPos& py = ay[std::size_t(row)];
        ZoomRow(frameP, g, py, ax, nCols, V);
        if (otherBg) {
            for (int col = 0; col < nCols; ++col) {
                const AxisPos& a = ax[std::size_t(col)];
                Vb[col] =
                    ZoomValueOther(in.other.background, *g2, ZoomMode(py, a), a.k, py.k, a.f, py.f);
            }
        } else {
            ZoomRow(bgP, g, py, ax, nCols, Vb);
        }
        std::uint8_t* px = out.Row(row);
        if (t.real) {
            if (!picture)
                for (int col = 0; col < nCols; ++col, px += 3)
                    PutGrey(px, RealGreyOf(t, V[col], Vb[col]));
            return;
        }
#pragma omp simd
        for (int col = 0; col < nCols; ++col)
            L[col] = F2I((float(V[col]) + offF) * gF / denom + baseF);
        GreyRow(t, Vb, nCols, G);
        if (picture) {
            for (int col = 0; col < nCols; ++col, px += 3)
                ColourPixel(t, table, L[col], G[col], PicturePixel(in.picture, col, row), px, hist,
                            false);
        } else {
            for (int col = 0; col < nCols; ++col, px += 3)
                ColourPixel(t, table, L[col], G[col], nullptr, px, hist, true);
        }
    };

    // Large zoomed pictures render their rows in parallel: each row is
    // independent and the histogram is a sum of integers, so the result is
    // that of the serial loop.
    if (std::int64_t(nCols) * nRows >= kParallelPixels) {
        platform::RegionGuard guard;
#pragma omp parallel
        {
            std::vector<std::int32_t> buf;
            std::array<std::int32_t, 256> local{};
            guard.Run([&] { buf.resize(std::size_t(nCols) * 4); });
#pragma omp for schedule(static)
            for (int row = 0; row < nRows; ++row)
                if (!guard.Failed())
                    renderRow(row, buf.data(), buf.data() + nCols, buf.data() + 2 * nCols,
                              buf.data() + 3 * nCols, local.data());
#pragma omp critical(qv_render_histogram)
            for (int i = 0; i < 256; ++i) hist[i] += local[std::size_t(i)];
        }
        guard.Rethrow();
        return;
    }
    for (auto& r : work.rows) r.resize(std::size_t(nCols));
    for (int row = 0; row < nRows; ++row)
        renderRow(row, work.rows[0].data(), work.rows[1].data(), work.rows[2].data(),
                  work.rows[3].data(), hist);
}

}  // namespace

void InterpolatedSize(int roiW, int roiH, int zoom, int& outW, int& outH)
{
    zoom = imagezoom::Effective(zoom);
    if (zoom >= 1) {
        outW = zoom * roiW;
        outH = zoom * roiH;
    } else {
        outW = (roiW / -zoom) & ~3;
        outH = roiH / -zoom;
    }
    outW = std::max(outW, 0);
    outH = std::max(outH, 0);
}

bool RenderImage(const ImageRenderInput& in, DibBuffer& out, ImageRenderStats& stats,
                 ImageRenderWork& work)
{
    const ImagePlanes& s = in.self;
    if (!s.frame || !s.background || !s.geometry || !in.block || !in.table)
        return false;
    const RmGeometry& g = *s.geometry;
    if (g.roiWidth <= 0 || g.roiHeight <= 0 || g.roiX < 0 || g.roiY < 0 ||
        g.roiX + g.roiWidth > g.width || g.roiY + g.roiHeight > g.height)
        return false;
    if (in.mode == ImageRenderMode::OtherBackground && (!in.other.background || !in.other.geometry))
        return false;
    if (in.mode == ImageRenderMode::Overlay) {
        const RmGeometry* g2 = in.other.geometry;
        if (!in.other.frame || !in.other.background || !g2 || g2->roiX < 0 || g2->roiY < 0 ||
            g2->roiX + g2->roiWidth > g2->width || g2->roiY + g2->roiHeight > g2->height)
            return false;
    }
    if (in.interpolated) {
        RenderZoomed(in, out, stats, work);
        return true;
    }
    out.Resize(g.roiWidth, g.roiHeight);
    if (in.mode == ImageRenderMode::Overlay)
        RenderOverlay(in, out, stats);
    else
        RenderPlainLike(in, out, stats, work);
    if (stats.countsKept && !in.deferCounts)
        CountKeptLevels(work, stats);
    return true;
}

void CountKeptLevels(const ImageRenderWork& work, ImageRenderStats& stats)
{
    if (!stats.countsKept || !work.tables)
        return;
    stats.countsKept = false;
    const ImageRenderTables& lut = *work.tables;
    // Interleaved histograms: consecutive pixels count into different ones,
    // so that runs of equal levels (a clamped or flat area) do not wait on
    // each other's counts.
    constexpr int kHistograms = 8;
    std::int32_t h[kHistograms][kNotColoured + 1] = {};
    const std::uint16_t* bin = lut.bin.data() + kLutBias;
    const std::int16_t* v = lut.kept.data();
    const std::size_t n = lut.kept.size();
    std::size_t k = 0;
    for (; k + kHistograms <= n; k += kHistograms) {
#pragma GCC unroll 8
        for (int j = 0; j < kHistograms; ++j) ++h[j][bin[v[k + std::size_t(j)]]];
    }
    for (; k < n; ++k) ++h[0][bin[v[k]]];
    std::int32_t colored = 0;
    for (int lc = 0; lc < 256; ++lc) {
        std::int32_t c = 0;
        for (const auto& one : h) c += one[lc];
        colored += c;
        if (lut.keptColour)
            stats.histogram[std::size_t(lc)] += c;
    }
    stats.colored = colored;
    stats.pixelCountText = CountText(colored, lut.keptW, lut.keptH);
}

void ResamplePicture(const DibBuffer& src, int outW, int outH, DibBuffer& out)
{
    out.Resize(outW, outH);
    out.Fill(0);
    const int sw = src.Width(), sh = src.Height();
    if (src.Empty() || out.Empty())
        return;
    for (int k = 0; k < outH; ++k) {
        const int i = k - outH / 2;
        const float sy = float(sh / 2) + float(i) * float(sh) / float(outH);
        const int t = F2I(sy);
        const float ft = sy - float(t);
        std::uint8_t* d = out.Row(k);
        for (int col = 0; col < outW; ++col, d += 3) {
            const int j = col - outW / 2;
            const float sx = float(sw / 2) + float(j) * float(sw) / float(outW);
            const int u = F2I(sx);
            const float fu = sx - float(u);
            if (0 <= t && t < sh - 1 && 0 <= u && u < sw - 1) {
                const std::uint8_t* p00 = src.Pixel(u, t);
                const std::uint8_t* p10 = src.Pixel(u + 1, t);
                const std::uint8_t* p01 = src.Pixel(u, t + 1);
                const std::uint8_t* p11 = src.Pixel(u + 1, t + 1);
                for (int ch = 0; ch < 3; ++ch) {
                    const float v =
                        (float(p00[ch]) * (1.0f - fu) + float(p10[ch]) * fu) * (1.0f - ft) +
                        (float(p01[ch]) * (1.0f - fu) + float(p11[ch]) * fu) * ft + 0.5f;
                    d[ch] = std::uint8_t(Clamp255(F2I(v)));
                }
            } else if (0 <= t && t < sh && 0 <= u && u < sw) {
                const std::uint8_t* p = src.Pixel(u, t);
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
        }
    }
}
