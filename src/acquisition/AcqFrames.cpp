/*
 * Turns raw 16-bit camera frames, stored row by row, into recorded ones, then reworks finished
 * recordings in place. The frame functions work only on the buffers passed in: they halve the
 * columns of a row, mirror it, and store, add or subtract it with an optional background. The
 * leading columns are handled apart from the image throughout, because the analog samples are
 * later read out of columns 0 and 2. The recording functions share the frames of one CRmData, so
 * their order matters: averaging writes frame 0, which the reference subtraction then uses and
 * clears.
 */
#include "acquisition/AcqFrames.h"

#include "data/CRmData.h"

#include <algorithm>
#include <random>
#include <vector>

// Each output row of 48 comes from 96 raw values. Column x from 1 on is the mean of raw 2x and
// 2x+1, rounded toward zero, so 5 and 8 give 6.
void BinRawRows48(const std::int16_t* raw, std::int16_t* out, int height, int cameraType)
{
    constexpr int w = 48;
    for (int y = 0; y < height; ++y) {
        const std::int16_t* r = raw + std::size_t(y) * 2 * w;
        std::int16_t* o = out + std::size_t(y) * w;
        // Column 0 is one raw value, not a mean; camera type 1 takes it from raw column 2, which
        // also still enters the mean of column 1.
        const std::int16_t first = r[cameraType == 1 ? 2 : 0];
        // The row is built in a local buffer, so out may be the same memory as raw: output row y
        // never reaches raw rows still to be read.
        std::int16_t row[w];
        row[0] = first;
        for (int x = 1; x < w; ++x) row[x] = std::int16_t((int(r[2 * x]) + int(r[2 * x + 1])) / 2);
        std::copy(row, row + w, o);
    }
}

void BinRawRows96(const std::int16_t* raw, std::int16_t* out, int height)
{
    constexpr int w = 96;
    for (int y = 0; y < height; ++y) {
        const std::int16_t* r = raw + std::size_t(y) * 2 * w;
        std::int16_t row[w];
        // The first four columns are copied one to one; averaging starts at x = 4 with raw 8 and
        // 9, so raw 4 to 7 are not used.
        for (int x = 0; x < 4; ++x) row[x] = r[x];
        for (int x = 4; x < w; ++x) row[x] = std::int16_t((int(r[2 * x]) + int(r[2 * x + 1])) / 2);
        std::copy(row, row + w, out + std::size_t(y) * w);
    }
}

namespace {
// Mirrors in place: 1 reverses the columns, 2 swaps the rows top to bottom, 3 does both, other
// values nothing. The first 4 columns (camera type 2) or 5 stay put, and frames no wider than that
// are left alone.
template <typename T>
void Mirror(T* f, int width, int height, int cameraType, int mirror)
{
    const int keep = cameraType == 2 ? 4 : 5;
    if (width <= keep)
        return;
    if (mirror == 1 || mirror == 3)
        for (int y = 0; y < height; ++y) std::reverse(f + std::size_t(y) * width + keep, f + std::size_t(y + 1) * width);
    if (mirror == 2 || mirror == 3)
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(f + std::size_t(y) * width + keep, f + std::size_t(y + 1) * width,
                             f + std::size_t(height - 1 - y) * width + keep);
}
}  // namespace

void MirrorFrame16(std::int16_t* frame, int width, int height, int cameraType, int mirror)
{
    Mirror(frame, width, height, cameraType, mirror);
}

void MirrorFrame32(std::int32_t* frame, int width, int height, int cameraType, int mirror)
{
    Mirror(frame, width, height, cameraType, mirror);
}

