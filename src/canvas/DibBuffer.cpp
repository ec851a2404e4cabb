#include "canvas/DibBuffer.h"

#include "canvas/NewImage.h"
#include "kernels/CpuFeatures.h"
#include "platform/AtomicFile.h"
#include "platform/ByteRecord.h"

#include <QImage>
#include <QRect>

#include <immintrin.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<DibBuffer::FailingSize> g_failingSize{nullptr};

}  // namespace

void DibBuffer::SetFailingSizeForTesting(FailingSize fails)
{
    g_failingSize.store(fails);
}

void DibBuffer::Resize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    if (const FailingSize fails = g_failingSize.load(); fails && fails(width, height))
        throw std::bad_alloc();
    const std::size_t stride = StrideFor(width);
    // The bytes first: a failed allocation leaves the buffer as it was.
    m_bytes.assign(stride * std::size_t(height), 0);
    m_width = width;
    m_height = height;
    m_stride = stride;
}

void DibBuffer::Fill(std::uint8_t value)
{
    std::fill(m_bytes.begin(), m_bytes.end(), value);
}

bool DibBuffer::Assign(int width, int height, const std::uint8_t* bytes, std::size_t size)
{
    const std::size_t need = StrideFor(width) * std::size_t(std::max(height, 0));
    if (size < need)
        return false;
    Resize(width, height);
    if (need)
        std::memcpy(m_bytes.data(), bytes, need);
    return true;
}

QImage DibBuffer::ToQImage() const
{
    if (Empty())
        return QImage();
    QImage img = imagefile::NewImage(m_width, m_height, QImage::Format_BGR888);
    const std::size_t rowBytes = std::size_t(m_width) * 3;
    for (int y = 0; y < m_height; ++y)
        std::memcpy(img.scanLine(y), Row(m_height - 1 - y), rowBytes);
    return img;
}

DibBuffer DibBuffer::FromQImage(const QImage& image)
{
    DibBuffer out;
    if (image.isNull())
        return out;
    // A conversion that cannot be made is an allocation that failed, never
    // an empty picture.
    const QImage src = imagefile::Made(image.convertToFormat(QImage::Format_BGR888));
    out.Resize(src.width(), src.height());
    const std::size_t rowBytes = std::size_t(src.width()) * 3;
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(out.Row(src.height() - 1 - y), src.constScanLine(y), rowBytes);
    return out;
}

namespace {

// The `n` 3-byte pixels from `s` on, each written twice in a row to `d`
// (and, when `Two`, to `d2` as well).
// Eight pixels at a time are read as three overlapping 16-byte pieces and
// written as 48 bytes, each 16 by one byte shuffle (in the AVX2 and AVX-512
// forms, kernels/CpuFeatures.h: the baseline processor has no byte shuffle,
// which the compiler would make one byte at a time); then two pixels at a
// time as one 8-byte word written as 12 bytes; the last pixels (whose word
// would reach past the row) one by one.
template <bool Two, kernels::CpuLevel L>
inline void DoublePixels(const std::uint8_t* s, int n, std::uint8_t* d, std::uint8_t* d2)
{
    using V16 = std::uint8_t __attribute__((vector_size(16)));
    auto put = [&](std::size_t at, const void* bytes, std::size_t size) {
        std::memcpy(d + at, bytes, size);
        if constexpr (Two)
            std::memcpy(d2 + at, bytes, size);
    };
    int x = 0;
    std::size_t at = 0;
    for (; L != kernels::CpuLevel::Baseline && x + 8 <= n; x += 8, s += 24, at += 48) {
        V16 a, m, b;
        std::memcpy(&a, s, 16);
        std::memcpy(&m, s + 4, 16);
        std::memcpy(&b, s + 8, 16);
        // Output byte j of the 48 is byte 3 (j / 6) + j % 3 of the 24 read.
        const V16 o0 =
            __builtin_shufflevector(a, a, 0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6);
        const V16 o1 =
            __builtin_shufflevector(m, m, 3, 4, 5, 6, 7, 5, 6, 7, 8, 9, 10, 8, 9, 10, 11, 12);
        const V16 o2 = __builtin_shufflevector(b, b, 9, 7, 8, 9, 10, 11, 12, 10, 11, 12, 13, 14, 15,
                                               13, 14, 15);
        put(at, &o0, 16);
        put(at + 16, &o1, 16);
        put(at + 32, &o2, 16);
    }
    for (; x + 3 <= n; x += 2, s += 6, at += 12) {  // the word's 8 bytes lie within 3 pixels
        std::uint64_t w;
        std::memcpy(&w, s, 8);
        const std::uint64_t p0 = w & 0xFFFFFFu, p1 = (w >> 24) & 0xFFFFFFu;
        const std::uint64_t lo = p0 | p0 << 24 | p1 << 48;  // p0 p0 and p1's first two bytes
        const std::uint32_t hi = std::uint32_t(p1 >> 16 | p1 << 8);  // p1's last byte, p1
        put(at, &lo, 8);
        put(at + 8, &hi, 4);
    }
    for (; x < n; ++x, s += 3, at += 6) {
        const std::uint8_t p[6] = {s[0], s[1], s[2], s[0], s[1], s[2]};
        put(at, p, 6);
    }
}

}  // namespace

