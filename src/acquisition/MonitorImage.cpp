/*
 * Fetches camera frames, cleans them up and draws them into a bitmap. TransferLiveFrame fills the
 * live buffers, with header removed, raw columns binned and fixed pattern subtracted; the render
 * methods then copy them into the display buffers, gather brightness statistics and pass the
 * result to PutPixels, which applies offset and gain. The live buffers are also scratch space for
 * CaptureFixedPattern, so a new transfer is needed before the next live render. SampleAlignedPixel
 * reads what the last render left in the second display buffer.
 */
#include "acquisition/MonitorImage.h"

#include "acquisition/AcqFrames.h"
#include "acquisition/Hx02Camera.h"
#include "data/RmRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The buffers get their full size here and are not resized by the methods below, so an image size
// in the setup has to fit kLiveFrameWords.
MonitorImage::MonitorImage()
{
    for (int c = 0; c < 2; ++c) {
        live[c].assign(kLiveFrameWords, 0);
        fpn[c].assign(kLiveFrameWords, 0);
        display[c].assign(kLiveFrameWords, 0);
    }
}


namespace {

// Camera 2's display value at a camera-1 pixel under the dual alignment: the
// pixel turned about the image centre, scaled and shifted, then sampled
// bilinearly (0 outside). The rotation's cosine and sine are taken once.
class AlignedSampler {
public:
    // Keeps a reference to the alignment, which must outlive the sampler; the image size is
    // copied. The rotation centre is not the plain middle: for type 2 and width 96, m_hw is 46 and
    // m_cx is 50.
    AlignedSampler(const DualAlignment& a, const AqsSetup& s) : m_a(a), m_w(s.width()), m_h(s.height())
    {
        const bool type2 = (s.cameraType() & 0xFF) == 2;
        m_hw = type2 ? (m_w - 4) / 2 : (m_w - 8) / 2;
        m_hh = type2 ? m_h / 2 : (m_h - 4) / 2;
        m_cx = m_hw + (type2 ? 4 : 5);
        m_cy = m_hh + (type2 ? 0 : 2);
        const double ang = a.rotation * 3.141592 / 180;
        m_cos = std::cos(ang);
        m_sin = std::sin(ang);
    }

    int Sample(const std::int32_t* plane, int column, int row) const
    {
        // The shift comes off before the rotation and the zoom divides after it, so the shift
        // counts in camera-1 pixels. Without shift or rotation and with zoomX 2, a pixel 10
        // columns right of the centre reads camera 2 at 5 columns right.
        const double X = column - m_cx - m_a.xShift, Y = row - m_cy - m_a.yShift;
        return At(plane, (X * m_cos - Y * m_sin) / m_a.zoomX, (X * m_sin + Y * m_cos) / m_a.zoomY);
    }