namespace {
// One row: to[x] = op(to[x], from[x] - bg[x]) (from[-x] when Reversed), in
// 16-bit arithmetic, which wraps as the int16 results of the int sums do.
template <int Mode, bool Less, bool Reversed>
void PlaceRow(const std::int16_t* __restrict from, const std::int16_t* __restrict bg,
              std::int16_t* __restrict to, int n)
{
#pragma omp simd
    for (int x = 0; x < n; ++x) {
        const std::uint16_t f = std::uint16_t(Reversed ? from[-x] : from[x]);
        const std::uint16_t v = Less ? std::uint16_t(f - std::uint16_t(bg[x])) : f;
        const std::uint16_t t = std::uint16_t(to[x]);
        to[x] = std::int16_t(Mode == 0 ? v : Mode == 1 ? std::uint16_t(t + v) : std::uint16_t(t - v));
    }
}

// The background is indexed by the output position, not the raw one, so it must already have the
// mirrored orientation.
template <int Mode, bool Less>
void PlaceFrame(const std::int16_t* raw, int w, int h, int keep, int mirror, const std::int16_t* background,
                std::int16_t* out)
{
    const bool flipRows = mirror == 2 || mirror == 3, reverse = mirror == 1 || mirror == 3;
    for (int y = 0; y < h; ++y) {
        const std::size_t at = std::size_t(y) * std::size_t(w);
        const std::int16_t* same = raw + at;
        const std::int16_t* other = raw + std::size_t(flipRows ? h - 1 - y : y) * std::size_t(w);
        const std::int16_t* bg = Less ? background + at : nullptr;
        // Columns before `keep` stay where they are; the rest come from the
        // mirrored row, reversed when asked.
        PlaceRow<Mode, Less, false>(same, bg, out + at, keep);
        if (reverse)
            PlaceRow<Mode, Less, true>(other + w - 1, Less ? bg + keep : nullptr, out + at + keep, w - keep);
        else
            PlaceRow<Mode, Less, false>(other + keep, Less ? bg + keep : nullptr, out + at + keep, w - keep);
    }
}

template <int Mode>
void PlaceFrameMode(const std::int16_t* raw, int w, int h, int keep, int mirror, const std::int16_t* background,
                    std::int16_t* out)
{
    if (background)
        PlaceFrame<Mode, true>(raw, w, h, keep, mirror, background, out);
    else
        PlaceFrame<Mode, false>(raw, w, h, keep, mirror, background, out);
}
}  // namespace

// Mirrors and combines in one pass: mode 0 stores, 1 adds to out, any other value subtracts from
// out. A null background means none is subtracted. out must not overlap raw or the background,
// since the row loop is compiled under that promise.
void PlaceRecordedFrame(const std::int16_t* raw, int width, int height, int cameraType, int mirror,
                        const std::int16_t* background, int mode, std::int16_t* out)
{
    if (width <= 0 || height <= 0)
        return;
    int keep = cameraType == 2 ? 4 : 5;
    if (width <= keep || mirror < 1 || mirror > 3) {
        // With keep equal to the width, the first PlaceRow call covers the whole row and the
        // second gets a length of 0.
        keep = width;  // nothing mirrored
        mirror = 0;
    }
    if (mode == 0)
        PlaceFrameMode<0>(raw, width, height, keep, mirror, background, out);
    else if (mode == 1)
        PlaceFrameMode<1>(raw, width, height, keep, mirror, background, out);
    else
        PlaceFrameMode<2>(raw, width, height, keep, mirror, background, out);
}

// Replaces frame 0 by the mean of frames 0 to count - 1, rounded toward zero; the other frames
// stay. Does nothing for a count outside 1 to 100 or above the frame count. A hundred 16-bit
// values fit easily in the 32-bit sums.
void AverageFirstFrames(CRmData& data, int count)
{
    const int frames = data.m_geometry.frameCount;
    if (count < 1 || count > 100 || count > frames || !data.m_frames)
        return;
    const std::size_t n = std::size_t(data.m_geometry.width) * std::size_t(data.m_geometry.height);
    std::vector<std::int32_t> sum(n, 0);
    for (int k = 0; k < count; ++k) {
        const std::int16_t* f = data.m_frames + std::size_t(k) * n;
        for (std::size_t i = 0; i < n; ++i) sum[i] += f[i];
    }
    for (std::size_t i = 0; i < n; ++i) data.m_frames[i] = std::int16_t(sum[i] / count);
}