namespace {

// Where the processor has AVX-512 VBMI: 64 pixels at a time, each 64 bytes
// written made by one byte permute of the (33 or 36) source bytes they
// show, read from where they begin and no further. Output byte j of the 384
// is source byte 3 (j / 6) + j % 3, as in DoublePixels.
struct DoubleIndexes {
    int from[6];             // where piece t's source bytes begin
    std::uint64_t bytes[6];  // and which of the 64 from there it reads
    alignas(64) std::uint8_t index[6][64];
    constexpr DoubleIndexes() : from{}, bytes{}, index{}
    {
        for (int t = 0; t < 6; ++t) {
            from[t] = 3 * (64 * t / 6);
            bytes[t] = (std::uint64_t(1) << (3 * ((64 * t + 63) / 6) + 3 - from[t])) - 1;
            for (int i = 0; i < 64; ++i) {
                const int j = 64 * t + i;
                index[t][i] = std::uint8_t(3 * (j / 6) + j % 3 - from[t]);
            }
        }
    }
};
constexpr DoubleIndexes kDoubleIndexes;

// The whole 64-pixel pieces of DoublePixels; returns the pixels done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int DoublePixelsVbmi(const std::uint8_t* s,
                                                                            int n, std::uint8_t* d,
                                                                            std::uint8_t* d2)
{
    __m512i index[6];
#pragma GCC unroll 6
    for (int t = 0; t < 6; ++t) index[t] = _mm512_load_si512(kDoubleIndexes.index[t]);
    int x = 0;
    for (; x + 64 <= n; x += 64, s += 192, d += 384) {
#pragma GCC unroll 6
        for (int t = 0; t < 6; ++t) {
            const __m512i v = _mm512_permutexvar_epi8(
                index[t], _mm512_maskz_loadu_epi8(__mmask64(kDoubleIndexes.bytes[t]),
                                                  s + kDoubleIndexes.from[t]));
            _mm512_storeu_si512(d + 64 * t, v);
            if (d2)
                _mm512_storeu_si512(d2 + 64 * t, v);
        }
        if (d2)
            d2 += 384;
    }
    return x;
}

}  // namespace

// DoublePixels into one row, or into two (d2 not null) from the same registers.
template <kernels::CpuLevel L>
inline __attribute__((always_inline)) void DoubleDibPixelsOf(const std::uint8_t* s, int n, std::uint8_t* d,
                                                             std::uint8_t* d2)
{
    if (d2)
        DoublePixels<true, L>(s, n, d, d2);
    else
        DoublePixels<false, L>(s, n, d, nullptr);
}
QV_CPU_FORMS(void, DoubleDibPixels, DoubleDibPixelsOf,
             (const std::uint8_t* s, int n, std::uint8_t* d, std::uint8_t* d2), (s, n, d, d2))

// The pieces the permutes make, then the rest.
void DoubleRow(const std::uint8_t* s, int n, std::uint8_t* d, std::uint8_t* d2)
{
    const int done = kernels::HasAvx512BytePermutes() ? DoublePixelsVbmi(s, n, d, d2) : 0;
    DoubleDibPixels(s + 3 * std::size_t(done), n - done, d + 6 * std::size_t(done),
                    d2 ? d2 + 6 * std::size_t(done) : nullptr);
}

DibBuffer DibBuffer::StretchNearest(int width, int height) const
{
    DibBuffer out;
    StretchNearestInto(width, height, out);
    return out;
}

