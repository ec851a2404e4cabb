// The Acquisition page offscreen: it exists only with the camera online,
// shows the user's settings, fills the records from its controls, saves and
// loads setups with their log lines, and opens the acquisition window bound
// to itself.
#include "acquisition/gui/CAcquisView.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgCardiac.h"
#include "app/CTarqoApp.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetProfile(std::make_shared<platform::Profile>(platform::Profile::AtFile(root.Root() / "Falvora.ini")));
        CTarqoApp::SetInstanceForTesting(&app);
    }
    void TearDown() override { CTarqoApp::SetInstanceForTesting(nullptr); }
    testenv::ScopedDataRoot root;
    CTarqoApp app;
};

}  // namespace

TEST_F(PageTest, ExistsOnlyWithTheCameraOnline)
{
    EXPECT_EQ(CreateAcquisitionPage(nullptr), nullptr);
    app.m_cameraOnline = 1;
    std::unique_ptr<CAcquisView> page(CreateAcquisitionPage(nullptr));
    ASSERT_NE(page, nullptr);
}

TEST_F(PageTest, ControlsRecordsSetupsAndTheWindow)
{
    msg::ScopedMessageCapture cap;
    testenv::TempDir dir;
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    EXPECT_EQ(page->headerEdit->text(), "ANA");
    EXPECT_EQ(page->samplingEdit->text(), "");
    EXPECT_EQ(page->sizeList->currentText(), "96 x 64");
    EXPECT_EQ(page->activePixels->text(), "88 x 60");
    page->samplingEdit->setText("1.5");
    page->typeList->setCurrentIndex(2);
    emit page->typeList->activated(2);
    EXPECT_EQ(page->sizeList->currentText(), "96 x 80");
    EXPECT_FALSE(page->hbinBox->isEnabled());
    AqsSetup s;
    ASSERT_EQ(page->GetAqsSetup(s), 1);
    EXPECT_EQ(s.cameraType(), 2);
    EXPECT_EQ(s.height(), 80);
    EXPECT_EQ(s.sampling(), 150);
    EXPECT_NE(page->Model().duration.find("ms\r\n("), std::string::npos);
    page->headerEdit->setText("");
    page->headerEdit->insert("A/B:C");
    emit page->headerEdit->textEdited("A/B:C");
    EXPECT_EQ(page->headerEdit->text(), "ABC");

    // Save and load with the log on.
    const std::string set = (dir / "a.set").string();
    page->askLogPath = [&] { return (dir / "op.log").string(); };
    page->OnLogButton();
    page->askSavePath = [&] { return set; };
    page->OnSaveSetup();
    page->typeList->setCurrentIndex(0);
    emit page->typeList->activated(0);
    page->askLoadPath = [&] { return set; };
    page->OnLoadSetup();
    EXPECT_EQ(page->typeList->currentIndex(), 2);
    page->askLoadPath = [&] { return (dir / "none.set").string(); };
    page->OnLoadSetup();
    page->OnLogButton();
    std::ifstream log(dir / "op.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("save_setup = " + set + ";\r\n"), std::string::npos);
    EXPECT_NE(text.find("camera_type = 0;\r\n"), std::string::npos);
    EXPECT_NE(text.find("## Log End;\r\n"), std::string::npos);
    EXPECT_EQ(cap.Messages(), std::vector<std::string>{"Error[AQS 0014]: cananot load setup file"});

    // The window opens bound to the page.
    CTarqoDoc doc;
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    auto window = std::make_unique<CDlgAcquis>(doc, nullptr, cam);
    page->OpenAcquisitionWindow();
    ASSERT_TRUE(window->IsOpen());
    EXPECT_EQ(window->Engine().setup.cameraType(), 2);
    window->OnChannel(2);
    EXPECT_EQ(page->channelList->currentIndex(), 2);
    window.reset();
    // Closing the page writes the user's file.
    page.reset();
    std::ifstream ini(root.Root() / "root" / "ini" / "ZQ_acqini.txt", std::ios::binary);
    const std::string ini_text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(ini_text.find("Camera Type =2\r\r\n"), std::string::npos);
    EXPECT_NE(ini_text.find("Sampling =1.50\r\r\n"), std::string::npos);
}

TEST_F(PageTest, CardiacButtonProgramsTheStimulatorAndTheTrigger)
{
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    page->samplingEdit->setText("1");
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    struct Case {
        int daq, trigger;
    } cases[] = {{400, 1}, {303, 2}};  // L = 300 x 100 / 100 + 3 = 303
    for (const Case& c : cases) {
        sim->ClearLog();
        page->OnCardiac(cam, [&](CDlgCardiac& dlg) {
            EXPECT_EQ(dlg.setup.cardShutterDelay, 300);
            dlg.use = 1;
            dlg.setup.daqDelay = c.daq;
            return true;
        });
        EXPECT_EQ(page->triggerList->currentIndex(), c.trigger);
        EXPECT_FALSE(page->triggerList->isEnabled());
        EXPECT_FALSE(page->useBox[0]->isEnabled());
        ASSERT_EQ(sim->Words().size(), 18u);
        EXPECT_EQ(sim->Words()[16] & 0xC0, 0x80);  // cardiac mode in use, internal trigger
    }
    // Cancel changes nothing.
    page->OnCardiac(cam, [](CDlgCardiac&) { return false; });
    EXPECT_EQ(page->Model().cardiacUse, 1);
}
