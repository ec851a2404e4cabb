// The sequencer window offscreen: Test with its messages, Start running the
// sequence on the acquisition window over the simulated camera, and the
// monitored folder's start and abort files.
#include "acquisition/gui/CDlgAcquisAuto.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "acquisition/gui/CAcquisView.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "app/CTarqoApp.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class SequencerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetProfile(std::make_shared<platform::Profile>(platform::Profile::AtFile(root.Root() / "Falvora.ini")));
        CTarqoApp::SetInstanceForTesting(&app);
        window = std::make_unique<CDlgAcquis>(doc, nullptr, cam);
        page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
        seq = std::make_unique<CDlgAcquisAuto>(doc, nullptr);
        seq->page = page.get();
        ASSERT_TRUE(seq->Create());
    }
    void TearDown() override
    {
        seq.reset();
        window.reset();
        page.reset();
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
    void RunUntilIdle()
    {
        for (int i = 0; i < 100000 && window->Engine().sequenceRunning; ++i) window->Engine().OnTimer();
    }

    testenv::ScopedDataRoot root;
    CTarqoApp app;
    std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
    Hx02Camera cam{sim->MakeTransport()};
    CTarqoDoc doc;
    std::unique_ptr<CDlgAcquis> window;
    std::unique_ptr<CAcquisView> page;
    std::unique_ptr<CDlgAcquisAuto> seq;
};

}  // namespace

TEST_F(SequencerTest, TestThenStartRunsOnTheCamera)
{
    msg::ScopedMessageCapture cap;
    testenv::TempDir out;
    seq->textBox->setPlainText("sampling=abc\n");
    seq->OnTest();
    EXPECT_FALSE(seq->startButton->isEnabled());
    seq->textBox->setPlainText(QString::fromStdString("sampling=1\nshutter_delay=0\nframenum=6\nloop_start=2\nacqs=Run1\nsave_data=" +
                                                      out.Path().string() + "\nloop_end\n"));
    seq->OnTest();
    EXPECT_TRUE(seq->startButton->isEnabled());
    seq->OnStart();
    EXPECT_EQ(seq->status->text(), "AutoExec Start....");
    RunUntilIdle();
    EXPECT_EQ(seq->status->text(), "AutoExec End!");
    EXPECT_TRUE(std::filesystem::exists(out / "run1001A.gsd"));
    EXPECT_TRUE(std::filesystem::exists(out / "run1002A.gsd"));
    EXPECT_EQ(doc.GetDataList().size(), 2u);
    EXPECT_EQ(cap.Messages(), (std::vector<std::string>{"Error[AQS 0048]: Check Sampling parameter! abc",
                                                        "Error[AQS 0084]:Sequence Error! sampling=abc",
                                                        "Sequence OK! "}));
}

namespace {

// The entries of the page's operation log between "Log Start" and "Log End".
std::vector<std::string> SequencerLogEntries(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out.size() < 2 ? std::vector<std::string>{} : std::vector<std::string>(out.begin() + 1, out.end() - 1);
}

}  // namespace

