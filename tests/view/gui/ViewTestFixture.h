// What the canvas view's window tests share: a temporary data root and
// profile, the application object with a 1024 x 2400 canvas of 3 pages and
// a known colour table, captured messages, one view, and small recordings
// written by tests/python/view_canvas_fixtures.py.
#pragma once

#include "app/CTarqoApp.h"
#include "data/DataSettings.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/GuiWait.h"
#include "support/TestEnv.h"
#include "view/gui/CTarqoView.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QImage>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace viewtest {

// Processes the GUI thread's events until the condition holds (or 10 s pass).
inline bool PumpUntil(const std::function<bool()>& pred)
{
    return guitest::WaitFor(pred);
}

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetProfile(std::make_shared<platform::Profile>(
            platform::Profile::AtFile(root.Root() / "Falvora.ini")));
        app.SetCanvasSize(QSize(1024, 2400));
        app.m_canvasPages = 3;
        CTarqoApp::SetInstanceForTesting(&app);
        oldPalette = GetAppPalette();
        ColorTable table;
        for (int i = 0; i < 256; ++i)
            table.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(60 + i / 4));
        SetAppPalette(table);
        view = std::make_unique<CTarqoView>();
        view->resize(800, 600);
    }
    void TearDown() override
    {
        view.reset();
        CTarqoApp::SetInstanceForTesting(nullptr);
        SetAppPalette(oldPalette);
    }

    // A file title of this process: shared sections of parallel tests never meet.
    std::string Title(const std::string& stem) const
    {
        return "cv" + std::to_string(::getpid()) + "_" + stem;
    }

    std::filesystem::path Fixture(const std::string& kind, const std::string& title, int w, int h,
                                  int frames, const std::string& extra = "")
    {
        namespace fs = std::filesystem;
        const fs::path path = root.Root() / (title + "." + kind);
        const fs::path python = testenv::SourceDir() / "tests" / "python";
        const std::string cmd = "PYTHONPATH='" + python.string() + "' /usr/bin/python3 '" +
                                (python / "view_canvas_fixtures.py").string() + "' " + kind + " '" +
                                path.string() + "' " + std::to_string(w) + " " + std::to_string(h) +
                                " " + std::to_string(frames) + " " + extra;
        std::string out;
        EXPECT_EQ(testenv::RunCommand(cmd + " 2>&1", &out), 0) << out;
        return path;
    }

    const QImage& Canvas() const { return view->Surface().Image(); }

    testenv::ScopedDataRoot root;
    CTarqoApp app;
    msg::ScopedMessageCapture messages;
    ColorTable oldPalette;
    std::unique_ptr<CTarqoView> view;
};

}  // namespace viewtest
