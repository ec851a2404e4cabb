// What the spatial windows' tests share: a temporary data root and profile,
// the application object, a canvas view with the folder's windows registered,
// captured messages and file dialogs, and measurements made in memory.
#pragma once

#include "analysis/spatial/gui/SpatialWindows.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/gui/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/GuiWait.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>
#include <functional>
#include <memory>
#include <string>

namespace spatialtest {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetProfile(std::make_shared<platform::Profile>(
            platform::Profile::AtFile(root.Root() / "Falvora.ini")));
        app.SetCanvasSize(QSize(1024, 2400));
        app.m_canvasPages = 3;
        CTarqoApp::SetInstanceForTesting(&app);
        view = std::make_unique<CTarqoView>();
        WindowSetup setup{view->Doc(), view->Windows(), view.get()};
        RegisterSpatialWindows(setup);
        SetFileDialogHandler([this](const FileDialogRequest& r) -> std::optional<std::string> {
            requests.push_back(r);
            if (answer.empty())
                return std::nullopt;
            return answer;
        });
    }
    void TearDown() override
    {
        SetFileDialogHandler({});
        view.reset();
        CTarqoApp::SetInstanceForTesting(nullptr);
    }

    CTarqoDoc& Doc() { return view->Doc(); }

    // A measurement of w x h pixels and n frames whose pixel (x, y) of frame
    // k is value(k, x, y) and whose background is bg(x, y); added and current.
    CRmData* AddData(const std::string& stem, int w, int h, int n,
                     const std::function<int(int, int, int)>& value,
                     const std::function<int(int, int)>& bg = {})
    {
        const std::string title = "sp" + std::to_string(::getpid()) + "_" + stem;
        auto d = std::make_unique<CRmData>((root.Root() / (title + ".gsd")).string());
        d->m_extension = ".gsd";
        d->m_geometry.width = d->m_geometry.roiWidth = std::int16_t(w);
        d->m_geometry.height = d->m_geometry.roiHeight = std::int16_t(h);
        d->m_geometry.frameCount = std::uint16_t(n);
        d->m_geometry.valueScale = 1;
        d->m_geometry.averaging = 1.0f;
        d->m_geometry.samplingTime = 1.0f;
        d->m_info.title = d->m_info.displayName = title;
        d->m_info.mappingName = title;
        d->m_info.startFrame = 0;
        d->m_info.endFrame = std::uint16_t(n - 1);
        d->m_info.waveFilterTime = 1;
        d->m_info.spatialRadius = 0;
        d->m_info.imageOffset = 0;
        d->m_info.waveGain = 100;
        d->m_info.zoom = 1;
        EXPECT_EQ(d->AllocateFrames(w, h, n), 1);
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    d->m_frames[(std::size_t(k) * h + y) * w + x] = std::int16_t(value(k, x, y));
        if (bg && d->m_background)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    d->m_background[std::size_t(y) * w + x] = std::int16_t(bg(x, y));
        CRmData* raw = d.get();
        view->AddData(std::move(d));
        return raw;
    }

    testenv::ScopedDataRoot root;
    CTarqoApp app;
    msg::ScopedMessageCapture messages;
    std::unique_ptr<CTarqoView> view;
    std::vector<FileDialogRequest> requests;
    std::string answer;  // the file dialogs' answer; empty: cancelled
};

template <class T>
T* OpenWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<T*>(w); a && a->IsOpen())
            return a;
    return nullptr;
}

}  // namespace spatialtest
