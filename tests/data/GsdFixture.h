// Small .gsd files for the tests, written straight from the layout:
// 256-byte .gsh path, RmGeometry, RmAnalogLayout, RmInfoBlock, background,
// frames, analog samples (int16 little endian).
#pragma once

#include "data/RmRecords.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gsdfixture {

struct GsdContent {
    RmGeometry geometry;
    RmAnalogLayout analog;
    RmInfoBlock info;
    std::vector<std::int16_t> background;  // W x H
    std::vector<std::int16_t> frames;      // F x W x H
    std::vector<std::int16_t> samples;     // C x F x S
    // Edits the 624 bytes of the info block after packing (raw fields).
    std::function<void(std::vector<std::uint8_t>&)> patchInfo;
};

// A W x H x F measurement whose values tell where they came from:
// background (x, y) = 1000 + 10 y + x, frame k (x, y) = 100 k + 10 y + x
// (wrapping in 16 bits), C channels of S samples: c x 10000 + 10 f + s.
GsdContent MakeContent(int width, int height, int frames, int channels = 0, int samples = 0,
                       float samplingTime = 1.0f);

// The file's bytes.
std::vector<std::uint8_t> GsdBytes(const GsdContent& c);
void WriteGsd(const std::filesystem::path& path, const GsdContent& c);

// Value of frame k at (x, y) as MakeContent made it.
inline std::int16_t FrameValue(int k, int x, int y)
{
    return std::int16_t(100 * k + 10 * y + x);
}

}  // namespace gsdfixture
