#include "view/BackgroundLevel.h"

#include "canvas/NewImage.h"
#include "data/ImageZoom.h"

#include "data/RmRecords.h"
#include "kernels/CentredSampling.h"
#include "platform/NumericCast.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace view::background {

namespace {

int AtLeastOne(int v)
{
    return v > 0 ? v : 1;
}

// Reads the whole text as a number in the C locale (trailing blanks allowed).
bool ReadDouble(const std::string& text, double& out)
{
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c)
        return false;
    const char* s = text.c_str();
    char* end = nullptr;
    const double v = strtod_l(s, &end, c);
    freelocale(c);
    if (end == s)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0' || v != v)
        return false;
    out = v;
    return true;
}

// Tables over every 16-bit value, indexed by value + kValueBias.
constexpr int kValueBias = 32768;
constexpr std::size_t kValueCount = 65536;

// Fills table[v + kValueBias] for every 16-bit v with a non-decreasing step
// function of 0..255: firstOf(L) is the first value whose result is L or
// more (L = 1..255); values below firstOf(1) get 0.
template <typename F>
void FillSteps(std::uint8_t* table, F firstOf)
{
    long long start = -kValueBias;
    for (int L = 1; L <= 256; ++L) {
        const long long t =
            L <= 255 ? std::clamp<long long>(firstOf(L), -kValueBias, kValueBias) : kValueBias;
        if (t > start) {
            std::memset(table + (start + kValueBias), L - 1, std::size_t(t - start));
            start = t;
        }
    }
}

// The levels of every 16-bit value. Level(v) >= L (L >= 1) exactly when
// (v + offset) g >= 10 L S 64, the numerator then being positive.
void FillLevels(std::uint8_t* table, int offset, int gainTenths, int valueScale)
{
    const long long g = AtLeastOne(gainTenths);
    const long long s64 = static_cast<long long>(AtLeastOne(valueScale)) * 64;
    FillSteps(table, [&](int L) { return (10LL * L * s64 + g - 1) / g - offset; });
}

// The histogram bins of every 16-bit value: bin b >= 1 from b S 64 on.
void FillBins(std::uint8_t* table, int valueScale)
{
    const long long s64 = static_cast<long long>(AtLeastOne(valueScale)) * 64;
    FillSteps(table, [&](int b) { return b * s64; });
}

}  // namespace

int Level(int value, int offset, int gainTenths, int valueScale)
{
    const long long g = AtLeastOne(gainTenths);
    const long long s = AtLeastOne(valueScale);
    const long long level = ((static_cast<long long>(value) + offset) * g / (s * 64)) / 10;
    return int(std::clamp<long long>(level, 0, 255));
}

Histogram ComputeHistogram(const std::int16_t* background, const RmGeometry& g)
{
    Histogram h;
    if (!background)
        return h;
    std::array<std::uint8_t, kValueCount> bins;
    FillBins(bins.data(), g.valueScale);
    // Four partial counts, so that equal neighbours do not wait on each other.
    std::array<std::array<std::int32_t, 256>, 4> part{};
    for (int y = 0; y < g.roiHeight; ++y) {
        const std::int16_t* row =
            background + std::size_t(g.roiY + y) * std::size_t(g.width) + std::size_t(g.roiX);
        int x = 0;
        for (; x + 4 <= g.roiWidth; x += 4) {
            ++part[0][bins[std::size_t(row[x] + kValueBias)]];
            ++part[1][bins[std::size_t(row[x + 1] + kValueBias)]];
            ++part[2][bins[std::size_t(row[x + 2] + kValueBias)]];
            ++part[3][bins[std::size_t(row[x + 3] + kValueBias)]];
        }
        for (; x < g.roiWidth; ++x) ++part[0][bins[std::size_t(row[x] + kValueBias)]];
    }
    for (std::size_t b = 0; b < 256; ++b)
        h.counts[b] = part[0][b] + part[1][b] + part[2][b] + part[3][b];
    h.highest = *std::max_element(h.counts.begin(), h.counts.end());
    return h;
}

