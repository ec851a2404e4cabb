// The file dialogs of the acquisition windows through their buttons, answered
// by the dialog seam with names as a user types them: each save writes a
// name typed without an extension with its own extension and a typed
// extension as typed (under its entry or "All Files"), each load offers its
// own filter, and the windows that remember a filter entry offer it again.
#include "acquisition/gui/CAcquisView.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgAcquisAuto.h"
#include "acquisition/gui/CDlgCardiac.h"
#include "acquisition/gui/CDlgDualProc.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "app/CTarqoApp.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/gui/QtFileDialogs.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

namespace acqfiledialogstest {
namespace {

namespace fs = std::filesystem;
using filedialog::Answer;
using filedialog::ScopedFileAnswers;

const char* const kSetupFilter = "setup Files(*.set)|*.set|All Files(*.*)|*.*||";
const char* const kImageFilter = "bmp Files(*.bmp)|*.bmp|gsd Files(*.gsd)|*.gsd|全ﾌｧｲﾙ (*.*)|*.*|";
const char* const kSequenceSave = "sequence Files(*.sqn)|*.sqn|All Files(*.*)|*.*||";
const char* const kSequenceLoad = "sequence Files(*.sqn)|*.sqn|Log Files(*.log)|*.log|All Files(*.*)|*.*||";

QPushButton* Button(QWidget& w, const char* text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text;
    return nullptr;
}

void Click(QWidget& w, const char* text)
{
    QPushButton* b = Button(w, text);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->isEnabled()) << text;
    b->click();
}

class AcqFileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetProfile(std::make_shared<platform::Profile>(platform::Profile::AtFile(root.Root() / "Falvora.ini")));
        app.m_cameraOnline = 1;
        CTarqoApp::SetInstanceForTesting(&app);
        sim->statusReadMicros = 100;
        window = std::make_unique<CDlgAcquis>(doc, nullptr, cam);
        page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
        page->samplingEdit->setText("1");
        page->OpenAcquisitionWindow();
        sequencer = std::make_unique<CDlgAcquisAuto>(doc, nullptr);
        sequencer->page = page.get();
        ASSERT_TRUE(sequencer->Create());
        ASSERT_TRUE(window->IsOpen());
        window->DualWindow()->imageWidth = 96;
        window->DualWindow()->imageHeight = 64;
        ASSERT_TRUE(window->DualWindow()->Create());
    }
    void TearDown() override
    {
        sequencer.reset();
        window.reset();
        page.reset();
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
    // One monitor frame, so that Image Save has a picture and is enabled.
    void MonitorOneFrame()
    {
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &f2);
        for (int i = 0; i < 12; ++i) window->Engine().OnTimer();
        QApplication::sendEvent(window.get(), &f2);
        for (int i = 0; i < 5 && window->Engine().timerState != 0; ++i) window->Engine().OnTimer();
    }

    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    CTarqoApp app;
    std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
    Hx02Camera cam{sim->MakeTransport()};
    CTarqoDoc doc;
    std::unique_ptr<CDlgAcquis> window;
    std::unique_ptr<CAcquisView> page;
    std::unique_ptr<CDlgAcquisAuto> sequencer;
};

}  // namespace