    // One display row: the same products as Sample, the column's taken once.
    void SampleRow(const std::int32_t* plane, int row, std::int32_t* out)
    {
        // Filled on the first row and reused for the rest, so a changed alignment needs a new
        // sampler.
        if (m_xCos.empty()) {
            m_xCos.resize(std::size_t(m_w));
            m_xSin.resize(std::size_t(m_w));
            for (int x = 0; x < m_w; ++x) {
                const double X = x - m_cx - m_a.xShift;
                m_xCos[std::size_t(x)] = X * m_cos;
                m_xSin[std::size_t(x)] = X * m_sin;
            }
        }
        const double Y = row - m_cy - m_a.yShift;
        const double ySin = Y * m_sin, yCos = Y * m_cos;
        for (int x = 0; x < m_w; ++x)
            out[x] = At(plane, (m_xCos[std::size_t(x)] - ySin) / m_a.zoomX, (m_xSin[std::size_t(x)] + yCos) / m_a.zoomY);
    }

private:
    int At(const std::int32_t* plane, double xr, double yr) const
    {
        // A zoom of 0 ends up here; converting infinity or NaN to int would be undefined.
        if (!std::isfinite(xr) || !std::isfinite(yr))
            return 0;
        // The cast truncates towards zero, so 1 is taken off first at or below zero: -0.3 gives i
        // = -1 and fx = 0.7. An exact 0 gives i = -1 and fx = 1, which puts the full weight on the
        // right neighbour, the same pixel.
        const int i = int(xr <= 0 ? xr - 1 : xr);
        const int j = int(yr <= 0 ? yr - 1 : yr);
        const double fx = xr - i, fy = yr - j;
        if (m_hw + i < 0 || m_hw + i > m_w - 2 || m_hh + j < 0 || m_hh + j > m_h - 2)
            return 0;
        // The test above counts from the half extents, but the pixels are addressed from the
        // centre, which lies up to 5 columns further on. This second test keeps all four
        // neighbours inside the plane.
        const int px = m_cx + i, py = m_cy + j;
        if (px < 0 || px + 1 >= m_w || py < 0 || py + 1 >= m_h)
            return 0;
        auto at = [&](int x, int y) {
            return double(std::int16_t(plane[std::size_t(y) * std::size_t(m_w) + std::size_t(x)] & 0xFFFF));
        };
        const double v = at(px, py) * (1 - fx) * (1 - fy) + at(px + 1, py) * fx * (1 - fy) +
                         at(px, py + 1) * (1 - fx) * fy + at(px + 1, py + 1) * fx * fy;
        return int(v);
    }

    const DualAlignment& m_a;
    int m_w, m_h, m_hw = 0, m_hh = 0, m_cx = 0, m_cy = 0;
    double m_cos = 1, m_sin = 0;
    std::vector<double> m_xCos, m_xSin;
};

// Maps a pixel to 0..255 with the gain in tenths: value 3200, offset 0 and gain 10 give 50, gain
// 20 gives 100. The product is taken in 64 bits so that a high gain cannot overflow it.
inline int Level(int value, int offset, int gain)
{
    const long long l = (long long)(offset + value) * gain / 10 / 64;
    return int(std::clamp<long long>(l, 0, 255));
}

// Widths 96 and 48 are read out with twice the columns and binned down afterwards.
int RawWidth(const AqsSetup& s)
{
    return s.width() == 96 ? 192 : s.width() == 48 ? 96 : s.width();
}
int HeaderWords(const AqsSetup& s) { return (s.cameraType() & 0xFF) == 2 ? 5 : 3; }
}  // namespace

// Reads one frame and moves the pixels down over the header words, in place, hence memmove.
// Whatever the read did not deliver is zeroed, so no pixels of an earlier frame remain; a failed
// read leaves an all-zero frame and returns -1.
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

// A single camera lands in live[0] whichever channel it is; only dual mode fills live[1]. A failed
// read does not stop the rest: the other camera is still fetched and the result is -1.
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
            // Must follow the binning, because at width 96 the stored pattern is binned too.
            SubtractFixedPattern(c, r);
        }
    }
    return result;
}

// The index is the buffer slot, not the channel: a single camera 1 uses slot 0 here and in
// CaptureFixedPattern.
void MonitorImage::SubtractFixedPattern(int camera, std::size_t words)
{
    if (!fpnOn || camera < 0 || camera > 1)
        return;
    std::vector<std::int16_t>& frame = live[camera];
    const std::vector<std::int16_t>& pattern = fpn[camera];
    words = std::min({words, frame.size(), pattern.size()});
    for (std::size_t i = 0; i < words; ++i) {
        // Both words count as unsigned. The added 200 keeps pixels slightly darker than the
        // pattern from being cut off: frame 1000 and pattern 1100 give 100, while a difference
        // below -200 gives 0.
        const int d = int(std::uint16_t(frame[i])) - int(std::uint16_t(pattern[i]));
        frame[i] = d < -200 ? 0 : std::int16_t(d + 200);
    }
}