// A sequence selects the channel and page mode, by its setters or by a
// load_setup, without the enabling of the page's lists: the mirror lists,
// the pages edit, "+each data" and the master page mode keep what the
// user's choices gave them, and "Hbin" what the user's camera type gave it
// after a camera_type line. That line runs the size handler, which writes
// "camera_size = %d" into the operation log. Test and the run that follows
// leave the page alike (the load_setup's duration included).
TEST_F(SequencerTest, ASequenceSelectsWithoutTheListsEnablingAndLogsTheSizeItsTypeSelects)
{
    struct Case {
        int channel, pageMode;
        bool loadSetup;
    };
    const Case cases[] = {{1, 2, false}, {2, 3, false}, {0, 4, false}, {0, 1, true}, {1, 3, true}, {2, 2, true}};
    testenv::TempDir dir;
    const std::filesystem::path set = dir / "s.set";
    const std::filesystem::path logPath = dir / "op.log";
    msg::ScopedMessageCapture cap;
    auto choose = [](QComboBox* list, int i) {
        list->setCurrentIndex(i);
        emit list->activated(i);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << ", page mode " << c.pageMode
                                        << (c.loadSetup ? ", load_setup" : ", setters"));
        // A fresh page whose user chose camera type 2 (Hbin disabled), another
        // channel and another page mode, and typed a sampling time.
        window->links = CDlgAcquis::Links{};
        page.reset();
        std::filesystem::remove(root.Root() / "root" / "ini" / "ZQ_acqini.txt");
        page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
        seq->page = page.get();
        const int userChannel = (c.channel + 1) % 3;
        const int userMode = c.pageMode == 2 || c.pageMode == 3 ? 4 : 3;
        choose(page->typeList, 2);
        choose(page->channelList, userChannel);
        choose(page->pageModeList, userMode);
        page->samplingEdit->setText("1");
        std::filesystem::remove(logPath);
        page->askLogPath = [&] { return logPath.string(); };
        page->OnLogButton();

        std::string text = "camera_type = 0\n";
        if (c.loadSetup) {
            testenv::WriteFile(set, "Camera Channel =" + std::to_string(c.channel) + "\r\r\nPageMode =" +
                                        std::to_string(c.pageMode) +
                                        "\r\r\nFrameNum =512\r\r\nSampling =2.00\r\r\n");
            text += "load_setup = " + set.string() + "\n";
        } else {
            text += "camera_channel = " + std::to_string(c.channel) + "\npage_mode = " +
                    std::to_string(c.pageMode) + "\nsampling = 2\nframenum = 512\n";
        }
        seq->textBox->setPlainText(QString::fromStdString(text));
        auto expectPage = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(page->typeList->currentIndex(), 0);
            EXPECT_EQ(page->sizeList->currentText(), "192 x 128");
            EXPECT_FALSE(page->hbinBox->isEnabled());
            EXPECT_EQ(page->channelList->currentIndex(), c.channel);
            EXPECT_EQ(page->pageModeList->currentIndex(), c.pageMode);
            EXPECT_EQ(page->mirrorA->isEnabled(), userChannel == 0 || userChannel == 2);
            EXPECT_EQ(page->mirrorB->isEnabled(), userChannel == 1 || userChannel == 2);
            EXPECT_EQ(page->pagesEdit->isEnabled(), userMode == 2 || userMode == 3);
            EXPECT_EQ(page->eachBox->isEnabled(), userMode != 2 && userMode != 3);
            EXPECT_EQ(page->Model().masterSetup.pageMode(), userMode);
            EXPECT_TRUE(page->duration->toPlainText().startsWith("1024.00ms"))
                << page->duration->toPlainText().toStdString();
        };
        seq->OnTest();
        ASSERT_TRUE(seq->startButton->isEnabled());
        expectPage("Test");
        seq->startButton->click();
        RunUntilIdle();
        EXPECT_EQ(seq->status->text(), "AutoExec End!");
        expectPage("run");
        page->OnLogButton();
        // The camera_type line at Test and at run time; the other lines log nothing.
        EXPECT_EQ(SequencerLogEntries(logPath), (std::vector<std::string>{"camera_size = 2;\r", "camera_size = 2;\r"}));
    }
    for (const std::string& m : cap.Messages()) EXPECT_EQ(m, "Sequence OK! ");
}

