#include "kernels/WaveFilters.h"

#include "data/RmRecords.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"

#include <algorithm>
#include <climits>
#include <cmath>

#ifdef _OPENMP
#include <omp.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>

namespace {

// Half-widths of the disc rows for |dy| = 0 .. r, radius r = 1 .. 25.
constexpr std::array<std::array<std::int8_t, 26>, 25> kDiscHalfWidths = {{
    {1, 0},
    {2, 1, 0},
    {3, 2, 2, 0},
    {4, 3, 3, 2, 0},
    {5, 4, 4, 4, 2, 0},
    {6, 6, 5, 5, 4, 3, 1},
    {7, 7, 6, 6, 5, 5, 3, 1},
    {8, 8, 7, 7, 7, 6, 5, 4, 1},
    {9, 9, 8, 8, 8, 7, 6, 5, 4, 1},
    {10, 10, 9, 9, 9, 8, 8, 7, 6, 4, 1},
    {11, 11, 10, 10, 10, 9, 9, 8, 7, 6, 4, 1},
    {12, 12, 11, 11, 11, 11, 10, 9, 9, 8, 6, 5, 1},
    {13, 13, 12, 12, 12, 12, 11, 10, 10, 9, 8, 6, 5, 1},
    {14, 14, 13, 13, 13, 13, 12, 12, 11, 10, 10, 8, 7, 5, 1},
    {15, 15, 14, 14, 14, 14, 14, 13, 12, 11, 11, 10, 8, 7, 6, 1},
    {16, 16, 15, 15, 15, 15, 15, 14, 13, 13, 12, 11, 10, 9, 7, 6, 1},
    {17, 17, 16, 16, 16, 16, 16, 15, 14, 14, 13, 12, 12, 10, 9, 8, 6, 1},
    {18, 18, 17, 17, 17, 17, 17, 16, 16, 15, 14, 14, 13, 12, 11, 9, 8, 6, 1},
    {19, 19, 18, 18, 18, 18, 18, 17, 17, 16, 16, 15, 14, 14, 13, 11, 10, 8, 6, 1},
    {20, 20, 19, 19, 19, 19, 19, 18, 18, 17, 17, 16, 15, 15, 14, 13, 11, 10, 8, 6, 1},
    {21, 21, 20, 20, 20, 20, 20, 19, 19, 19, 18, 17, 17, 16, 15, 15, 13, 12, 10, 9, 6, 1},
    {22, 22, 21, 21, 21, 21, 21, 20, 20, 20, 19, 18, 18, 17, 16, 16, 15, 13, 12, 10, 9, 6, 1},
    {23, 23, 22, 22, 22, 22, 22, 21, 21, 21, 20, 20, 19, 18, 18, 17, 16, 15, 14, 12, 11, 9, 6,
     1},
    {24, 24, 24, 23, 23, 23, 23, 23, 22, 22, 21, 21, 20, 19, 19, 18, 17, 17, 15, 14, 12, 11, 9,
     7, 2},
    {25, 25, 25, 24, 24, 24, 24, 24, 23, 23, 23, 22, 21, 21, 20, 19, 19, 18, 17, 16, 14, 13, 11,
     10, 7, 2},
}};

std::array<DiscMask, 25> BuildDiscMasks()
{
    std::array<DiscMask, 25> masks{};
    for (int r = 1; r <= 25; ++r) {
        DiscMask& m = masks[std::size_t(r - 1)];
        for (int dy = -r; dy <= r; ++dy) {
            const int ady = dy < 0 ? -dy : dy;
            const int w = kDiscHalfWidths[std::size_t(r - 1)][std::size_t(ady)];
            int from = -w, to = w;
            // Two rows of the stored masks are one cell short on the right.
            if ((r == 4 && ady == 3) || (r == 5 && ady == 4)) {
                from = -3;
                to = 2;
            }
            for (int dx = from; dx <= to; ++dx)
                m[std::size_t((dy + 25) * 51 + dx + 25)] = 1;
        }
    }
    return masks;
}

}  // namespace

const std::array<DiscMask, 25> DISC_MASKS = BuildDiscMasks();