TEST_F(AcqFileDialogs, EverySaveWritesTheNameTypedOrAddsItsExtension)
{
    msg::ScopedMessageCapture cap;
    MonitorOneFrame();
    sequencer->textBox->setPlainText("wait=1\n");
    struct Case {
        const char* what;
        std::function<void()> click;
        const char* extension;
        const char* filter;
        const char* typed;
        const char* pattern;  // the entry chosen ("": the first)
        const char* written;
    } cases[] = {
        {"Image Save", [&] { Click(*window, "Image Save"); }, "bmp", kImageFilter, "shot", "", "shot.bmp"},
        {"Save Adjust Control", [&] { Click(*window->DualWindow(), "Save Adjust Control"); }, "set",
         kSetupFilter, "adjust", "", "adjust.set"},
        {"Save Adjust Control", [&] { Click(*window->DualWindow(), "Save Adjust Control"); }, "set",
         kSetupFilter, "adjust.txt", "", "adjust.txt"},
        {"sequencer Save", [&] { Click(*sequencer, "Save"); }, "sqn", kSequenceSave, "seq1", "", "seq1.sqn"},
        {"sequencer Save", [&] { Click(*sequencer, "Save"); }, "sqn", kSequenceSave, "seq1.txt", "", "seq1.txt"},
        {"sequencer Save", [&] { Click(*sequencer, "Save"); }, "sqn", kSequenceSave, "seq2", "*.*", "seq2.sqn"},
        {"sequencer Save", [&] { Click(*sequencer, "Save"); }, "sqn", kSequenceSave, "seq2.txt", "*.*",
         "seq2.txt"},
        {"Save Setup", [&] { Click(*page, "Save Setup"); }, "set", kSetupFilter, "mine", "", "mine.set"},
        {"Save Setup", [&] { Click(*page, "Save Setup"); }, "set", kSetupFilter, "mine.v2", "*.*", "mine.v2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.typed);
        const ScopedFileAnswers answers = ScopedFileAnswers::Chosen({Answer{(dir / c.typed).string(), c.pattern, {}}});
        c.click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        const filedialog::FileRequest& r = answers.Requests()[0];
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.defaultExtension, c.extension);
        EXPECT_EQ(r.filter, c.filter);
        EXPECT_TRUE(fs::is_regular_file(dir / c.written));
        if (std::string(c.typed) != c.written)
            EXPECT_FALSE(fs::exists(dir / c.typed));
        // Nothing with the extension appended to the one typed.
        EXPECT_FALSE(fs::exists(dir / (std::string(c.written) + "." + c.extension)));
    }
    EXPECT_EQ(fs::file_size(dir / "adjust.set"), 56u);
    EXPECT_EQ(fs::file_size(dir / "adjust.txt"), 56u);
    EXPECT_EQ(testenv::ReadFile(dir / "seq1.txt"), testenv::ReadFile(dir / "seq1.sqn"));
    EXPECT_TRUE(cap.Messages().empty());
}

TEST_F(AcqFileDialogs, ImageSaveOffersTheLastEntryAgainAndItsExtensionDecides)
{
    MonitorOneFrame();
    // The entry chosen decides the extension, and the next Image Save opens
    // with it (one choice for the run).
    struct Step {
        const char* pattern;
        const char* written;
        int offeredNext;
    } steps[] = {{"*.gsd", "raw.gsd", 1}, {"*.bmp", "raw.bmp", 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pattern);
        {
            const ScopedFileAnswers answers = ScopedFileAnswers::Chosen({Answer{(dir / "raw").string(), s.pattern, {}}});
            Click(*window, "Image Save");
            ASSERT_EQ(answers.Requests().size(), 1u);
            EXPECT_EQ(answers.Requests()[0].initialName, "MonitorImage");
        }
        EXPECT_TRUE(fs::is_regular_file(dir / s.written));
        ScopedFileAnswers cancel({std::nullopt});
        Click(*window, "Image Save");
        ASSERT_EQ(cancel.Requests().size(), 1u);
        EXPECT_EQ(cancel.Requests()[0].selectedFilter, s.offeredNext);
    }
}