QImage Preview(const std::int16_t* background, const RmGeometry& g, int gain, int offset,
               int zoom, bool interpolation)
{
    const int w = g.roiWidth, h = g.roiHeight;
    const int scale = g.valueScale;
    if (!background || w <= 0 || h <= 0)
        return QImage();
    // Level is non-decreasing in the value: one table for the whole picture.
    std::array<std::uint8_t, kValueCount> levels;
    FillLevels(levels.data(), offset, gain, scale);
    const std::uint8_t* levelOf = levels.data() + kValueBias;
    // Region row y, counted from the top.
    auto rowAt = [&](int y) {
        return background + std::size_t(g.roiY + y) * std::size_t(g.width) + std::size_t(g.roiX);
    };
    if (!interpolation) {
        QImage out = imagefile::NewImage(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            uchar* row = out.scanLine(y);
            const std::int16_t* src = rowAt(y);
            for (int x = 0; x < w; ++x) row[x] = levelOf[src[x]];
        }
        return out;
    }

    const int e = imagezoom::Effective(zoom);
    const float z = e > 0 ? float(e) : 1.0f / float(-e);
    const int zw = TruncF(z * float(w)), zh = TruncF(z * float(h));
    if (zw <= 0 || zh <= 0)
        return QImage();
    QImage out = imagefile::NewImage(zw, zh, QImage::Format_Grayscale8);
    out.fill(0);
    const int hw = zw / 2, hh = zh / 2;
    // Rows are counted from the bottom (jb), as the picture is stored, and so
    // are the source rows (nb); column i and row j are taken from the centre.
    uchar* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    // The columns' source positions and weights are the same on every row;
    // columns outside the region (black) are left out, those on its last
    // column and one step before its first take the nearest pixel.
    struct Column {
        int out;  // picture column
        int sx;   // source column
        double fx, gx;  // weights of sx + 1 and sx
    };
    std::vector<Column> mixed, nearest;
    mixed.reserve(std::size_t(2 * hw));
    for (int ic = 0; ic < 2 * hw; ++ic) {
        const float px = float(ic - hw) / z;
        const int sx = w / 2 + CentredIntPart(px);
        const double fx = CentredFraction(px);
        if (sx < -1 || sx > w - 1)
            continue;  // black
        if (sx == -1 || sx == w - 1)
            nearest.push_back({ic, std::max(sx, 0), 0.0, 0.0});
        else
            mixed.push_back({ic, sx, fx, 1.0 - fx});
    }
    for (int jb = 0; jb < 2 * hh; ++jb) {
        const float py = float(jb - hh) / z;
        const int nb = h / 2 + CentredIntPart(py);
        const double fy = CentredFraction(py);
        uchar* row = bits + qsizetype(zh - 1 - jb) * stride;
        if (nb < -1 || nb > h - 1)
            continue;  // black
        const int r0 = h - 1 - std::max(nb, 0);
        const std::int16_t* lower = rowAt(r0);
        if (nb == -1 || nb == h - 1) {
            for (const Column& c : mixed) row[c.out] = levelOf[lower[c.sx]];
        } else {
            const std::int16_t* upper = rowAt(r0 - 1);
            const double gy = 1.0 - fy;
            for (const Column& c : mixed) {
                const double mix = (double(lower[c.sx]) * c.gx + double(lower[c.sx + 1]) * c.fx) * gy +
                                   (double(upper[c.sx]) * c.gx + double(upper[c.sx + 1]) * c.fx) * fy;
                // A weighted mean of 16-bit values: within range, never NaN.
                row[c.out] = levelOf[std::int32_t(mix)];
            }
        }
        for (const Column& c : nearest) row[c.out] = levelOf[lower[c.sx]];
    }
    return out;
}

Ramp ComputeRamp(int gain, int offset)
{
    Ramp r;
    const int g = AtLeastOne(gain);
    r.start = offset / 64;
    int width = r.start + (163200 / g - offset) / 64 + 1;
    if (width > 0)
        width -= width % 4;
    r.width = std::min(width, 256);
    r.low = std::max(-r.start, 0);
    r.high = std::min(r.low + r.width, 255);
    return r;
}

GainOffset FromMarkers(int low, int high)
{
    GainOffset r;
    r.offset = -(low * 64);
    const double ratio = 256.0 / double(high - low + 1);
    r.gainTenths = TruncD(std::max(ratio, 1.0) * 10.0);
    return r;
}

void DragLow(int x, int& low, int& high)
{
    low = std::clamp(x - 50, 0, 250);
    if (low >= high)
        high = low + 5;
}

void DragHigh(int x, int& low, int& high)
{
    high = std::clamp(x - 50, 5, 255);
    if (low >= high)
        low = high - 5;
}

bool HitsLow(int x, int low)
{
    return x >= low + 45 && x < low + 57;
}

bool HitsHigh(int x, int high)
{
    return x >= high + 43 && x < high + 55;
}

bool ParseGain(const std::string& text, int& gainTenths)
{
    double v = 0;
    if (!ReadDouble(text, v))
        return false;
    v = std::clamp(v, 1.0, 3276.7);
    gainTenths = TruncD(v * 10.0);
    return true;
}

int ParseOffset(const std::string& text)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s)
        return 0;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return 0;
    if (errno == ERANGE)
        return v < 0 ? -16000 : 0;
    return int(std::clamp<long long>(v, -16000, 0));
}

}  // namespace view::background