namespace wavefilters {

CellRuns SquareCells(int r)
{
    r = std::clamp(r, 0, kMaxRadius);
    CellRuns c;
    c.radius = r;
    for (int i = 0; i <= 2 * r; ++i) {
        c.from[std::size_t(i)] = std::int8_t(-r);
        c.to[std::size_t(i)] = std::int8_t(r);
    }
    c.cells = (2 * r + 1) * (2 * r + 1);
    return c;
}

CellRuns DiscCells(int r)
{
    r = std::clamp(r, 0, kMaxRadius);
    CellRuns c;
    c.radius = r;
    if (r == 0) {
        c.cells = 1;
        return c;
    }
    const DiscMask& m = DISC_MASKS[std::size_t(r - 1)];
    for (int dy = -r; dy <= r; ++dy) {
        int from = 1, to = 0;
        bool any = false;
        for (int dx = -r; dx <= r; ++dx) {
            if (!m[std::size_t((dy + 25) * 51 + dx + 25)])
                continue;
            if (!any)
                from = dx;
            to = dx;
            any = true;
        }
        c.from[std::size_t(dy + r)] = std::int8_t(from);
        c.to[std::size_t(dy + r)] = std::int8_t(to);
        if (any)
            c.cells += to - from + 1;
    }
    return c;
}

int DiscCellCount(int r) { return DiscCells(r).cells; }

FrameSource FrameSource::FromGeometry(const std::int16_t* frames, const RmGeometry& g)
{
    FrameSource s;
    s.frames = frames;
    s.width = g.width;
    s.height = g.height;
    s.roiX = g.roiX;
    s.roiY = g.roiY;
    s.roiW = g.roiWidth;
    s.roiH = g.roiHeight;
    s.frameCount = g.frameCount;
    return s;
}

WaveTerms WaveTerms::Make(std::int32_t imageOffset, std::int32_t lowPass, std::int16_t valueScale,
                          float averaging)
{
    WaveTerms t;
    t.valueScale = valueScale;
    t.averaging = averaging;
    t.c = float(valueScale) * averaging;
    t.offC = float(imageOffset) * t.c;
    t.offCTrunc = TruncF(t.offC);
    t.alpha = float(lowPass - 1) / 10.0f;
    return t;
}

WaveTerms WaveTerms::Make(const RmInfoBlock& block, const RmGeometry& geometry)
{
    return Make(block.imageOffset, block.waveFilterTime, geometry.valueScale, geometry.averaging);
}

void LowPass(double* v, int n, float alpha)
{
    const double keep = double(1.0f - alpha);
    const double a = double(alpha);
    for (int k = 1; k < n; ++k)
        v[k] = keep * v[k] + a * v[k - 1];
}

namespace {

// How the terms trunc(p + offC) of a wave are summed. Exact: offC is a whole
// number small enough that p + offC is exact in single precision, so the
// truncation is p + offC itself and the sum is taken on the raw values.
// InRange: |offC| is below kInRangeOffset, so every p + offC (|p| <= 32768)
// truncates to an int32 and a row of at most 51 of them sums within int32.
// Checked: any other offset (however large, or not a number); each term is
// the checked truncation and the row is summed in 64 bits.
enum class Terms { Exact, InRange, Checked };
constexpr float kInRangeOffset = 4.0e7f;

template <Terms T>
inline std::int64_t CellSum(const std::int16_t* centre, std::ptrdiff_t rowStride,
                            const CellRuns& cells, float offC)
{
    std::int64_t sum = 0;
    const int r = cells.radius;
    for (int i = 0; i <= 2 * r; ++i) {
        const int from = cells.from[std::size_t(i)], to = cells.to[std::size_t(i)];
        if (from > to)
            continue;
        const std::int16_t* row = centre + std::ptrdiff_t(i - r) * rowStride;
        if constexpr (T == Terms::Exact) {
            std::int32_t s = 0;
            for (int dx = from; dx <= to; ++dx)
                s += row[dx];
            sum += s;
        } else if constexpr (T == Terms::InRange) {
            // Within the bound the plain conversion is the checked one (it
            // is what lets the loop stay vectorised).
            std::int32_t s = 0;
            for (int dx = from; dx <= to; ++dx)
                s += std::int32_t(float(row[dx]) + offC);
            sum += s;
        } else {
            std::int64_t s = 0;
            for (int dx = from; dx <= to; ++dx)
                s += TruncF(float(row[dx]) + offC);
            sum += s;
        }
    }
    return sum;
}

}  // namespace

void AveragePath(const FrameSource& src, int x, int y, const CellRuns& cells,
                 const WaveTerms& t, double realAdd, double* out, int n)
{
    const std::size_t frameWords = src.FrameWords();
    const std::int16_t* p = src.frames + src.Index(0, x, y);
    if (cells.radius == 0) {
        const double c = double(t.c);
        for (int k = 0; k < n; ++k, p += frameWords)
            out[k] = double(TruncF(t.offC + float(*p))) / c + realAdd;
    } else {
        const double div = double(t.CellsC(cells.cells));
        // p + offC is exact in single precision for |p| <= 32768 when offC
        // is a whole number below 2^23 in size.
        const bool exact = t.offC == std::trunc(t.offC) && std::fabs(t.offC) < 8388608.0f;
        const std::int64_t offSum = exact ? std::int64_t(t.offC) * cells.cells : 0;
        const bool inRange = std::fabs(t.offC) < kInRangeOffset;  // NaN is not
        const std::ptrdiff_t stride = src.width;
        for (int k = 0; k < n; ++k, p += frameWords) {
            const std::int64_t s = exact     ? CellSum<Terms::Exact>(p, stride, cells, 0) + offSum
                                   : inRange ? CellSum<Terms::InRange>(p, stride, cells, t.offC)
                                             : CellSum<Terms::Checked>(p, stride, cells, t.offC);
            out[k] = double(s) / div + realAdd;
        }
    }
    LowPass(out, n, t.alpha);
}

void SoftCubicPath(const FrameSource& src, int x, int y, const WaveTerms& t, double realAdd,
                   double* out, int n)
{
    const std::size_t frameWords = src.FrameWords();
    const std::ptrdiff_t w = src.width;
    const double c = double(t.c);
    const std::int16_t* p = src.frames + src.Index(0, x, y);
    for (int k = 0; k < n; ++k, p += frameWords) {
        const std::int32_t S = std::int32_t(p[-w]) + p[w] + p[-1] + p[1] + 4 * std::int32_t(*p);
        double v = double(S / 8);
        if (k > 0 && k < n - 2)
            v = (double(p[-std::ptrdiff_t(frameWords)]) + 2.0 * v +
                 double(p[std::ptrdiff_t(frameWords)])) *
                0.25;
        out[k] = (double(t.offCTrunc) + v) / c + realAdd;
    }
}

void RawPath(const FrameSource& src, int x, int y, const WaveTerms& t, double realAdd,
             double* out, int n)
{
    const std::size_t frameWords = src.FrameWords();
    const double c = double(t.c);
    const std::int16_t* p = src.frames + src.Index(0, x, y);
    for (int k = 0; k < n; ++k, p += frameWords)
        out[k] = (double(t.offCTrunc) + double(*p)) / c + realAdd;
}

void RegionPath(const FrameSource& src, std::span<const QPoint> pixels, const WaveTerms& t,
                double* out, int n)
{
    const double P = double(pixels.size());
    const double offC = double(t.offC);
    const double c = double(t.c);
    std::vector<std::ptrdiff_t> index;
    index.reserve(pixels.size());
    for (const QPoint& q : pixels)
        index.push_back(src.Index(0, q.x(), q.y()));
    const std::size_t frameWords = src.FrameWords();
    for (int k = 0; k < n; ++k) {
        const std::int16_t* f = src.frames + std::ptrdiff_t(k) * std::ptrdiff_t(frameWords);
        double sum = 0;
        for (const std::ptrdiff_t i : index)
            sum += double(f[i]);
        out[k] = (sum / P + offC) / c;
    }
    LowPass(out, n, t.alpha);
}

double CellsBackground(const FrameSource& src, const std::int16_t* background, int x, int y,
                       const CellRuns& cells)
{
    std::int64_t sum = 0;
    const int r = cells.radius;
    for (int i = 0; i <= 2 * r; ++i)
        for (int dx = cells.from[std::size_t(i)]; dx <= cells.to[std::size_t(i)]; ++dx)
            sum += src.Background(background, x + dx, y + i - r);
    return double(sum) / double(cells.cells);
}

double SoftBackground(const FrameSource& src, const std::int16_t* b, int x, int y)
{
    return double(std::int32_t(src.Background(b, x, y - 1)) + src.Background(b, x, y + 1) +
                  src.Background(b, x - 1, y) + src.Background(b, x + 1, y) +
                  4 * std::int32_t(src.Background(b, x, y))) *
           0.125;
}

double RegionBackground(const FrameSource& src, const std::int16_t* background,
                        std::span<const QPoint> pixels)
{
    if (pixels.empty())
        return 0;
    double sum = 0;
    for (const QPoint& q : pixels)
        sum += double(src.Background(background, q.x(), q.y()));
    return sum / double(pixels.size());
}

LevelTerms LevelTerms::Make(const RmInfoBlock& block, const RmGeometry& geometry)
{
    LevelTerms t;
    static_cast<DisplayLevel&>(t) = DisplayLevel::Make(block, geometry);
    t.threshold = block.threshold;
    t.upperOnly = block.eliminateNeg != 0;
    return t;
}

std::int32_t CountOverThreshold(const FrameSource& src, int k, const LevelTerms& t)
{
    std::int32_t count = 0;
    for (int y = 0; y < src.roiH; ++y) {
        const std::int16_t* row = src.frames + src.Index(k, 0, y);
        for (int x = 0; x < src.roiW; ++x)
            if (IsBeyondThreshold(t.Level(row[x]), t.base, t.threshold, t.upperOnly))
                ++count;
    }
    return count;
}

namespace {

constexpr int kRowBlock = 128;

// Frames k0 .. k1 - 1 of row y of SquareAverageAllPixels, into
// vals[(k - k0) W + x].
// A divisor that is a power of two divides exactly as a product with its
// reciprocal; a Divider uses the product then, the division otherwise.
struct Divider {
    double d, inverse;
    bool power;
    explicit Divider(double v) : d(v), inverse(1.0 / v)
    {
        int e = 0;
        power = std::isfinite(v) && v != 0 && std::fabs(std::frexp(v, &e)) == 0.5;
    }
};

// Pixels xa .. xb - 1 of row y for frames k0 .. k1 - 1, into
// vals[(k - k0) ld + x - xa]; `real` and `boxes` are indexed by the pixel.
template <bool Exact>
void AverageRowPart(const FrameSource& src, int y, int r, int k0, int k1, int xa, int xb,
                    const WaveTerms& t, std::int32_t offInt, double div, const double* real,
                    const std::int32_t* colsum, double* vals, int ld, double* boxes,
                    std::int64_t* boxSums)
{
    const int W = src.roiW, H = src.roiH;
    const double c = double(t.c);
    const Divider byC(c);
    const double offT = double(t.offCTrunc);
    const bool borderRow = y == 0 || y == H - 1;
    // Every frame's row lies in another page: the rows (or with averaging
    // only the end pixels the column sums leave out) of a later frame are
    // fetched ahead.
    constexpr int kAhead = 8;
    const std::ptrdiff_t ahead = kAhead * std::ptrdiff_t(src.FrameWords());
    const bool wholeRow = borderRow || r == 0;
    // The interior pixels of the part (the row's first and last are raw).
    const int ia = std::max(xa, 1), ib = std::min(xb, W - 1);
    // The centres the interior pixels are pulled in to.
    const int ca = ia < ib ? std::clamp(ia, r, W - 1 - r) : 0;
    const int cb = ia < ib ? std::clamp(ib - 1, r, W - 1 - r) : -1;
    for (int k = k0; k < k1; ++k) {
        double* const v = vals + std::size_t(k - k0) * std::size_t(ld);
        const std::int16_t* row = src.frames + src.Index(k, 0, y);
        if (k + kAhead < src.frameCount) {
            if (wholeRow) {
                for (int x = xa; x < xb; x += 32) __builtin_prefetch(row + ahead + x);
                __builtin_prefetch(row + ahead + xb - 1);
            } else {
                if (xa == 0)
                    __builtin_prefetch(row + ahead);
                if (xb == W)
                    __builtin_prefetch(row + ahead + W - 1);
            }
        }
        if (borderRow) {
#pragma omp simd
            for (int x = xa; x < xb; ++x)
                v[x - xa] = (offT + double(row[x])) / c + real[x];
            continue;
        }
        if (xa == 0)
            v[0] = (offT + double(row[0])) / c + real[0];
        if (xb == W)
            v[W - 1 - xa] = (offT + double(row[W - 1])) / c + real[W - 1];
        if (r == 0) {
            if (Exact && byC.power) {
#pragma omp simd
                for (int x = ia; x < ib; ++x)
                    v[x - xa] = double(std::int32_t(row[x]) + offInt) * byC.inverse + real[x];
                continue;
            }
#pragma omp simd
            for (int x = ia; x < ib; ++x) {
                const std::int32_t q = Exact ? std::int32_t(row[x]) + offInt
                                             : TruncF(t.offC + float(row[x]));
                v[x - xa] = double(q) / c + real[x];
            }
            continue;
        }
        if (ia >= ib)
            continue;
        // Box sums of the centres ca .. cb from the column sums (whole
        // numbers: the same whatever the order of the additions).
        const std::int32_t* cs = colsum + std::size_t(k - k0) * std::size_t(W);
        std::int64_t box = 0;
        for (int x = ca - r; x <= ca + r; ++x)
            box += cs[x];
        boxSums[ca] = box;
        for (int cx = ca + 1; cx <= cb; ++cx) {
            box += std::int64_t(cs[cx + r]) - cs[cx - r - 1];
            boxSums[cx] = box;
        }
        const Divider byDiv(div);
        if (byDiv.power) {
#pragma omp simd
            for (int cx = ca; cx <= cb; ++cx)
                boxes[cx] = double(boxSums[cx]) * byDiv.inverse;
        } else {
#pragma omp simd
            for (int cx = ca; cx <= cb; ++cx)
                boxes[cx] = double(boxSums[cx]) / div;
        }
#pragma omp simd
        for (int x = ia; x < ib; ++x)
            v[x - xa] = boxes[std::clamp(x, r, W - 1 - r)] + real[x];
    }
}

template <bool Exact>
void AverageRow(const FrameSource& src, int y, int r, int k0, int k1, const WaveTerms& t,
                std::int32_t offInt, double div, const double* real, const std::int32_t* colsum,
                double* vals, double* boxes, std::int64_t* boxSums)
{
    AverageRowPart<Exact>(src, y, r, k0, k1, 0, src.roiW, t, offInt, div, real, colsum, vals,
                          src.roiW, boxes, boxSums);
}

// Column sums of the truncated terms over rows cy - r .. cy + r for frames
// k0 .. k1 - 1; slid from the previous centre row when that is cy - 1.
template <Terms T>
void ColumnSums(const FrameSource& src, int cy, int previous, int r, int k0, int k1,
                const WaveTerms& t, std::int32_t offInt, std::int32_t* colsum)
{
    const int W = src.roiW;
    // The terms as CellSum takes them. The sums are taken modulo 2^32: the
    // same as in int32 wherever a column sum fits (always, but for an offset
    // beyond the in-range bound), and defined for terms that saturate.
    auto term = [&](std::int16_t p) {
        if constexpr (T == Terms::Exact)
            return std::uint32_t(std::int32_t(p) + offInt);
        else if constexpr (T == Terms::InRange)
            return std::uint32_t(std::int32_t(float(p) + t.offC));
        else
            return std::uint32_t(TruncF(float(p) + t.offC));
    };
    for (int k = k0; k < k1; ++k) {
        std::int32_t* cs = colsum + std::size_t(k - k0) * std::size_t(W);
        if (previous >= 0 && cy == previous + 1) {
            const std::int16_t* add = src.frames + src.Index(k, 0, cy + r);
            const std::int16_t* sub = src.frames + src.Index(k, 0, cy - r - 1);
            // The rows of a later frame, fetched ahead.
            if (k + 4 < k1) {
                const std::ptrdiff_t ahead = 4 * std::ptrdiff_t(src.FrameWords());
                for (int x = 0; x < W; x += 32) {
                    __builtin_prefetch(add + ahead + x);
                    __builtin_prefetch(sub + ahead + x);
                }
            }
#pragma omp simd
            for (int x = 0; x < W; ++x)
                cs[x] = std::int32_t(std::uint32_t(cs[x]) + term(add[x]) - term(sub[x]));
        } else {
            std::fill(cs, cs + W, 0);
            for (int j = cy - r; j <= cy + r; ++j) {
                const std::int16_t* row = src.frames + src.Index(k, 0, j);
#pragma omp simd
                for (int x = 0; x < W; ++x)
                    cs[x] = std::int32_t(std::uint32_t(cs[x]) + term(row[x]));
            }
        }
    }
}

// Column sums of the terms of t: exact ones when `exact`.
void ColumnSumsOf(bool exact, const FrameSource& src, int cy, int previous, int r, int k0, int k1,
                  const WaveTerms& t, std::int32_t offInt, std::int32_t* colsum)
{
    if (exact)
        ColumnSums<Terms::Exact>(src, cy, previous, r, k0, k1, t, offInt, colsum);
    else if (std::fabs(t.offC) < kInRangeOffset)
        ColumnSums<Terms::InRange>(src, cy, previous, r, k0, k1, t, offInt, colsum);
    else
        ColumnSums<Terms::Checked>(src, cy, previous, r, k0, k1, t, offInt, colsum);
}

}  // namespace

void SquareAverageAllPixels(const FrameSource& src, const std::int16_t* background, int r,
                            const WaveTerms& t, bool realFromBackground, double* out, int n)
{
    const int W = src.roiW, H = src.roiH;
    if (W <= 0 || H <= 0 || n <= 0)
        return;
    r = std::clamp(r, 0, kMaxRadius);
    // p + offC is exact in single precision when offC is a whole number below
    // 2^23 in size, so trunc(p + offC) = p + offC.
    const bool exact = t.offC == std::trunc(t.offC) && std::fabs(t.offC) < 8388608.0f;
    const std::int32_t offInt = exact ? std::int32_t(t.offC) : 0;
    const double div = double(t.CellsC((2 * r + 1) * (2 * r + 1)));
    const double keep = double(1.0f - t.alpha), a = double(t.alpha);
    // Frames are handled in blocks so that a block of column sums and values
    // stays in the cache while a thread walks down its rows.
    constexpr int kBlock = 128;

    // Each thread's buffers are made inside the region: a failed allocation
    // is handed to the caller after it.
    platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(W) * H, n * platform::kNsPerSampleFiltered))
    guard.Run([&] {
        int threads = 1, self = 0;
#ifdef _OPENMP
        threads = omp_get_num_threads();
        self = omp_get_thread_num();
#endif
        const int y0 = int(std::int64_t(H) * self / threads);
        const int y1 = int(std::int64_t(H) * (self + 1) / threads);
        std::vector<double> vals(std::size_t(kBlock) * std::size_t(W));
        std::vector<double> boxes(static_cast<std::size_t>(W));
        std::vector<std::int64_t> boxSums(static_cast<std::size_t>(W));
        std::vector<double> real(std::size_t(std::max(0, y1 - y0)) * std::size_t(W));
        std::vector<std::int32_t> colsum(r > 0 ? std::size_t(kBlock) * std::size_t(W) : 0);
        // The last filtered value of each pixel of the thread's rows, for
        // the first frame of the next block.
        std::vector<double> last(std::size_t(std::max(0, y1 - y0)) * std::size_t(W));
        // The background added with "Real": at the pixel on the border, at
        // the pulled-in point inside.
        for (int y = y0; y < y1; ++y) {
            const bool borderRow = y == 0 || y == H - 1;
            const int cy = borderRow ? y : std::clamp(y, r, H - 1 - r);
            for (int x = 0; x < W; ++x) {
                const bool border = borderRow || x == 0 || x == W - 1;
                const int px = border ? x : std::clamp(x, r, W - 1 - r);
                const int py = border ? y : cy;
                real[std::size_t(y - y0) * std::size_t(W) + std::size_t(x)] =
                    realFromBackground && background
                        ? double(std::uint16_t(src.Background(background, px, py)))
                        : 0.0;
            }
        }
        for (int k0 = 0; k0 < n; k0 += kBlock) {
            const int k1 = std::min(n, k0 + kBlock);
            int centreRow = -1;  // the centre row the column sums hold
            for (int y = y0; y < y1; ++y) {
                const bool borderRow = y == 0 || y == H - 1;
                const int cy = borderRow ? y : std::clamp(y, r, H - 1 - r);
                if (!borderRow && r > 0 && cy != centreRow) {
                    ColumnSumsOf(exact, src, cy, centreRow, r, k0, k1, t, offInt, colsum.data());
                    centreRow = cy;
                }
                const double* realRow = real.data() + std::size_t(y - y0) * std::size_t(W);
                if (exact)
                    AverageRow<true>(src, y, r, k0, k1, t, offInt, div, realRow, colsum.data(),
                                     vals.data(), boxes.data(), boxSums.data());
                else
                    AverageRow<false>(src, y, r, k0, k1, t, offInt, div, realRow,
                                      colsum.data(), vals.data(), boxes.data(), boxSums.data());
                double* rowOut = out + std::size_t(y) * std::size_t(W) * std::size_t(n);
                // The low-pass filter of the averaged pixels in frame order;
                // the first frame of a block follows the last of the one before.
                double* lastRow = last.data() + std::size_t(y - y0) * std::size_t(W);
                // Without smoothing (alpha 0) the filter changes no finite value.
                const bool smoothing = t.alpha != 0.0f || !(std::isfinite(t.c) && t.c != 0.0f);
                if (!borderRow && smoothing) {
                    for (int k = std::max(k0, 1); k < k1; ++k) {
                        double* v = vals.data() + std::size_t(k - k0) * std::size_t(W);
                        const double* prev = k == k0 ? lastRow : v - W;
#pragma omp simd
                        for (int x = 1; x < W - 1; ++x)
                            v[x] = keep * v[x] + a * prev[x];
                    }
                    std::copy_n(vals.data() + std::size_t(k1 - 1 - k0) * std::size_t(W), W,
                                lastRow);
                }
                // Out pixel-major, eight pixels at a time: each frame's
                // values of the eight lie in one cache line, and each pixel's
                // series is written in order. The values are not read again
                // here, so they are streamed past the cache in aligned pairs.
                const bool aligned = (reinterpret_cast<std::uintptr_t>(rowOut) & 15) == 0 &&
                                     n % 2 == 0 && k0 % 2 == 0;
                for (int x0 = 0; x0 < W; x0 += 8) {
                    const int x1 = std::min(W, x0 + 8);
                    int k = k0;
#if defined(__SSE2__)
                    if (aligned)
                        for (; k + 1 < k1; k += 2) {
                            const double* a0 = vals.data() + std::size_t(k - k0) * std::size_t(W);
                            const double* a1 = a0 + W;
                            for (int x = x0; x < x1; ++x)
                                _mm_stream_pd(rowOut + std::size_t(x) * std::size_t(n) +
                                                  std::size_t(k),
                                              _mm_set_pd(a1[x], a0[x]));
                        }
#endif
                    for (; k < k1; ++k)
                        for (int x = x0; x < x1; ++x)
                            rowOut[std::size_t(x) * std::size_t(n) + std::size_t(k)] =
                                vals[std::size_t(k - k0) * std::size_t(W) + std::size_t(x)];
                }
            }
        }
#if defined(__SSE2__)
        _mm_sfence();
#endif
    });
    guard.Rethrow();
}