// Image Save as a user types the name, under the first entry ("bmp") and
// under "All Files": a typed extension stays, so a ".gsd" name writes the
// measurement file and a ".png" one nothing (the status bar says so) instead
// of a picture "<name>.png.bmp". The dialog opens in the data root, not in
// the working folder, and then where the last one ended.
TEST_F(AcqFileDialogs, ImageSaveKeepsTheTypedExtension)
{
    MonitorOneFrame();
    std::string status;
    doc.SetStatusTextHandler([&](const std::string& s) { status = s; });
    const testenv::TempDir elsewhere;
    const fs::path started = fs::current_path();
    fs::current_path(elsewhere.Path());
    struct Case {
        const char* typed;
        const char* pattern;
        const char* written;  // nullptr: nothing
        const char* said;     // the status line's start
    } cases[] = {
        {"mon3.gsd", "*.bmp", "mon3.gsd", "file saved : "},
        {"shot", "*.bmp", "shot.bmp", "file saved : "},
        {"shot", "*.*", "shot.bmp", "file saved : "},
        {"mon4.gsd", "*.*", "mon4.gsd", "file saved : "},
        {"monitor.png", "*.bmp", nullptr, "file not saved (only .bmp and .gsd) : "},
        {"pic.bmp", "*.gsd", "pic.bmp", "file saved : "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " under " + c.pattern);
        const fs::path in = dir.Path() / std::to_string(++n);
        fs::create_directories(in);
        {
            const ScopedFileAnswers answers = ScopedFileAnswers::Chosen({Answer{(in / c.typed).string(), c.pattern, {}}});
            Click(*window, "Image Save");
            ASSERT_EQ(answers.Requests().size(), 1u);
            EXPECT_EQ(answers.Requests()[0].startFolder, (root.Root() / "root").string());
        }
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(in)) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(status, c.said + (in / c.typed).string() + (c.written && !fs::path(c.typed).has_extension() ? ".bmp" : ""));
        if (!c.written) {
            EXPECT_TRUE(files.empty());
            continue;
        }
        // A measurement comes with its header file.
        const std::string w = c.written;
        const std::vector<std::string> want = w.ends_with(".gsd")
                                                  ? std::vector<std::string>{w, w.substr(0, w.size() - 4) + ".gsh"}
                                                  : std::vector<std::string>{w};
        EXPECT_EQ(files, want);
    }
    {
        ScopedFileAnswers answers({(dir.Path() / "again").string(), std::nullopt});
        Click(*window, "Image Save");
        Click(*window, "Image Save");
        ASSERT_EQ(answers.Requests().size(), 2u);
        EXPECT_EQ(answers.Requests()[1].startFolder, dir.Path().string());
    }
    fs::current_path(started);
}

// Image Save onto a picture made read-only (mode 0444, which root could
// still write): the picture is refused with the system's reason, not a
// summary of it, and the file keeps its bytes.
TEST_F(AcqFileDialogs, ImageSaveOntoAReadOnlyFileSaysWhy)
{
    msg::ScopedMessageCapture cap;
    MonitorOneFrame();
    const fs::path target = dir.Path() / "shot.bmp";
    testenv::WriteFile(target, "an earlier picture");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        const ScopedFileAnswers answers = ScopedFileAnswers::Chosen({Answer{target.string(), "*.bmp", {}}});
        Click(*window, "Image Save");
        ASSERT_EQ(answers.Requests().size(), 1u);
    }
    EXPECT_EQ(cap.Messages(), std::vector<std::string>{"Error[AQS 0031]: Save image failed:\nd - Permission denied"});
    EXPECT_EQ(testenv::ReadFile(target), "an earlier picture");
}

