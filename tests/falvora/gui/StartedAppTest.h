// A started application object on a temporary data root, profile and
// runtime folder, with the message boxes captured: the base of the main
// window's tests.
#pragma once

#include "support/LinkTestSupport.h"

#include "app/CTarqoApp.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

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

    linktest::ScopedRuntimeFolder runtime;
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    CTarqoApp app;
};