SquareAverageRows::SquareAverageRows(const FrameSource& src, const std::int16_t* background,
                                     int radius, const WaveTerms& t, bool realFromBackground)
    : m_src(src), m_background(background), m_r(std::clamp(radius, 0, kMaxRadius)), m_t(t),
      m_real(realFromBackground)
{
    // As in SquareAverageAllPixels.
    m_exact = t.offC == std::trunc(t.offC) && std::fabs(t.offC) < 8388608.0f;
    m_offInt = m_exact ? std::int32_t(t.offC) : 0;
    m_div = double(t.CellsC((2 * m_r + 1) * (2 * m_r + 1)));
    const std::size_t W = std::size_t(std::max(0, src.roiW));
    m_vals.resize(std::size_t(kRowBlock) * W);
    m_boxes.resize(W);
    m_boxSums.resize(W);
    m_realRow.resize(W);
    m_last.resize(W);
    if (m_r > 0)
        m_colsum.resize(std::size_t(std::max(0, src.frameCount)) * W);
}

void SquareAverageRows::Row(int y, double* out)
{
    const std::size_t n = std::size_t(std::max(0, m_src.frameCount));
    RowBlocks(y, [&](int k0, int k1, const double* vals) {
        const int W = m_src.roiW;
        // Pixel-major, eight pixels at a time (one cache line per frame),
        // two pixels of two frames at a time where the pairs line up.
        for (int x0 = 0; x0 < W; x0 += 8) {
            const int x1 = std::min(W, x0 + 8);
            int k = k0;
#if defined(__SSE2__)
            if ((x1 - x0) % 2 == 0)
                for (; k + 1 < k1; k += 2) {
                    const double* v0 = vals + std::size_t(k - k0) * std::size_t(W);
                    const double* v1 = v0 + W;
                    for (int x = x0; x < x1; x += 2) {
                        const __m128d a = _mm_loadu_pd(v0 + x), b = _mm_loadu_pd(v1 + x);
                        double* o = out + std::size_t(x) * n + std::size_t(k);
                        _mm_storeu_pd(o, _mm_unpacklo_pd(a, b));
                        _mm_storeu_pd(o + n, _mm_unpackhi_pd(a, b));
                    }
                }
#endif
            for (; k < k1; ++k) {
                const double* v = vals + std::size_t(k - k0) * std::size_t(W);
                for (int x = x0; x < x1; ++x) out[std::size_t(x) * n + std::size_t(k)] = v[x];
            }
        }
    });
}

