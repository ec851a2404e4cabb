// What the analysis windows' tests share: a temporary data root and profile,
// the application object with a 1024 x 2400 canvas, captured messages, a
// canvas view with one folder's windows registered, and measurements made in
// memory.
#pragma once

#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace guitest {

class CanvasWindowFixture : public ::testing::Test {
protected:
    using RegisterWindows = void (*)(WindowSetup&);
    explicit CanvasWindowFixture(RegisterWindows registerWindows) : m_register(registerWindows) {}

    void SetUp() override
    {
        app.SetProfile(std::make_shared<platform::Profile>(
            platform::Profile::AtFile(root.Root() / "Falvora.ini")));
        app.SetCanvasSize(QSize(1024, 2400));
        app.m_canvasPages = 3;
        CTarqoApp::SetInstanceForTesting(&app);
        view = std::make_unique<CTarqoView>();
        WindowSetup setup{view->Doc(), view->Windows(), view.get()};
        m_register(setup);
    }
    void TearDown() override
    {
        view.reset();
        CTarqoApp::SetInstanceForTesting(nullptr);
    }

    CTarqoDoc& Doc() { return view->Doc(); }

    // A file title of this process (shared sections of parallel tests never
    // meet): stem, the process id, suffix.
    static std::string Title(const std::string& stem, const std::string& suffix = "")
    {
        return stem + std::to_string(::getpid()) + suffix;
    }

    // A .gsd measurement titled `title` in the data root: w x h pixels, n zero
    // frames `samplingTime` ms apart, all frames displayed. The test sets its
    // display values and frames, then Add()s it.
    std::unique_ptr<CRmData> NewData(const std::string& title, int w, int h, int n,
                                     float samplingTime)
    {
        auto d = std::make_unique<CRmData>((root.Root() / (title + ".gsd")).string());
        d->m_extension = ".gsd";
        auto& g = d->m_geometry;
        g.width = g.roiWidth = std::int16_t(w);
        g.height = g.roiHeight = std::int16_t(h);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1.0f;
        g.samplingTime = samplingTime;
        d->m_info.title = d->m_info.displayName = d->m_info.mappingName = title;
        d->m_info.startFrame = 0;
        d->m_info.endFrame = std::uint16_t(n - 1);
        EXPECT_EQ(d->AllocateFrames(w, h, n), 1);
        return d;
    }
    // Adds the measurement to the canvas, where it becomes the current one.
    CRmData* Add(std::unique_ptr<CRmData> d)
    {
        CRmData* raw = d.get();
        view->AddData(std::move(d));
        return raw;
    }
    static std::int16_t& At(CRmData& d, int k, int x, int y)
    {
        const auto& g = d.m_geometry;
        return d.m_frames[(std::size_t(k) * std::size_t(g.height) + std::size_t(y)) *
                              std::size_t(g.width) +
                          std::size_t(x)];
    }

    testenv::ScopedDataRoot root;
    CTarqoApp app;
    msg::ScopedMessageCapture messages;
    std::unique_ptr<CTarqoView> view;

private:
    RegisterWindows m_register;
};

}  // namespace guitest
