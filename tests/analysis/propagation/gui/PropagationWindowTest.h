// The fixture of the propagation windows' tests: a canvas view with the
// folder's windows registered, a temporary data root and profile, and the
// measurements each test builds.
#pragma once

#include "analysis/propagation/gui/PropagationWindows.h"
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

class PropagationWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetProfile(std::make_shared<platform::Profile>(
            platform::Profile::AtFile(root.Root() / "Falvora.ini")));
        app.SetCanvasSize(QSize(1024, 2400));
        CTarqoApp::SetInstanceForTesting(&app);
        view = std::make_unique<CTarqoView>();
        WindowSetup setup{view->Doc(), view->Windows(), view.get()};
        RegisterPropagationWindows(setup);
    }
    void TearDown() override
    {
        view.reset();
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
    CTarqoDoc& Doc() { return view->Doc(); }

    // A W x H measurement of `frames` zero frames at 0.5 ms, titled
    // stem + this process + suffix, all frames displayed, inverted, monitor
    // gain 10; the test sets its own display values and frames, then Add()s it.
    std::unique_ptr<CRmData> NewData(const std::string& stem, int W, int H, int frames,
                                     const std::string& suffix = "")
    {
        const std::string title = stem + std::to_string(::getpid()) + suffix;
        auto d = std::make_unique<CRmData>((root.Root() / (title + ".gsd")).string());
        d->m_extension = ".gsd";
        auto& g = d->m_geometry;
        g.width = g.roiWidth = std::int16_t(W);
        g.height = g.roiHeight = std::int16_t(H);
        g.frameCount = frames;
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 0.5f;
        d->m_info.title = d->m_info.displayName = d->m_info.mappingName = title;
        d->m_info.startFrame = 0;
        d->m_info.endFrame = frames - 1;
        d->m_info.inverse = 1;
        d->m_info.monitorGain = 10;
        EXPECT_EQ(d->AllocateFrames(W, H, frames), 1);
        return d;
    }
    CRmData* Add(std::unique_ptr<CRmData> d)
    {
        CRmData* raw = d.get();
        view->AddData(std::move(d));
        return raw;
    }
    std::int16_t& At(CRmData& d, int k, int x, int y)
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
};
