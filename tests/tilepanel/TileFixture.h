// A measurement as Falvora shares it: its frames and background in two
// shared sections created by the test, with the records a CMsg carries.
#pragma once

#include "data/CMsg.h"
#include "data/RmRecords.h"
#include "platform/SharedSection.h"

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tiletest {

inline std::string UniqueName(const std::string& stem)
{
    static int counter = 0;
    return stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

struct SharedMeasurement {
    RmGeometry geometry;
    RmInfoBlock info;
    std::unique_ptr<platform::SharedSection> frames, back;

    // A w x h frame with the whole frame as ROI (or the given ROI).
    SharedMeasurement(int w, int h, int frameCount, int roiX = 0, int roiY = 0, int roiW = -1,
                      int roiH = -1, bool create = true)
    {
        geometry.width = std::int16_t(w);
        geometry.height = std::int16_t(h);
        geometry.roiX = std::int16_t(roiX);
        geometry.roiY = std::int16_t(roiY);
        geometry.roiWidth = std::int16_t(roiW < 0 ? w : roiW);
        geometry.roiHeight = std::int16_t(roiH < 0 ? h : roiH);
        geometry.frameCount = std::uint16_t(frameCount);
        geometry.valueScale = 1;
        geometry.averaging = 1;
        geometry.samplingTime = 0.5f;
        info.mappingName = UniqueName("tile");
        info.title = "meas";
        info.displayName = "meas";
        info.imageGain = 32;
        info.inverse = 1;
        info.monitorGain = 10;
        info.filterMode = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(frameCount > 0 ? frameCount - 1 : 0);
        if (create)
            Create(std::size_t(w) * h * 2 * std::size_t(frameCount), std::size_t(w) * h * 2);
    }

    void Create(std::size_t frameBytes, std::size_t backBytes)
    {
        frames = platform::SharedSection::Create(info.mappingName, frameBytes);
        back = platform::SharedSection::Create(info.mappingName + "back", backBytes);
    }

    std::int16_t* Frame(int k)
    {
        return reinterpret_cast<std::int16_t*>(frames->WritableData()) +
               std::size_t(k) * geometry.width * geometry.height;
    }
    std::int16_t* Back() { return reinterpret_cast<std::int16_t*>(back->WritableData()); }
    // Pixel (x, y) of the full frame.
    void Set(int k, int x, int y, int v) { Frame(k)[y * geometry.width + x] = std::int16_t(v); }

    CMsg Msg() const
    {
        CMsg m;
        m.m_dataPath = "/data/" + info.title + ".gsd";
        m.m_colorTablePath = "/none/color.csv";
        m.m_info1 = info;
        m.m_info2 = info;
        m.m_geometry1 = geometry;
        m.m_geometry2 = geometry;
        return m;
    }
    // The message with a partner as second measurement.
    CMsg MsgWithPartner(const SharedMeasurement& partner) const
    {
        CMsg m = Msg();
        m.m_info2 = partner.info;
        m.m_geometry2 = partner.geometry;
        m.m_info1Partner = 1;
        return m;
    }
};

}  // namespace tiletest