TEST_F(AcqFileDialogs, LoadsOfferTheirFiltersAndTheSequencerKeepsItsEntry)
{
    msg::ScopedMessageCapture cap;
    // An adjustment saved as "adjust" loads back into another opening.
    window->DualWindow()->xEdit->setText("4.25");
    {
        ScopedFileAnswers save({(dir / "adjust").string()});
        Click(*window->DualWindow(), "Save Adjust Control");
    }
    window->DualWindow()->xEdit->setText("0");
    {
        ScopedFileAnswers load({(dir / "adjust.set").string()});
        Click(*window->DualWindow(), "Load Adjust Control");
        ASSERT_EQ(load.Requests().size(), 1u);
        EXPECT_FALSE(load.Requests()[0].save);
        EXPECT_EQ(load.Requests()[0].defaultExtension, "");  // a name opens as typed
        EXPECT_EQ(load.Requests()[0].filter, kSetupFilter);
    }
    EXPECT_EQ(window->DualWindow()->xEdit->text(), "4.25");

    // A sequence saved as "seq1" is a "*.sqn" file, the entry the next Load
    // opens with; the entry chosen at a Load is offered at the next one.
    sequencer->textBox->setPlainText("wait=1\nacqs\n");
    {
        ScopedFileAnswers save({(dir / "seq1").string()});
        Click(*sequencer, "Save");
    }
    sequencer->textBox->setPlainText("");
    {
        ScopedFileAnswers load({(dir / "seq1.sqn").string()}, true);
        Click(*sequencer, "Load");
        ASSERT_EQ(load.Requests().size(), 1u);
        const filedialog::FileRequest& r = load.Requests()[0];
        EXPECT_EQ(r.defaultExtension, "sqn");
        EXPECT_EQ(r.filter, kSequenceLoad);
        EXPECT_EQ(filedialog::ParseFilter(r.filter)[std::size_t(r.selectedFilter)].pattern, "*.sqn");
    }
    EXPECT_EQ(sequencer->textBox->toPlainText(), "wait=1\nacqs\n");
    {
        const ScopedFileAnswers load = ScopedFileAnswers::Chosen({Answer{(dir / "seq1.sqn").string(), "*.log", {}}});
        Click(*sequencer, "Load");
    }
    ScopedFileAnswers next({std::nullopt});
    Click(*sequencer, "Load");
    ASSERT_EQ(next.Requests().size(), 1u);
    EXPECT_EQ(next.Requests()[0].selectedFilter, 1);
    EXPECT_TRUE(cap.Messages().empty());
}