// Averages frames 4 to 9 into the pattern, for camera type 2 only. The pattern is written after
// the last read, so a failed read returns -1 and leaves the old one in place.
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
            // Skips the five header words of type 2; pixels beyond the words read add 0.
            for (std::size_t i = 0; i < n; ++i)
                sum[c][i] += i + 5 < std::size_t(got) ? std::uint16_t(live[c][i + 5]) : 0;
        }
    for (int c = 0; c < (dual ? 2 : 1); ++c) {
        // An average above 32767 is stored as a negative word; SubtractFixedPattern reads it back
        // as unsigned.
        for (std::size_t i = 0; i < n; ++i) fpn[c][i] = std::int16_t(sum[c][i] / 6);
        if (s.width() == 96)
            BinRawRows96(fpn[c].data(), fpn[c].data(), s.height());
    }
    return 0;
}

// Copies a frame upside down, source row 0 becoming the bottom display row. Without allRows the
// first and last rows stay 0. Statistics cover an inner area only, at width 96 columns 10 to 90.
// satMaximum and the histogram carry on from their present values, so the caller resets them
// first.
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
                // Bins are 64 values wide: 6400 counts in bin 100, negative values in bin 0 and
                // values from 16320 up in bin 255.
                if (withHistogram)
                    ++histogram[std::size_t(std::clamp(v / 64, 0, 255))];
            }
        }
    }
    if (statistics)
        satAverage = count > 0 ? int(sum / count) : 0;
}

// Replaces each inner pixel by its contrast to the 3 x 3 block around it. The outer two rows and
// columns keep their values, and an image under 5 pixels either way is left alone.
void MonitorImage::DetectEdges(std::int32_t* v, const AqsSetup& s, int g)
{
    const int w = s.width(), h = s.height();
    if (w < 5 || h < 5)
        return;
    const int g10 = g / 10;
    // Sums of three neighbours along each row, kept for the three rows around
    // the one being written. A row's sums are taken before the row is
    // changed, so every pixel sees the values as they were.
    std::vector<long long> sums(3 * std::size_t(w), 0);
    auto rowSums = [&](int y) {
        long long* out = sums.data() + std::size_t(y % 3) * std::size_t(w);
        const std::int32_t* r = v + std::size_t(y) * std::size_t(w);
        for (int x = 1; x < w - 1; ++x) out[x] = (long long)r[x - 1] + r[x] + r[x + 1];
    };
    rowSums(1);
    rowSums(2);
    for (int y = 2; y < h - 2; ++y) {
        rowSums(y + 1);
        const long long* above = sums.data() + std::size_t((y - 1) % 3) * std::size_t(w);
        const long long* here = sums.data() + std::size_t(y % 3) * std::size_t(w);
        const long long* below = sums.data() + std::size_t((y + 1) % 3) * std::size_t(w);
        std::int32_t* row = v + std::size_t(y) * std::size_t(w);
        for (int x = 2; x < w - 2; ++x) {
            const long long sum = above[x] + here[x] + below[x];
            const long long c = row[x];
            // Nine times the pixel minus the block sum is nine times its distance from the block
            // mean. A pixel of 1000 among neighbours of 900 gives 9000 - 8200 = 800, then 12 after
            // the division by 64, and 24 at gain 20.
            const long long e = std::llabs((9 * c - sum) / 64 * g / 10);
            const int level = e >= 256 ? 254 : e == 0 ? 10 : int(e);
            // Divides the gain out again because PutPixels will apply it: level 24 at gain 20 is
            // stored as 768, which Level turns back into 24 at offset 0. A gain below 10 makes g10
            // zero, and the pixel becomes 0.
            row[x] = g10 != 0 ? level * 64 / g10 : 0;
        }
    }
}

