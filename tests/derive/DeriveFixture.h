// Small measurements made in memory for the derivation tests: geometry set by
// hand, a frame store whose values come from a function, optional analog
// channels.
#pragma once

#include "data/CRmData.h"

#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace derivefx {

// Sizes and counts are plain ints that Make narrows to 16 bits without a check, so a test must
// keep them in range. The -1 defaults are resolved in Make, not here.
struct DataShape {
    std::string path = "/tmp/derive/X.gsd";
    std::string name = "X";
    int width = 10, height = 8;
    int roiX = 0, roiY = 0, roiWidth = -1, roiHeight = -1;  // -1: the frame size
    int frames = 4;
    float sampling = 1.0f, averaging = 1.0f;
    int channels = 0, samplesPerFrame = 1, analogFrames = -1;  // -1: the frame count
    // Frame k at (x, y); the background is k = -1.
    std::function<std::int16_t(int k, int x, int y)> value;
    std::function<std::int16_t(int ch, int i)> analog;  // sample i of a channel
};

// The process id separates test processes running at the same time, and the atomic counter
// separates calls within one process, from any thread.
inline std::string UniqueMappingName(const char* stem)
{
    static std::atomic<int> counter{0};
    return std::string(stem) + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(counter.fetch_add(1));
}

// Returns null when the frame store cannot be allocated, so callers check the result before use.
// The ROI is stored as given, even when it reaches past the frame.
inline std::unique_ptr<CRmData> Make(const DataShape& s)
{
    auto d = std::make_unique<CRmData>(s.path);
    d->m_extension = ".gsd";
    RmGeometry& g = d->m_geometry;
    g.width = std::int16_t(s.width);
    g.height = std::int16_t(s.height);
    g.roiX = std::int16_t(s.roiX);
    g.roiY = std::int16_t(s.roiY);
    // Only a negative size means the whole frame; 0 is kept and gives an empty ROI.
    g.roiWidth = g.origRoiWidth = std::int16_t(s.roiWidth < 0 ? s.width : s.roiWidth);
    g.roiHeight = g.origRoiHeight = std::int16_t(s.roiHeight < 0 ? s.height : s.roiHeight);
    g.frameCount = g.origFrameCount = std::uint16_t(s.frames);
    g.valueScale = 1;
    g.averaging = s.averaging;
    g.samplingTime = g.origSamplingTime = s.sampling;
    // Index of the last frame, inclusive: 4 frames give 3.
    d->m_info.endFrame = std::uint16_t(s.frames - 1);
    d->m_info.mappingName = UniqueMappingName("qvderive");
    d->m_info.displayName = d->m_info.title = s.name;
    if (d->AllocateFrames(s.width, s.height, s.frames) != 1)
        return nullptr;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            d->m_background[y * s.width + x] = s.value ? s.value(-1, x, y) : 1000;
    // Without a value function, frame 2 at (3, 4) holds 243. In the default 10 x 8 frame no two
    // samples are equal, so a misplaced copy shows.
    for (int k = 0; k < s.frames; ++k)
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                d->m_frames[(std::size_t(k) * s.height + y) * s.width + x] =
                    s.value ? s.value(k, x, y) : std::int16_t(100 * k + 10 * y + x);
    // Samples lie channel after channel: with 8 analog frames of 3 samples, channel 1 starts at
    // index 24.
    const int fa = s.analogFrames < 0 ? s.frames : s.analogFrames;
    d->m_analogLayout.channelCount = std::int16_t(s.channels);
    d->m_analogLayout.samplesPerFrame = std::int16_t(s.samplesPerFrame);
    d->m_analogLayout.frameCount = std::uint16_t(fa);
    d->m_analogData.resize(std::size_t(s.channels) * fa * s.samplesPerFrame);
    for (int c = 0; c < s.channels; ++c)
        for (int i = 0; i < fa * s.samplesPerFrame; ++i)
            d->m_analogData[std::size_t(c) * fa * s.samplesPerFrame + i] =
                s.analog ? s.analog(c, i) : std::int16_t(1000 * c + i);
    return d;
}

// Reads with the measurement's own width and height, so source and result can be compared by
// position. Coordinates are not checked.
inline std::int16_t At(const CRmData& d, int k, int x, int y)
{
    const RmGeometry& g = d.m_geometry;
    return k < 0 ? d.m_background[std::size_t(y) * g.width + x]
                 : d.m_frames[(std::size_t(k) * g.height + y) * g.width + x];
}

}  // namespace derivefx
