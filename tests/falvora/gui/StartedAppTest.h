// A started application object on a temporary data root, profile and
// runtime folder, with the message boxes captured: the base of the main
// window's tests.
#pragma once

#include "support/LinkTestSupport.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "app/CTarqoApp.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>

class StartedAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CTarqoApp::SetInstanceForTesting(&app);
        app.InitSettings();
    }
    void TearDown() override
    {
        app.ExitInstance();
        CTarqoApp::SetInstanceForTesting(nullptr);
    }

    // The simulated HX02 as the process's camera, on line: a main window made
    // after this has its Acquisition page.
    std::shared_ptr<SimHx02Camera> PutCameraOnLine(int statusReadMicros = 100)
    {
        auto camera = SimHx02Camera::Create();
        camera->statusReadMicros = statusReadMicros;
        TheCamera().SetTransport(camera->MakeTransport());
        app.m_cameraOnline = 1;
        return camera;
    }

    linktest::ScopedRuntimeFolder runtime;
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    CTarqoApp app;
};