// Draws the display buffers, turned a quarter clockwise when vertical is set: the top left pixel
// then goes to the top right, and the bitmap's width and height swap.
void MonitorImage::PutPixels(const AqsSetup& s, bool dual)
{
    const int w = s.width(), h = s.height();
    if (vertical)
        bitmap.Resize(h, w);
    else
        bitmap.Resize(w, h);
    // Selects offset and gain only; a single camera's pixels are in display[0] either way.
    const int cam = dual ? 0 : (s.channel() == 1 ? 1 : 0);
    // Serial: a monitor frame is too small to gain from threads while the
    // recording keeps the other cores busy.
    {
        AlignedSampler aligned(alignment, s);
        std::vector<std::int32_t> second(dual ? std::size_t(w) : 0);
        for (int y = 0; y < h; ++y) {
            const std::int32_t* d0 = display[0].data() + std::size_t(y) * std::size_t(w);
            const std::int32_t* d1 = display[1].data() + std::size_t(y) * std::size_t(w);
            // Camera 2 is aligned only while the dual window is open; otherwise its row is used as
            // it stands.
            if (dual && dualWindowOpen) {
                aligned.SampleRow(display[1].data(), y, second.data());
                d1 = second.data();
            }
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = vertical ? bitmap.Pixel(h - 1 - y, x) : bitmap.Pixel(x, y);
                if (!dual) {
                    const int l = Level(d0[x], offset[cam], gain[cam]);
                    // Both ends of the range stand out from the grey: level 0 gives the bytes 128,
                    // 0, 0 and level 255 gives 128, 128, 255.
                    p[0] = std::uint8_t(l == 0 || l == 255 ? 128 : l);
                    p[1] = std::uint8_t(l == 255 ? 128 : l);
                    p[2] = std::uint8_t(l);
                } else {
                    const int l1 = Level(d0[x], offset[0], gain[0]);
                    const int l2 = Level(d1[x], offset[1], gain[1]);
                    // Each level is halved before adding, so the sum is at most 254 and fits the
                    // byte.
                    p[0] = std::uint8_t(l2 / 2 + l1 / 2);
                    p[1] = std::uint8_t(l1);
                    p[2] = std::uint8_t(l2);
                }
            }
        }
    }
}

void MonitorImage::RenderLiveSingle(const AqsSetup& s)
{
    const int cam = s.channel() == 1 ? 1 : 0;
    histogram.fill(0);
    // A low start value, so that negative pixels can still set the maximum; it remains if no pixel
    // is counted.
    satMaximum = -8500;
    // Statistics are taken here, before mirroring and edge detection, so they describe the
    // camera's values. Only type 2 shows its first and last rows.
    CopyRows(live[0].data(), display[0].data(), s, (s.cameraType() & 0xFF) == 2, true, true);
    MirrorFrame32(display[0].data(), s.width(), s.height(), s.cameraType() & 0xFF,
                  cam == 0 ? s.mirror1() : s.mirror2());
    if (edgeDetection)
        DetectEdges(display[0].data(), s, gain[cam]);
    PutPixels(s, false);
}

// Statistics come from the first camera alone, and the histogram keeps what an earlier single
// render left. The outer rows stay 0 for both cameras, whatever the type.
void MonitorImage::RenderLiveDual(const AqsSetup& s)
{
    satMaximum = -8500;
    for (int c = 0; c < 2; ++c) {
        CopyRows(live[c].data(), display[c].data(), s, false, c == 0, false);
        MirrorFrame32(display[c].data(), s.width(), s.height(), s.cameraType() & 0xFF,
                      c == 0 ? s.mirror1() : s.mirror2());
        if (edgeDetection)
            DetectEdges(display[c].data(), s, gain[c]);
    }
    PutPixels(s, true);
}

// Shows slot 0 of the pattern without mirroring or edge detection, through the selected channel's
// offset and gain. It overwrites display[0] and the statistics of the last live picture.
void MonitorImage::RenderFixedPattern(const AqsSetup& s)
{
    satMaximum = -8500;
    CopyRows(fpn[0].data(), display[0].data(), s, true, true, false);
    PutPixels(s, false);
}

int MonitorLevel(int value, int offset, int gain) { return Level(value, offset, gain); }

// Gives the raw display value, before offset and gain, and 0 outside the image. Mirroring and edge
// detection from the last dual render are already in it.
int MonitorImage::SampleAlignedPixel(const DualAlignment& a, int column, int row, const AqsSetup& s) const
{
    return AlignedSampler(a, s).Sample(display[1].data(), column, row);
}