void DibBuffer::StretchNearestInto(int width, int height, DibBuffer& out) const
{
    out.Resize(width, height);
    if (Empty() || out.Empty())
        return;
    // A whole factor repeats each source pixel that many times; any other
    // width looks each output column's source column up.
    const int factor = out.m_width % m_width == 0 ? out.m_width / m_width : 0;
    std::vector<int> srcX(factor ? 0 : std::size_t(out.m_width));
    for (std::size_t x = 0; x < srcX.size(); ++x)
        srcX[x] = int(std::int64_t(x) * m_width / out.m_width) * 3;
    int lastTop = -1;
    for (int y = 0; y < out.m_height; ++y) {
        // Rows are counted from the top for the mapping, as the picture shows.
        const int top = int(std::int64_t(y) * m_height / out.m_height);
        std::uint8_t* d = out.Row(out.m_height - 1 - y);
        if (top == lastTop) {  // the same source row again: copy the row above
            std::memcpy(d, out.Row(out.m_height - y), std::size_t(out.m_width) * 3);
            continue;
        }
        lastTop = top;
        const std::uint8_t* s = Row(m_height - 1 - top);
        if (factor == 2) {
            // The next output row shows the same source row: both are written
            // at once instead of the second copied from the first.
            const bool twice =
                y + 1 < out.m_height && int(std::int64_t(y + 1) * m_height / out.m_height) == top;
            DoubleRow(s, m_width, d, twice ? out.Row(out.m_height - 2 - y) : nullptr);
            y += twice;
            continue;
        }
        if (factor) {
            for (int x = 0; x < m_width; ++x, s += 3)
                for (int k = 0; k < factor; ++k, d += 3) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                }
            continue;
        }
        for (int x = 0; x < out.m_width; ++x) {
            const std::uint8_t* p = s + srcX[std::size_t(x)];
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d += 3;
        }
    }
}

namespace {

// Source pixel `s` (blue, green, red) as an opaque 0xFFRRGGBB pixel.
inline std::uint32_t OpaquePixel(const std::uint8_t* s)
{
    return 0xFF000000u | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[1]) << 8) | s[0];
}

// The `n` source pixels from `s` on, each written `K` times in a row to `d`.
// A fixed count lets the compiler unroll the inner loop.
template <int K>
void RepeatPixels(const std::uint8_t* s, int n, std::uint32_t* d)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = OpaquePixel(s + 3 * std::size_t(i));
        for (int k = 0; k < K; ++k) d[K * std::size_t(i) + std::size_t(k)] = v;
    }
}

// Where the processor has the byte permutes, factors 1 to 4 sixteen output
// pixels at a time: each 64 bytes one byte permute of the (at most 48)
// source bytes they show, read from where they begin and no further, with
// the opaque alpha byte set. A factor's period is the output registers after
// which the pattern repeats (three for factor 3, else one).
struct ScreenIndexes {
    int periods[5];             // registers per period, by factor
    int sources[5];             // source pixels per period
    int from[5][3];             // where register t's source bytes begin
    std::uint64_t bytes[5][3];  // and which of the 64 from there it reads
    alignas(64) std::uint8_t index[5][3][64];
    constexpr ScreenIndexes() : periods{}, sources{}, from{}, bytes{}, index{}
    {
        for (int k = 1; k <= 4; ++k) {
            const int period = k == 3 ? 3 : 1;
            periods[k] = period;
            sources[k] = 16 * period / k;
            for (int t = 0; t < period; ++t) {
                const int first = 16 * t / k, last = (16 * t + 15) / k;
                from[k][t] = 3 * first;
                bytes[k][t] = (std::uint64_t(1) << (3 * (last - first + 1))) - 1;
                for (int i = 0; i < 64; ++i) {
                    const int w = 16 * t + i / 4, b = i % 4;
                    index[k][t][i] = std::uint8_t(b < 3 ? 3 * (w / k) + b - from[k][t] : 0);
                }
            }
        }
    }
};
constexpr ScreenIndexes kScreenIndexes;

// The whole periods of RepeatPixels by `factor` (1 to 4); returns the source
// pixels done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int RepeatPixelsVbmi(const std::uint8_t* s,
                                                                            int n, int factor,
                                                                            std::uint32_t* d)
{
    const ScreenIndexes& x = kScreenIndexes;
    const int period = x.periods[factor], sources = x.sources[factor];
    const __m512i alpha = _mm512_set1_epi32(int(0xFF000000u));
    __m512i index[3];
    for (int t = 0; t < period; ++t) index[t] = _mm512_load_si512(x.index[factor][t]);
    int i = 0;
    for (; i + sources <= n; i += sources, s += 3 * sources, d += 16 * period)
        for (int t = 0; t < period; ++t) {
            const __m512i v = _mm512_permutexvar_epi8(
                index[t],
                _mm512_maskz_loadu_epi8(__mmask64(x.bytes[factor][t]), s + x.from[factor][t]));
            _mm512_storeu_si512(d + 16 * t, _mm512_or_si512(v, alpha));
        }
    return i;
}

void RepeatPixels(const std::uint8_t* s, int n, int factor, std::uint32_t* d)
{
    if (factor >= 1 && factor <= 4 && kernels::HasAvx512BytePermutes()) {
        const int done = RepeatPixelsVbmi(s, n, factor, d);
        s += 3 * std::size_t(done);
        d += std::size_t(done) * std::size_t(factor);
        n -= done;
    }
    switch (factor) {
    case 1: RepeatPixels<1>(s, n, d); return;
    case 2: RepeatPixels<2>(s, n, d); return;
    case 3: RepeatPixels<3>(s, n, d); return;
    case 4: RepeatPixels<4>(s, n, d); return;
    default:
        for (int i = 0; i < n; ++i)
            std::fill_n(d + std::size_t(i) * std::size_t(factor), factor,
                        OpaquePixel(s + 3 * std::size_t(i)));
    }
}

}  // namespace

