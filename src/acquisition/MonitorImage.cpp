#include "acquisition/MonitorImage.h"

#include "acquisition/AcqFrames.h"
#include "acquisition/Hx02Camera.h"
#include "data/RmRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

MonitorImage::MonitorImage()
{
    for (int c = 0; c < 2; ++c) {
        live[c].assign(kLiveFrameWords, 0);
        fpn[c].assign(kLiveFrameWords, 0);
        display[c].assign(kLiveFrameWords, 0);
    }
}

int MonitorLevel(int value, int offset, int gain)
{
    const long long l = (long long)(offset + value) * gain / 10 / 64;
    return int(std::clamp<long long>(l, 0, 255));
}

namespace {
int RawWidth(const AqsSetup& s)
{
    return s.width() == 96 ? 192 : s.width() == 48 ? 96 : s.width();
}
int HeaderWords(const AqsSetup& s) { return (s.cameraType() & 0xFF) == 2 ? 5 : 3; }
}  // namespace

int MonitorImage::ReadOne(Hx02Camera& cam, const AqsSetup& s, int frame, int camera, std::int16_t* into)
{
    const int got = cam.ReadFrame(into, std::uint16_t(frame), camera);
    const int h = HeaderWords(s);
    const std::size_t r = std::size_t(s.height()) * std::size_t(RawWidth(s));
    const std::size_t have = got > h ? std::size_t(got - h) : 0;
    const std::size_t move = std::min(have, r);
    std::memmove(into, into + h, move * sizeof(std::int16_t));
    std::fill(into + move, into + std::max(move, r), std::int16_t(0));
    if (s.width() == 48 && s.height() == 32)
        BinRawRows48(into, into, s.height(), s.cameraType() & 0xFF);
    return got < 0 ? -1 : 0;
}

int MonitorImage::TransferLiveFrame(Hx02Camera& cam, const AqsSetup& s, int frame)
{
    int result = 0;
    const bool dual = s.channel() == 2;
    if (ReadOne(cam, s, frame, dual ? 0 : s.channel(), live[0].data()) != 0)
        result = -1;
    if (dual && ReadOne(cam, s, frame, 1, live[1].data()) != 0)
        result = -1;
    if ((s.cameraType() & 0xFF) == 2) {
        const std::size_t r = std::size_t(s.height()) * std::size_t(RawWidth(s));
        for (int c = 0; c < (dual ? 2 : 1); ++c) {
            if (s.width() == 96)
                BinRawRows96(live[c].data(), live[c].data(), s.height());
            if (fpnOn)
                for (std::size_t i = 0; i < r; ++i) {
                    const int d = int(std::uint16_t(live[c][i])) - int(std::uint16_t(fpn[c][i]));
                    live[c][i] = d < -200 ? 0 : std::int16_t(d + 200);
                }
        }
    }
    return result;
}

int MonitorImage::CaptureFixedPattern(Hx02Camera& cam, const AqsSetup& s)
{
    if ((s.cameraType() & 0xFF) != 2)
        return -1;
    const bool dual = s.channel() == 2;
    const std::size_t n = std::size_t(s.width() == 96 ? 192 : s.width()) * std::size_t(s.height());
    std::vector<std::int32_t> sum[2] = {std::vector<std::int32_t>(n, 0), std::vector<std::int32_t>(n, 0)};
    for (int f = 4; f <= 9; ++f)
        for (int c = 0; c < (dual ? 2 : 1); ++c) {
            const int camera = dual ? c : s.channel();
            const int got = cam.ReadFrame(live[c].data(), std::uint16_t(f), camera);
            if (got < 0)
                return -1;
            for (std::size_t i = 0; i < n; ++i)
                sum[c][i] += i + 5 < std::size_t(got) ? std::uint16_t(live[c][i + 5]) : 0;
        }
    for (int c = 0; c < (dual ? 2 : 1); ++c) {
        for (std::size_t i = 0; i < n; ++i) fpn[c][i] = std::int16_t(sum[c][i] / 6);
        if (s.width() == 96)
            BinRawRows96(fpn[c].data(), fpn[c].data(), s.height());
    }
    return 0;
}

void MonitorImage::CopyRows(const std::int16_t* src, std::int32_t* disp, const AqsSetup& s,
                            bool allRows, bool statistics, bool withHistogram)
{
    const int w = s.width(), h = s.height();
    std::fill(disp, disp + std::size_t(w) * std::size_t(h), 0);
    const int xLo = int(0.1 * w), xHi = int(0.95 * w);
    const int yLo = int(0.1 * h), yHi = int(0.9 * h);
    long long sum = 0;
    long count = 0;
    const int first = allRows ? 0 : 1, last = allRows ? h - 1 : h - 2;
    for (int k = first; k <= last; ++k) {
        const int y = h - 1 - k;  // display row
        for (int x = 0; x < w; ++x) {
            const int v = src[std::size_t(k) * std::size_t(w) + std::size_t(x)];
            disp[std::size_t(y) * std::size_t(w) + std::size_t(x)] = v;
            if (statistics && x > xLo && x < xHi && y > yLo && y < yHi) {
                sum += v;
                ++count;
                satMaximum = std::max(satMaximum, v);
                if (withHistogram)
                    ++histogram[std::size_t(std::clamp(v / 64, 0, 255))];
            }
        }
    }
    if (statistics)
        satAverage = count > 0 ? int(sum / count) : 0;
}

