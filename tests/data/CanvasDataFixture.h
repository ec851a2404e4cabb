// Measurements for the canvas tests of CRmData, made in memory: geometry and
// display block set by hand, optionally with a frame store whose values are
// given by a function.
#pragma once

#include "app/CTarqoApp.h"
#include "canvas/CanvasSize.h"
#include "data/CRmData.h"

#include <QSize>

#include <unistd.h>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace canvasdata {

struct DataShape {
    int width = 32, height = 24;  // frame size
    int roiX = 0, roiY = 0;
    int roiWidth = -1, roiHeight = -1;  // -1: the frame size
    int frames = 4;
    int zoom = 2;
    bool store = false;  // allocate a frame store
    // Frame k at (x, y) in full-frame coordinates; background is frame -1.
    std::function<std::int16_t(int k, int x, int y)> value;
};

// A mapping name of this process, so parallel test programs never meet.
inline std::string UniqueMappingName(const char* stem)
{
    static std::atomic<int> counter{0};
    return std::string(stem) + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(counter.fetch_add(1));
}

inline std::unique_ptr<CRmData> Make(const DataShape& s)
{
    auto d = std::make_unique<CRmData>("/tmp/canvasdata/rec.gsd");
    RmGeometry& g = d->m_geometry;
    g.width = std::int16_t(s.width);
    g.height = std::int16_t(s.height);
    g.roiX = std::int16_t(s.roiX);
    g.roiY = std::int16_t(s.roiY);
    g.roiWidth = std::int16_t(s.roiWidth < 0 ? s.width : s.roiWidth);
    g.roiHeight = std::int16_t(s.roiHeight < 0 ? s.height : s.roiHeight);
    g.frameCount = std::uint16_t(s.frames);
    g.valueScale = 1;
    g.averaging = 1.0f;
    g.samplingTime = 1.0f;
    d->m_info.zoom = s.zoom;
    d->m_info.endFrame = std::uint16_t(s.frames - 1);
    d->m_info.displayBase = 128;
    d->m_info.mappingName = UniqueMappingName("cvdata");
    d->m_info.displayName = d->m_info.mappingName;
    if (s.store) {
        if (d->AllocateFrames(s.width, s.height, s.frames) != 1)
            return nullptr;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                d->m_background[y * s.width + x] = s.value ? s.value(-1, x, y) : 1000;
        for (int k = 0; k < s.frames; ++k)
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    d->m_frames[(std::size_t(k) * s.height + y) * s.width + x] =
                        s.value ? s.value(k, x, y) : std::int16_t(10 * k + x - y);
    }
    return d;
}

// An application object of the test's own (default view, default points and
// frames), and a canvas large enough that nothing is pushed back inside.
class ScopedApp {
public:
    ScopedApp()
    {
        CTarqoApp::SetInstanceForTesting(&app);
        canvas::SetCanvasSize(QSize(2048, 4800));
    }
    ~ScopedApp() { CTarqoApp::SetInstanceForTesting(nullptr); }
    CTarqoApp app;
};

}  // namespace canvasdata
