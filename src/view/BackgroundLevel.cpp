#include "view/BackgroundLevel.h"

#include "data/RmRecords.h"
#include "kernels/CentredSampling.h"
#include "platform/NumericCast.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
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
    const int s64 = AtLeastOne(g.valueScale) * 64;
    for (int y = 0; y < g.roiHeight; ++y) {
        const std::int16_t* row =
            background + std::size_t(g.roiY + y) * std::size_t(g.width) + std::size_t(g.roiX);
        for (int x = 0; x < g.roiWidth; ++x) {
            const int bin = std::clamp(row[x] / s64, 0, 255);
            ++h.counts[std::size_t(bin)];
        }
    }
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
    // Region pixel (x, y), y counted from the top.
    auto at = [&](int x, int y) {
        return background[std::size_t(g.roiY + y) * std::size_t(g.width) + std::size_t(g.roiX + x)];
    };
    if (!interpolation) {
        QImage out(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            uchar* row = out.scanLine(y);
            for (int x = 0; x < w; ++x) row[x] = uchar(Level(at(x, y), offset, gain, scale));
        }
        return out;
    }

    const float z = zoom > 0 ? float(zoom) : (zoom < 0 ? 1.0f / float(-zoom) : 1.0f);
    const int zw = TruncF(z * float(w)), zh = TruncF(z * float(h));
    if (zw <= 0 || zh <= 0)
        return QImage();
    QImage out(zw, zh, QImage::Format_Grayscale8);
    out.fill(0);
    const int hw = zw / 2, hh = zh / 2;
    // Rows are counted from the bottom (jb), as the picture is stored, and so
    // are the source rows (nb); column i and row j are taken from the centre.
    uchar* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    // The columns' source positions are the same on every row.
    std::vector<int> colX(std::size_t(2 * hw));
    std::vector<double> colF(std::size_t(2 * hw));
    for (int ic = 0; ic < 2 * hw; ++ic) {
        const float px = float(ic - hw) / z;
        colX[std::size_t(ic)] = w / 2 + CentredIntPart(px);
        colF[std::size_t(ic)] = CentredFraction(px);
    }
    for (int jb = 0; jb < 2 * hh; ++jb) {
        const float py = float(jb - hh) / z;
        const int nb = h / 2 + CentredIntPart(py);
        const double fy = CentredFraction(py);
        uchar* row = bits + qsizetype(zh - 1 - jb) * stride;
        if (nb < -1 || nb > h - 1)
            continue;  // black
        const bool edgeRow = nb == -1 || nb == h - 1;
        const int r0 = h - 1 - std::max(nb, 0);
        for (int ic = 0; ic < 2 * hw; ++ic) {
            const int sx = colX[std::size_t(ic)];
            if (sx < -1 || sx > w - 1)
                continue;  // black
            int v;
            if (edgeRow || sx == -1 || sx == w - 1) {
                v = at(std::max(sx, 0), r0);
            } else {
                const double fx = colF[std::size_t(ic)];
                const double s00 = at(sx, r0), s10 = at(sx + 1, r0);
                const double s01 = at(sx, r0 - 1), s11 = at(sx + 1, r0 - 1);
                const double mix = (s00 * (1.0 - fx) + s10 * fx) * (1.0 - fy) +
                                   (s01 * (1.0 - fx) + s11 * fx) * fy;
                v = TruncD(mix);
            }
            row[ic] = uchar(Level(v, offset, gain, scale));
        }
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