void MonitorImage::DetectEdges(std::int32_t* v, const AqsSetup& s, int g)
{
    const int w = s.width(), h = s.height();
    if (w < 5 || h < 5)
        return;
    const std::vector<std::int32_t> before(v, v + std::size_t(w) * std::size_t(h));
    const int g10 = g / 10;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            long long sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += before[std::size_t(y + dy) * std::size_t(w) + std::size_t(x + dx)];
            const long long c = before[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            const long long e = std::llabs((9 * c - sum) / 64 * g / 10);
            const int level = e >= 256 ? 254 : e == 0 ? 10 : int(e);
            v[std::size_t(y) * std::size_t(w) + std::size_t(x)] = g10 != 0 ? level * 64 / g10 : 0;
        }
}

void MonitorImage::PutPixels(const AqsSetup& s, bool dual)
{
    const int w = s.width(), h = s.height();
    if (vertical)
        bitmap.Resize(h, w);
    else
        bitmap.Resize(w, h);
    const int cam = dual ? 0 : (s.channel() == 1 ? 1 : 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            std::uint8_t* p = vertical ? bitmap.Pixel(h - 1 - y, x) : bitmap.Pixel(x, y);
            if (!dual) {
                const int l = MonitorLevel(display[0][i], offset[cam], gain[cam]);
                p[0] = std::uint8_t(l == 0 || l == 255 ? 128 : l);
                p[1] = std::uint8_t(l == 255 ? 128 : l);
                p[2] = std::uint8_t(l);
            } else {
                const int l1 = MonitorLevel(display[0][i], offset[0], gain[0]);
                const int v2 = dualWindowOpen ? SampleAlignedPixel(alignment, x, y, s) : display[1][i];
                const int l2 = MonitorLevel(v2, offset[1], gain[1]);
                p[0] = std::uint8_t(l2 / 2 + l1 / 2);
                p[1] = std::uint8_t(l1);
                p[2] = std::uint8_t(l2);
            }
        }
}

void MonitorImage::RenderLiveSingle(const AqsSetup& s)
{
    const int cam = s.channel() == 1 ? 1 : 0;
    histogram.fill(0);
    satMaximum = -8500;
    CopyRows(live[0].data(), display[0].data(), s, (s.cameraType() & 0xFF) == 2, true, true);
    MirrorFrame32(display[0].data(), s.width(), s.height(), s.cameraType() & 0xFF,
                  cam == 0 ? s.mirror1() : s.mirror2());
    if (edgeDetection)
        DetectEdges(display[0].data(), s, gain[cam]);
    PutPixels(s, false);
}

void MonitorImage::RenderLiveDual(const AqsSetup& s)
{
    satMaximum = -8500;
    CopyRows(live[0].data(), display[0].data(), s, false, true, false);
    MirrorFrame32(display[0].data(), s.width(), s.height(), s.cameraType() & 0xFF, s.mirror1());
    if (edgeDetection)
        DetectEdges(display[0].data(), s, gain[0]);
    CopyRows(live[1].data(), display[1].data(), s, false, false, false);
    MirrorFrame32(display[1].data(), s.width(), s.height(), s.cameraType() & 0xFF, s.mirror2());
    if (edgeDetection)
        DetectEdges(display[1].data(), s, gain[1]);
    PutPixels(s, true);
}

void MonitorImage::RenderFixedPattern(const AqsSetup& s)
{
    satMaximum = -8500;
    CopyRows(fpn[0].data(), display[0].data(), s, true, true, false);
    PutPixels(s, false);
}

int MonitorImage::SampleAlignedPixel(const DualAlignment& a, int column, int row, const AqsSetup& s) const
{
    const int w = s.width(), h = s.height();
    const bool type2 = (s.cameraType() & 0xFF) == 2;
    const int hw = type2 ? (w - 4) / 2 : (w - 8) / 2;
    const int hh = type2 ? h / 2 : (h - 4) / 2;
    const int cx = hw + (type2 ? 4 : 5), cy = hh + (type2 ? 0 : 2);
    const double X = column - cx - a.xShift, Y = row - cy - a.yShift;
    const double ang = a.rotation * 3.141592 / 180;
    const double xr = (X * std::cos(ang) - Y * std::sin(ang)) / a.zoomX;
    const double yr = (X * std::sin(ang) + Y * std::cos(ang)) / a.zoomY;
    if (!std::isfinite(xr) || !std::isfinite(yr))
        return 0;
    const int i = int(xr <= 0 ? xr - 1 : xr);
    const int j = int(yr <= 0 ? yr - 1 : yr);
    const double fx = xr - i, fy = yr - j;
    if (hw + i < 0 || hw + i > w - 2 || hh + j < 0 || hh + j > h - 2)
        return 0;
    const int px = cx + i, py = cy + j;
    if (px < 0 || px + 1 >= w || py < 0 || py + 1 >= h)
        return 0;
    auto at = [&](int x, int y) {
        return double(std::int16_t(display[1][std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFF));
    };
    const double v = at(px, py) * (1 - fx) * (1 - fy) + at(px + 1, py) * fx * (1 - fy) +
                     at(px, py + 1) * (1 - fx) * fy + at(px + 1, py + 1) * fx * fy;
    return int(v);
}