int SquareAverageRows::PrepareRow(int y)
{
    const FrameSource& src = m_src;
    const int W = src.roiW, H = src.roiH, r = m_r;
    const bool borderRow = y == 0 || y == H - 1;
    const int cy = borderRow ? y : std::clamp(y, r, H - 1 - r);
    for (int x = 0; x < W; ++x) {
        const bool border = borderRow || x == 0 || x == W - 1;
        const int px = border ? x : std::clamp(x, r, W - 1 - r);
        const int py = border ? y : cy;
        m_realRow[std::size_t(x)] = m_real && m_background
                                        ? double(std::uint16_t(src.Background(m_background, px, py)))
                                        : 0.0;
    }
    m_preparedRow = y;
    // The centre row whose column sums the row needs (-1: none).
    return !borderRow && r > 0 && cy != m_centreRow ? cy : -1;
}

void SquareAverageRows::Sums(int cy, int k0, int k1)
{
    std::int32_t* colsum = m_colsum.data() + std::size_t(k0) * std::size_t(m_src.roiW);
    ColumnSumsOf(m_exact, m_src, cy, m_centreRow, m_r, k0, k1, m_t, m_offInt, colsum);
}

void SquareAverageRows::Part(int y, int xa, int xb, int k0, int k1, double* vals, int ld)
{
    const int W = m_src.roiW, H = m_src.roiH;
    const std::int32_t* colsum =
        m_colsum.empty() ? nullptr : m_colsum.data() + std::size_t(k0) * std::size_t(W);
    if (m_exact)
        AverageRowPart<true>(m_src, y, m_r, k0, k1, xa, xb, m_t, m_offInt, m_div,
                             m_realRow.data(), colsum, vals, ld, m_boxes.data(),
                             m_boxSums.data());
    else
        AverageRowPart<false>(m_src, y, m_r, k0, k1, xa, xb, m_t, m_offInt, m_div,
                              m_realRow.data(), colsum, vals, ld, m_boxes.data(),
                              m_boxSums.data());
    // The low-pass filter of the averaged pixels in frame order; the first
    // frame of a block follows the last of the one before. Without smoothing
    // (alpha 0) the filter changes no finite value.
    const WaveTerms& t = m_t;
    const bool smoothing = t.alpha != 0.0f || !(std::isfinite(t.c) && t.c != 0.0f);
    if (y == 0 || y == H - 1 || !smoothing)
        return;
    const double keep = double(1.0f - t.alpha), a = double(t.alpha);
    const int ia = std::max(xa, 1), ib = std::min(xb, W - 1);
    if (ia >= ib)
        return;
    double* const last = m_last.data() + xa;
    for (int k = std::max(k0, 1); k < k1; ++k) {
        double* v = vals + std::size_t(k - k0) * std::size_t(ld);
        const double* prev = k == k0 ? last : v - ld;
#pragma omp simd
        for (int x = ia - xa; x < ib - xa; ++x)
            v[x] = keep * v[x] + a * prev[x];
    }
    std::copy_n(vals + std::size_t(k1 - 1 - k0) * std::size_t(ld), xb - xa, last);
}