// Reads analog samples out of the image: even rows of column 0 go to channel 0 and odd rows to
// channel 1; with four or more channels, column 2 feeds channels 2 and 3 alike.
void ExtractAnalogChannels(CRmData& data)
{
    const int w = data.m_geometry.width, h = data.m_geometry.height;
    const int frames = data.m_geometry.frameCount;
    const int s = data.m_analogLayout.samplesPerFrame;
    const int channels = data.m_analogLayout.channelCount;
    if (!data.m_frames || frames <= 0 || s <= 0 || channels <= 0 ||
        data.m_analogData.size() < std::size_t(channels) * std::size_t(frames) * std::size_t(s))
        return;
    // Samples taken per frame and channel, capped at the layout's count. A height of 32 gives 15,
    // so with 20 samples per frame, 15 to 19 are filled below with copies of sample 14.
    const int n = h == 32 ? 15 : h >= 40 ? s : h / 2;
    const int taken = std::min(n, s);
    const std::size_t frameSize = std::size_t(w) * std::size_t(h);
    auto at = [&](int ch, int k, int j) -> std::int16_t& {
        return data.m_analogData[(std::size_t(ch) * frames + std::size_t(k)) * std::size_t(s) + std::size_t(j)];
    };
    for (int pair = 0; pair < (channels >= 4 ? 2 : 1); ++pair) {
        const int column = pair == 0 ? 0 : 2;
        if (column >= w)
            break;
        for (int c = 0; c < 2; ++c) {
            const int ch = 2 * pair + c;
            for (int k = 0; k < frames; ++k) {
                const std::int16_t* f = data.m_frames + std::size_t(k) * frameSize;
                for (int j = 0; j < taken && 2 * j + c < h; ++j)
                    at(ch, k, j) = f[std::size_t(2 * j + c) * std::size_t(w) + std::size_t(column)];
                if (taken < 20) {
                    // Sample 0 is replaced by its neighbour before the padding and the shift, so
                    // the last frame's held value below is this replacement too.
                    if (taken > 1)
                        at(ch, k, 0) = at(ch, k, 1);
                    for (int j = taken; j < s; ++j) at(ch, k, j) = at(ch, k, std::max(taken - 1, 0));
                }
            }
            // One frame earlier; the last frame holds its first sample.
            for (int k = 0; k + 1 < frames; ++k)
                for (int j = 0; j < s; ++j) at(ch, k, j) = at(ch, k + 1, j);
            // Taken by value, since the loop overwrites sample 0 as well. The shift above leaves
            // the last frame untouched, so this is still its own sample.
            const std::int16_t first = at(ch, frames - 1, 0);
            for (int j = 0; j < s; ++j) at(ch, frames - 1, j) = first;
        }
    }
}

// Subtracts frame 0 from every later frame, inside the region of interest clipped to the frame;
// pixels outside it keep their values.
void SubtractReferenceFrame(CRmData& data)
{
    const RmGeometry& g = data.m_geometry;
    if (!data.m_frames || g.frameCount == 0)
        return;
    const int w = g.width;
    const std::size_t frameSize = std::size_t(w) * std::size_t(g.height);
    const int x0 = std::max<int>(g.roiX, 0), y0 = std::max<int>(g.roiY, 0);
    const int x1 = std::min<int>(g.roiX + g.roiWidth, w), y1 = std::min<int>(g.roiY + g.roiHeight, g.height);
    const std::int16_t* ref = data.m_frames;
    for (int k = 1; k < int(g.frameCount); ++k) {
        std::int16_t* f = data.m_frames + std::size_t(k) * frameSize;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
                f[i] = std::int16_t(f[i] - ref[i]);
            }
    }
    // Frame 0 is cleared only now, because the loop above needed it as the reference.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) data.m_frames[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 0;
    if (!data.m_background || x0 >= x1 || y0 >= y1)
        return;
    // Shifts the background so that its smallest value inside the region becomes 1: with a minimum
    // of 200, a pixel of 350 becomes 151.
    int m = 32767;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m = std::min<int>(m, data.m_background[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::int16_t& b = data.m_background[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            b = std::int16_t(b + 1 - m);
        }
}

// Fills one row per average with a random permutation of 0 to pages - 1. The same seed gives the
// same order. Both counts are limited to 64, and entries beyond them are not written.
void MakeRandomPageOrder(RandomPageOrder& order, int averages, int pages, unsigned seed)
{
    std::minstd_rand rng(seed);
    averages = std::clamp(averages, 0, 64);
    pages = std::clamp(pages, 0, 64);
    for (int a = 0; a < averages; ++a)
        for (int j = 0; j < pages; ++j) {
            int v;
            // Draws again while the value already stands among the first j entries. This ends
            // because j is below pages, so an unused value always remains.
            do {
                v = int(rng() % unsigned(pages));
            } while (std::find(order[std::size_t(a)].begin(), order[std::size_t(a)].begin() + j, v) !=
                     order[std::size_t(a)].begin() + j);
            order[std::size_t(a)][std::size_t(j)] = v;
        }
}
