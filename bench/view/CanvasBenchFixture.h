// A canvas view of a 1600 x 4800 canvas holding `count` measurements of
// side x side pixels and random frames (zoom 2, two pixel waves each), on a
// temporary profile: the fixture of the canvas benchmarks.
#pragma once

#include "app/CTarqoApp.h"
#include "data/ColorTable.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/gui/CTarqoView.h"

#include <unistd.h>

#include <memory>
#include <random>
#include <string>

// Builds the application object first, registers it as the global instance, then creates the view
// and fills it with synthetic measurements. Members are destroyed in reverse order, so the
// application, which holds the profile, goes before the temporary folder with its file. A
// measurement whose frames cannot be allocated is left out, so callers compare the view's data
// count with the count they asked for.
struct CanvasFixture {
    testenv::TempDir dir;
    CTarqoApp app;
    std::unique_ptr<CTarqoView> view;
    int frames = 0;

    CanvasFixture(const std::string& namePrefix, int count, int side, int frameCount)
        : frames(frameCount)
    {
        app.SetProfile(
            std::make_shared<platform::Profile>(platform::Profile::AtFile(dir / "bench.ini")));
        app.SetCanvasSize(QSize(1600, 4800));
        app.m_canvasPages = 3;
        app.m_defaultView.dataPoint1 = 1;
        app.m_defaultView.dataPoint2 = 1;
        CTarqoApp::SetInstanceForTesting(&app);
        ColorTable table;
        for (int i = 0; i < 256; ++i)
            table.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2));
        SetAppPalette(table);

        view = std::make_unique<CTarqoView>();
        view->resize(1200, 900);
        // The fixed seed makes repeated runs of one build draw the same pixels, as long as the
        // order of draws stays the same.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> value(-300, 300), grey(1000, 6000);
        for (int i = 0; i < count; ++i) {
            auto d = std::make_unique<CRmData>("bench" + std::to_string(i) + ".gsd");
            RmGeometry& g = d->m_geometry;
            g.width = g.height = g.roiWidth = g.roiHeight = std::int16_t(side);
            g.frameCount = std::uint16_t(frameCount);
            g.valueScale = 1;
            g.averaging = 1.0f;
            g.samplingTime = 1.0f;
            d->m_info.zoom = 2;
            d->m_info.showColorBar = 1;
            // Frame indices start at 0, so 16 frames end at 15.
            d->m_info.endFrame = std::uint16_t(frameCount - 1);
            d->m_info.displayBase = 128;
            // The process id keeps concurrent runs apart; two live fixtures in one process need
            // different prefixes, since the index restarts at 0.
            d->m_info.mappingName =
                namePrefix + std::to_string(::getpid()) + "_" + std::to_string(i);
            d->m_info.displayName = d->m_info.mappingName;
            if (d->AllocateFrames(side, side, frameCount) != 1)
                continue;
            // Counted in pixels, not bytes: side 256 gives 65536, and 2048 such frames 134217728
            // values.
            const std::size_t plane = std::size_t(side) * std::size_t(side);
            for (std::size_t k = 0; k < plane; ++k) d->m_background[k] = std::int16_t(grey(rng));
            for (std::size_t k = 0; k < plane * std::size_t(frameCount); ++k)
                d->m_frames[k] = std::int16_t(value(rng));
            view->AddData(std::move(d));
        }
    }
    ~CanvasFixture()
    {
        // The view goes while the instance is still registered; the pointer is then cleared before
        // the application member dies, so it never dangles.
        view.reset();
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
};