// "Load Adjust Control" reads up to the block's 56 bytes over the values the
// window shows: a shorter file changes only its own first bytes, and the
// change reaches the acquisition window; a longer file is refused whole.
TEST_F(AcqFileDialogs, LoadAdjustControlReadsAShorterFileOverTheShownValues)
{
    msg::ScopedMessageCapture cap;
    CDlgDualProc& dual = *window->DualWindow();
    DualParams saved;
    saved.mode = 2;
    saved.xShift = 4.25;
    saved.yShift = -2.3;
    saved.zoomX = 0;  // shown as 1.00
    saved.rotation = 45;
    saved.gain = 0.8;
    saved.zoomY = 0.9;
    const std::vector<std::uint8_t> block = saved.Pack();
    QLineEdit* const edits[6] = {dual.gainEdit, dual.xEdit, dual.yEdit, dual.rotationEdit, dual.zoomXEdit,
                                 dual.zoomYEdit};
    const std::array<QString, 6> before = {"1.00", "1.00", "7.00", "10.00", "1.50", "1.25"};
    struct Case {
        std::size_t size;
        std::array<QString, 6> shown;  // gain, x shift, y shift, rotation, zoom X, zoom Y
        int bar;                       // the horizontal bar
        bool refused;
    } cases[] = {
        // slot 0, the x shift and the low half of the y shift (7's low half is zero)
        {20, {"1.00", "4.25", "7.00", "10.00", "1.50", "1.25"}, 4, false},
        {0, before, 1, false},
        {56, {"0.80", "4.25", "-2.30", "45.00", "1.00", "0.90"}, 4, false},
        {57, before, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::uint8_t> bytes(block.begin(), block.begin() + std::min<std::size_t>(c.size, 56));
        bytes.resize(c.size, 0);
        const fs::path file = dir / ("adjust" + std::to_string(c.size) + ".set");
        testenv::WriteFile(file, bytes);
        for (int i = 0; i < 6; ++i) edits[i]->setText(before[std::size_t(i)]);
        QApplication::processEvents();
        cap.Clear();
        {
            ScopedFileAnswers load({file.string()});
            Click(dual, "Load Adjust Control");
        }
        QApplication::processEvents();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(edits[i]->text(), c.shown[std::size_t(i)]) << i;
        EXPECT_EQ(dual.hBar->value(), c.bar);
        // The acquisition window holds what the edits show.
        EXPECT_DOUBLE_EQ(window->Engine().dual.xShift, c.shown[1].toDouble());
        EXPECT_DOUBLE_EQ(window->Engine().dual.rotation, c.shown[3].toDouble());
        EXPECT_DOUBLE_EQ(window->Engine().dual.zoomY, c.shown[5].toDouble());
        EXPECT_EQ(cap.Messages(), c.refused ? std::vector<std::string>{"Error[AQS 0090]: can not file open! " +
                                                                       file.string()}
                                            : std::vector<std::string>{});
    }
}

// The loads of the acquisition windows as a user types, into the real open
// dialog, a name that names no file: the dialog takes it, and the window
// says what it could not load (naming the path where its message does),
// keeping what its load keeps.
TEST_F(AcqFileDialogs, ANameThatNamesNoFileGetsTheWindowsOwnMessage)
{
    msg::ScopedMessageCapture cap;
    const fs::path logFile = dir / "operations.log";
    page->Log().Start(logFile, "ZQ");
    struct Case {
        const char* what;
        const char* typed;
        std::function<void()> click;
        std::vector<std::string> said;  // "{}" stands for the path typed
        std::function<void(const std::string& path)> check;
    } cases[] = {
        {"Load Adjust Control", "gone", [&] { Click(*window->DualWindow(), "Load Adjust Control"); },
         {"Error[AQS 0090]: can not file open! {}"}, {}},
        {"Load Setup", "gone.set", [&] { Click(*page, "Load Setup"); }, {"Error[AQS 0014]: cananot load setup file"},
         [&](const std::string& path) {
             EXPECT_NE(testenv::ReadFile(logFile).find("load_setup = " + path), std::string::npos);
         }},
        {"sequencer Load", "gone.sqn",
         [&] {
             sequencer->textBox->setPlainText("wait=1\n");
             Click(*sequencer, "Load");
         },
         {"Error[AQS 0040]: cananot load sequence file"},
         [&](const std::string& path) {
             EXPECT_EQ(app.GetProfile().GetString("Tarqo", "SqnFileName", ""), path);
             EXPECT_EQ(sequencer->fileBox->text().toStdString(), path);
             EXPECT_FALSE(sequencer->startButton->isEnabled());
             EXPECT_EQ(sequencer->textBox->toPlainText(), "wait=1\n");
         }},
        {"cardiac Load from File", "gone.cad",
         [&] {
             page->OnCardiac(cam, [](CDlgCardiac& dlg) {
                 if (!dlg.useBox->isChecked())
                     dlg.useBox->click();
                 dlg.loadButton->click();
                 return false;
             });
         },
         // The file's reader says what it could not open, then the dialog.
         {"Error[AQS 0016]:cannnot open Cardiac file: {}", "Error[AQS 0092]: cananot load setup file"}, {}},
    };
    filedialog::InstallQtFileDialogs();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path in = dir.Path() / ("missing" + std::to_string(++n));
        fs::create_directories(in);
        const std::string path = (in / c.typed).string();
        cap.Clear();
        guitest::TypedName typed;
        guitest::WhenFileDialogTypes(path, typed);
        c.click();
        EXPECT_TRUE(typed.shown);
        EXPECT_TRUE(typed.closed);
        EXPECT_EQ(typed.warning, "");
        std::vector<std::string> said = c.said;
        for (std::string& m : said)
            if (const std::size_t at = m.find("{}"); at != std::string::npos)
                m.replace(at, 2, path);
        EXPECT_EQ(cap.Messages(), said);
        if (c.check)
            c.check(path);
    }
    filedialog::UninstallQtFileDialogs();
    page->Log().Stop();
}

}  // namespace acqfiledialogstest