TEST_F(SequencerTest, MonitoredFolderStartsAndAborts)
{
    msg::ScopedMessageCapture cap;
    testenv::TempDir folder;
    seq->folderText->setText(QString::fromStdString(folder.Path().string()));
    seq->textBox->setPlainText("sampling=1\nshutter_delay=0\nframenum=400\nacqs=x\n");
    seq->OnMonitorFolder(true);
    // Files written a second later than the monitoring started.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::ofstream(folder / "AutoExecStart.txt") << "go";
    seq->CheckFolder();
    EXPECT_EQ(window->Engine().sequenceRunning, 1);
    for (int i = 0; i < 5; ++i) window->Engine().OnTimer();
    EXPECT_NE(window->Engine().timerState, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::ofstream(folder / "AutoExecAbort.dat") << "stop";
    seq->CheckFolder();
    EXPECT_EQ(seq->status->text(), "AutoExec Abort!");
    RunUntilIdle();
    for (int i = 0; i < 3; ++i) window->Engine().OnTimer();
    EXPECT_EQ(window->Engine().timerState, 0);
    EXPECT_TRUE(doc.GetDataList().empty());
    seq->OnMonitorFolder(false);
}

// The setup files and save folders a sequence names without a folder of
// their own lie in the user's data folder, for Test and at run time, never
// in the program's working folder (a scratch folder of the test's own here).
TEST_F(SequencerTest, NamesWithoutAFolderLieInTheDataFolder)
{
    msg::ScopedMessageCapture cap;
    testenv::TempDir cwd;
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(cwd.Path());
    // The data folder: the user's, else the data root.
    const std::filesystem::path data =
        app.GetUserDataFolder().empty() ? folders::DataRoot() : std::filesystem::path(app.GetUserDataFolder());
    std::filesystem::create_directories(data / "setups");
    std::filesystem::create_directories(data / "runs");
    seq->textBox->setPlainText(
        "sampling=1\nshutter_delay=0\nframenum=6\nsave_setup=setups/first.set\nacqs=Run1\nsave_data=runs\n");
    seq->OnTest();
    EXPECT_TRUE(seq->startButton->isEnabled());
    seq->OnStart();
    RunUntilIdle();
    EXPECT_TRUE(std::filesystem::exists(data / "setups" / "first.set"));
    EXPECT_TRUE(std::filesystem::exists(data / "runs" / "run1001A.gsd"));
    // The setup written is read back by a name without a folder.
    seq->textBox->setPlainText("load_setup=setups/first.set\nacqs=Run2\n");
    seq->OnTest();
    EXPECT_TRUE(seq->startButton->isEnabled());
    EXPECT_TRUE(std::filesystem::is_empty(cwd.Path()));
    std::filesystem::current_path(started);
    EXPECT_EQ(cap.Messages(), (std::vector<std::string>{"Sequence OK! ", "Sequence OK! "}));
}

// After a sequence's wait the window shows its own title again, not the
// last "wait ---- ... sec".
TEST_F(SequencerTest, TheWaitTitleEndsWithTheWait)
{
    msg::ScopedMessageCapture cap;
    seq->textBox->setPlainText("wait=1\n");
    seq->OnStart();
    bool waited = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window->Engine().sequenceRunning && std::chrono::steady_clock::now() < until) {
        window->Engine().OnTimer();
        waited = waited || window->windowTitle().startsWith("wait ---- ");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(waited);
    EXPECT_EQ(seq->status->text(), "AutoExec End!");
    EXPECT_EQ(window->windowTitle(), "Acquisition");
    EXPECT_TRUE(cap.Messages().empty());
}

// An entry of the monitored folder that is no readable sequence file (here a
// sub-folder) says so and starts the sequence shown, which it leaves as it
// was.
TEST_F(SequencerTest, AnEntryThatIsNoSequenceStartsTheSequenceShown)
{
    msg::ScopedMessageCapture cap;
    testenv::TempDir folder;
    seq->folderText->setText(QString::fromStdString(folder.Path().string()));
    seq->textBox->setPlainText("wait=0\n");
    seq->OnMonitorFolder(true);
    const std::filesystem::path job = folder / "job";
    std::filesystem::create_directory(job);
    std::filesystem::last_write_time(job, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    seq->CheckFolder();
    EXPECT_EQ(cap.Messages(), std::vector<std::string>{"Error[AQS 0040]: cananot load sequence file"});
    EXPECT_EQ(seq->fileBox->text().toStdString(), job.string());
    EXPECT_EQ(seq->textBox->toPlainText(), "wait=0\n");
    EXPECT_EQ(seq->status->text(), "AutoExec Start....");
    EXPECT_EQ(window->Engine().sequenceRunning, 1);
    RunUntilIdle();
    EXPECT_EQ(seq->status->text(), "AutoExec End!");
    // It acts once.
    seq->CheckFolder();
    EXPECT_EQ(cap.Messages().size(), 1u);
    seq->OnMonitorFolder(false);
}

// Test's cardiac check through the window's own button: its verdict stands in
// the status line, also when it stops the test (an acquisition delay too
// early), and only a passing test enables Start.
TEST_F(SequencerTest, TheCardiacVerdictOfTestShowsInTheStatusLine)
{
    QPushButton* test = nullptr;
    for (QPushButton* b : seq->findChildren<QPushButton*>())
        if (b->text() == "Test")
            test = b;
    ASSERT_NE(test, nullptr);
    const std::string base = "sampling=1\nshutter_delay=300\nframenum=512\n";
    const std::string train = "use_cardiac_mode=1\ncardiac_s1_s2_s3_s4=110,0,0, 0\ncardiac_s1_num=5\ncardiac_pause=1000\n";
    struct Case {
        const char* what;
        std::string lines;
        const char* status;
        bool startEnabled;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"delay before the first frames", train + "cardiac_trigger_sel=0\ncardiac_trigger_ofset=-200\n",
         "DAQ: Error( too eraly )", false,
         {"Error[AQS 0087]:Cardiac Mode Sequence Error!(DAQ: Error) "}},
        {"delay after the shutter", train + "cardiac_trigger_sel=2\ncardiac_trigger_ofset=0\n", "DAQ: Start by mode",
         true, {"Sequence OK! "}},
        {"delay within the shutter", train + "cardiac_trigger_sel=0\ncardiac_trigger_ofset=0\n",
         "DAQ: Pre-post trigger mode", true, {"Sequence OK! "}},
        {"no cardiac mode", "acqs=x\n", "                         ", true, {"Sequence OK! "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msg::ScopedMessageCapture cap;
        seq->status->setText("before");
        seq->textBox->setPlainText(QString::fromStdString(base + c.lines));
        test->click();
        EXPECT_EQ(seq->status->text().toStdString(), c.status);
        EXPECT_EQ(seq->startButton->isEnabled(), c.startEnabled);
        EXPECT_EQ(cap.Messages(), c.messages);
    }
}
