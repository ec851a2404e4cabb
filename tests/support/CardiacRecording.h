// A recording as a cardiac optical mapping camera gives it: 32 x 32 pixels,
// 1000 frames of 1 ms, 16-bit grey, written as a multi-page TIFF file. Every
// pixel sits on a background of several thousand counts (brighter in the
// middle of the tissue) and shows action potentials of a few thousand
// counts every 200 frames, as a voltage dye shows them (the light falls as
// the cell depolarises): a fast upstroke, a plateau and a slow
// repolarisation, the activation reaching the far corner 12 frames after
// the near one, with camera noise. At the gains a new measurement opens
// with, such waves reach far past the 100-pixel boxes the analysis windows
// draw them in. Frame kPlateauFrame lies in every pixel's first plateau.
#pragma once

#include "data/CRmData.h"
#include "view/gui/CTarqoView.h"

#include <QRect>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace recording {

constexpr int kWidth = 32, kHeight = 32, kFrames = 1000, kCycle = 200, kPlateauFrame = 60;

// The counts of pixel (x, y) in frame k.
inline int CardiacCounts(int k, int x, int y)
{
    const double dx = x - 15.5, dy = y - 15.5;
    const double background = 5200.0 + 1800.0 * std::exp(-(dx * dx + dy * dy) / 300.0);
    const double amplitude = 2600.0 + 900.0 * std::exp(-(dx * dx + dy * dy) / 400.0);
    const int delay = (x + y) * 12 / 62;
    const int t = ((k - 20 - delay) % kCycle + kCycle) % kCycle;
    double shape = 0.0;
    if (k >= 20 + delay) {
        if (t < 4)
            shape = (t + 1) / 4.0;  // upstroke
        else if (t < 60)
            shape = 1.0 - 0.15 * (t - 4) / 56.0;  // plateau
        else if (t < 130)
            shape = 0.85 * (1.0 - (t - 60) / 70.0);  // repolarisation
    }
    // Camera noise: a fixed pseudo-random sequence of +-60 counts.
    std::uint32_t h = std::uint32_t(k) * 73856093u ^ std::uint32_t(x) * 19349663u ^ std::uint32_t(y) * 83492791u;
    h = h * 1103515245u + 12345u;
    const int noise = int((h >> 16) % 121) - 60;
    return std::clamp(int(background - amplitude * shape) + noise, 0, 65535);
}

// Writes the recording to `path` as a plain little-endian TIFF file of
// 16-bit grey pages, one strip a page; false when it cannot.
inline bool WriteCardiacTiff(const std::string& path)
{
    std::vector<std::uint8_t> out;
    auto put16 = [&out](std::uint32_t v) {
        out.push_back(std::uint8_t(v & 0xff));
        out.push_back(std::uint8_t((v >> 8) & 0xff));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    const std::uint32_t pageBytes = 2u * kWidth * kHeight;
    out.push_back('I');
    out.push_back('I');
    put16(42);
    put32(8 + pageBytes);  // the first page's directory follows its pixels
    for (int k = 0; k < kFrames; ++k) {
        const std::uint32_t pixels = std::uint32_t(out.size());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                put16(std::uint32_t(CardiacCounts(k, x, y)));
        put16(9);
        auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
            put16(tag);
            put16(type);
            put32(1);
            if (type == 3) {
                put16(value);
                put16(0);
            } else {
                put32(value);
            }
        };
        entry(256, 3, kWidth);       // width
        entry(257, 3, kHeight);      // height
        entry(258, 3, 16);           // bits per sample
        entry(259, 3, 1);            // no compression
        entry(262, 3, 1);            // black is zero
        entry(273, 4, pixels);       // strip offset
        entry(277, 3, 1);            // samples per pixel
        entry(278, 3, kHeight);      // rows per strip
        entry(279, 4, pageBytes);    // strip bytes
        const bool last = k + 1 == kFrames;
        put32(last ? 0 : std::uint32_t(out.size()) + 4 + pageBytes);
    }
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(f);
}

// The recording opened as the user opens it (File > Open of its file), at
// the gains it opens with; null when it did not open.
inline CRmData* OpenCardiacRecording(CTarqoView& view, const std::string& path)
{
    EXPECT_TRUE(WriteCardiacTiff(path));
    view.OpenDataFile(path);
    CRmData* d = view.Doc().GetCurrentData();
    EXPECT_TRUE(d);
    if (!d)
        return nullptr;
    // The first page is the background the frames are taken against.
    EXPECT_EQ(d->GetFrameCount(), kFrames - 1);
    // The frame the windows take their pixel mask from on a beat, as the
    // user sets it on the Control page.
    d->m_info.frameCursors[0] = kPlateauFrame;
    return d;
}

// The canvas image at (10, 10) with the wave markers around its edge.
inline QRect ImageArea(const CRmData& d)
{
    return QRect(QPoint(10, 10), d.GetImageRect().size()).adjusted(-8, -8, 8, 8);
}

}  // namespace recording