void SquareAverageRows::RowBlocks(int y, const BlockConsumer& use)
{
    const int W = m_src.roiW, H = m_src.roiH, n = m_src.frameCount;
    if (W <= 0 || H <= 0 || n <= 0 || y < 0 || y >= H)
        return;
    // A block's column sums are made just before they are used.
    const int cy = PrepareRow(y);
    for (int k0 = 0; k0 < n; k0 += kRowBlock) {
        const int k1 = std::min(n, k0 + kRowBlock);
        if (cy >= 0)
            Sums(cy, k0, k1);
        Part(y, 0, W, k0, k1, m_vals.data(), W);
        use(k0, k1, m_vals.data());
    }
    if (cy >= 0)
        m_centreRow = cy;
}

void SquareAverageRows::Pixels(int y, int x0, int x1, double* out)
{
    const int W = m_src.roiW, H = m_src.roiH, n = m_src.frameCount;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, W);
    if (x0 >= x1 || n <= 0 || y < 0 || y >= H)
        return;
    if (y != m_preparedRow) {
        // Every frame's column sums at once: the row's other parts use them.
        const int cy = PrepareRow(y);
        if (cy >= 0) {
            Sums(cy, 0, n);
            m_centreRow = cy;
        }
    }
    const int B = x1 - x0;
    const std::size_t N = std::size_t(n);
    // A block of frames frame-major (in the first-level cache for a few
    // pixels), then turned into each pixel's series.
    double* const tile = m_vals.data();
    for (int k0 = 0; k0 < n; k0 += kRowBlock) {
        const int k1 = std::min(n, k0 + kRowBlock);
        Part(y, x0, x1, k0, k1, tile, B);
        int x = 0;
#if defined(__SSE2__)
        // Two pixels of two frames at a time.
        for (; x + 1 < B; x += 2) {
            double* o0 = out + std::size_t(x) * N;
            double* o1 = o0 + N;
            int k = k0;
            for (; k + 1 < k1; k += 2) {
                const double* v = tile + std::size_t(k - k0) * std::size_t(B) + x;
                const __m128d a = _mm_loadu_pd(v), b = _mm_loadu_pd(v + B);
                _mm_storeu_pd(o0 + k, _mm_unpacklo_pd(a, b));
                _mm_storeu_pd(o1 + k, _mm_unpackhi_pd(a, b));
            }
            for (; k < k1; ++k) {
                const double* v = tile + std::size_t(k - k0) * std::size_t(B) + x;
                o0[k] = v[0];
                o1[k] = v[1];
            }
        }
#endif
        for (; x < B; ++x)
            for (int k = k0; k < k1; ++k)
                out[std::size_t(x) * N + std::size_t(k)] =
                    tile[std::size_t(k - k0) * std::size_t(B) + std::size_t(x)];
    }
}

void GrowRegionMask(std::vector<std::uint8_t>& mask, int roiW, int roiH, QPoint seed)
{
    auto at = [&](int x, int y) -> std::uint8_t& {
        return mask[std::size_t(y) * std::size_t(roiW) + std::size_t(x)];
    };
    if (seed.x() >= 0 && seed.y() >= 0 && seed.x() < roiW && seed.y() < roiH)
        at(seed.x(), seed.y()) = WAVE_REGION_SEED;
    static constexpr int kOrder[8][2] = {{1, 1},  {0, 1},  {-1, 1}, {1, 0},
                                         {-1, 0}, {1, -1}, {0, -1}, {-1, -1}};
    if (roiH <= 2)
        return;
    bool marked = true;
    while (marked) {
        marked = false;
        for (int y = 1; y <= roiH - 2; ++y)
            for (int x = 1; x <= roiW - 2; ++x) {
                if (at(x, y) != WAVE_REGION_SEED)
                    continue;
                for (const auto& d : kOrder) {
                    std::uint8_t& m = at(x + d[0], y + d[1]);
                    if (m == 1) {
                        m = WAVE_REGION_SEED;
                        marked = true;
                    }
                }
            }
    }
}

}  // namespace wavefilters
