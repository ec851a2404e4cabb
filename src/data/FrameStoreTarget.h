// A reader's target that decodes straight into a measurement's frame store.
// Each reader declares its own target interface (TIFF, AVI, the camera
// recordings); this base implements the part they share: the geometry of a
// fresh store, its allocation and the addresses of the background and of
// each frame (the frames lie back to back).
#pragma once

#include "data/CRmData.h"
#include "data/CameraFrameTarget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

template <class Target>
class FrameStoreTarget : public Target {
public:
    explicit FrameStoreTarget(CRmData& data) : m_data(data) {}

    std::int16_t* Background() override { return m_data.m_background; }
    std::int16_t* Frame(int index) override
    {
        return m_data.m_frames + m_image * std::size_t(index);
    }

    // The display block after a read: title, names, the comment (its first
    // 79 characters), frames 0 .. the last, display base 128.
    void SetReadInfo(const std::string& comment)
    {
        RmInfoBlock& info = m_data.m_info;
        info.title = m_data.m_title;
        info.displayName = info.mappingName;
        info.comment = comment.substr(0, std::min<std::size_t>(comment.size(), 79));
        info.startFrame = 0;
        info.endFrame = std::uint16_t(m_data.m_geometry.frameCount - 1);
        info.displayBase = 128;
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
        return Allocate(width, height, count);
    }

    // Allocates the store of `count` frames of width x height as it is (the
    // reader has set the geometry).
    bool Allocate(int width, int height, int count)
    {
        m_image = std::size_t(width) * std::size_t(height);
        return m_data.AllocateFrames(width, height, count) == 1;
    }

    // Frames of the allocated store (0 without one).
    std::size_t StoreSlots() const
    {
        return m_data.m_frames && m_image ? m_data.m_frameBytes / (2 * m_image) : 0;
    }

    CRmData& m_data;

private:
    std::size_t m_image = 0;
};

// The camera readers' target (HX01, older HX02, Ziziruze, the own format)
// over a measurement's store.
class CameraFramesIntoMeasurement : public FrameStoreTarget<CameraFrameTarget> {
public:
    using FrameStoreTarget::FrameStoreTarget;

    bool AllocateFrames(int width, int height, int count) override
    {
        return Allocate(width, height, count);
    }
};
