// A reader's target that decodes straight into a measurement's frame store.
// The AVI and TIFF readers each declare their own target interface; this
// base implements the part they share: the geometry of a fresh store, its
// allocation and the addresses of the background and of each frame.
#pragma once

#include "data/CRmData.h"

#include <cstddef>
#include <cstdint>

template <class Target>
class FrameStoreTarget : public Target {
public:
    explicit FrameStoreTarget(CRmData& data) : m_data(data) {}

    std::int16_t* Background() override { return m_data.m_background; }
    std::int16_t* Frame(int index) override
    {
        return m_data.m_frames + m_image * std::size_t(index);
    }

protected:
    // Sets up `count` frames of width x height with the region roiWidth x
    // height at the origin (also as the original region and frame count),
    // value scale 1 and no averaging, then allocates the store.
    bool AllocateStore(int width, int height, int roiWidth, int count)
    {
        RmGeometry& g = m_data.m_geometry;
        g.width = std::int16_t(width);
        g.height = std::int16_t(height);
        g.roiX = 0;
        g.roiY = 0;
        g.roiWidth = std::int16_t(roiWidth);
        g.roiHeight = std::int16_t(height);
        g.origRoiWidth = std::int16_t(roiWidth);
        g.origRoiHeight = std::int16_t(height);
        g.frameCount = std::uint16_t(count);
        g.origFrameCount = std::uint16_t(count);
        g.valueScale = 1;
        g.averaging = 1.0f;
        m_image = std::size_t(width) * std::size_t(height);
        return m_data.AllocateFrames(width, height, count) == 1;
    }

    CRmData& m_data;

private:
    std::size_t m_image = 0;
};