void DibBuffer::ToScreenPixels(int width, int height, const QRect& part, std::uint8_t* out,
                               std::size_t stride) const
{
    if (Empty() || width <= 0 || height <= 0 || part.isEmpty())
        return;
    const int x0 = part.left(), w = part.width();
    // The stretched row of the part is built once per source row, in a
    // buffer that stays in the cache, and copied to every output row that
    // shows that source row. Stretched by a whole factor, each source column
    // fills `factor` output columns in a row (the first and last source
    // columns of the part maybe fewer); otherwise each output column looks
    // its source column up.
    const int factor = width % m_width == 0 ? width / m_width : 0;
    std::vector<int> srcX;
    if (factor == 0) {
        srcX.resize(std::size_t(w));
        for (int x = 0; x < w; ++x)
            srcX[std::size_t(x)] = int(std::int64_t(x0 + x) * m_width / width) * 3;
    }
    const int firstCol = factor ? x0 / factor : 0;
    const int lead = factor ? std::min(w, (factor - x0 % factor) % factor) : 0;
    const int whole = factor ? (w - lead) / factor : 0;
    auto stretchRow = [&](int top, std::uint32_t* d) {
        const std::uint8_t* s = Row(m_height - 1 - top);
        if (factor == 0) {
            for (int x = 0; x < w; ++x) d[x] = OpaquePixel(s + srcX[std::size_t(x)]);
            return;
        }
        int col = firstCol;
        std::fill_n(d, lead, OpaquePixel(s + std::size_t(col) * 3));
        if (lead > 0)
            ++col;
        RepeatPixels(s + std::size_t(col) * 3, whole, factor, d + lead);
        col += whole;
        const int done = lead + whole * factor;
        if (done < w)
            std::fill_n(d + done, w - done, OpaquePixel(s + std::size_t(col) * 3));
    };
    // One thread: the loop is a copy bound by memory. A team of threads
    // writes it faster, but the team's waiting threads then slow the image
    // render that comes next on a machine with few free cores.
    std::vector<std::uint32_t> wide(std::size_t(w), 0);
    int lastTop = -1;
    for (int y = 0; y < part.height(); ++y) {
        const int top = int(std::int64_t(part.top() + y) * m_height / height);
        if (top != lastTop) {
            lastTop = top;
            stretchRow(top, wide.data());
        }
        std::memcpy(out + std::size_t(y) * stride, wide.data(), std::size_t(w) * 4);
    }
}

QImage DibBuffer::ToScreenImage(int width, int height) const
{
    if (Empty() || width <= 0 || height <= 0)
        return QImage();
    QImage out = imagefile::NewImage(width, height, QImage::Format_RGB32);
    ToScreenPixels(width, height, out.rect(), out.bits(), std::size_t(out.bytesPerLine()));
    return out;
}

std::vector<std::uint8_t> DibBuffer::EncodeBmp() const
{
    constexpr std::size_t kFileHeader = 14, kInfoHeader = 40;
    const std::size_t offBits = kFileHeader + kInfoHeader;
    std::vector<std::uint8_t> out(offBits + m_bytes.size(), 0);
    std::span<std::uint8_t> b(out);
    rec::Put<std::uint8_t>(b, 0, 'B');
    rec::Put<std::uint8_t>(b, 1, 'M');
    rec::Put<std::uint32_t>(b, 2, std::uint32_t(out.size()));
    rec::Put<std::uint32_t>(b, 10, std::uint32_t(offBits));
    rec::Put<std::uint32_t>(b, 14, std::uint32_t(kInfoHeader));
    rec::Put<std::int32_t>(b, 18, m_width);
    rec::Put<std::int32_t>(b, 22, m_height);
    rec::Put<std::uint16_t>(b, 26, 1);   // planes
    rec::Put<std::uint16_t>(b, 28, 24);  // bits per pixel
    rec::Put<std::uint32_t>(b, 30, 0);   // no compression
    rec::Put<std::uint32_t>(b, 34, std::uint32_t(m_bytes.size()));
    if (!m_bytes.empty())
        std::memcpy(out.data() + offBits, m_bytes.data(), m_bytes.size());
    return out;
}

bool DibBuffer::WriteBmp(const std::filesystem::path& path) const
{
    const std::vector<std::uint8_t> bytes = EncodeBmp();
    platform::AtomicFile f(path);
    if (!f.Write(bytes.data(), bytes.size()))
        return false;
    return f.Commit();
}
