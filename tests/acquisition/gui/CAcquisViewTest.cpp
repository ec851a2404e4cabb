// The Acquisition page offscreen: it exists only with the camera online,
// shows the user's settings, fills the records from its controls, saves and
// loads setups with their log lines, and opens the acquisition window bound
// to itself.
#include "acquisition/gui/CAcquisView.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "acquisition/gui/AcquisitionWindows.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgAcquisAuto.h"
#include "acquisition/gui/CDlgCardiac.h"
#include "acquisition/gui/CDlgDualProc.h"
#include "acquisition/gui/CDlgROI_Monitor.h"
#include "acquisition/gui/CDlgHX02Option.h"
#include "app/CTarqoApp.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/TestEnv.h"
#include "data/CRmData.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QImage>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace {

void PressKey(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The shown labels of `window` that read `text` exactly.
std::vector<const QLabel*> ShownLabels(const QWidget& window, const QString& text)
{
    std::vector<const QLabel*> out;
    for (const QLabel* l : window.findChildren<QLabel*>())
        if (l->text() == text && l->isVisible())
            out.push_back(l);
    return out;
}

QRect RectIn(const QWidget& window, const QWidget& w) { return QRect(w.mapTo(&window, QPoint(0, 0)), w.size()); }

// Where a text stands against the control it belongs to.
enum class TextPlace { RightOnItsLine, LeftOnItsLine, Under, Over };

bool StandsBeside(const QRect& text, const QRect& control, TextPlace place)
{
    const int middle = text.center().y();
    const bool sameLine = middle >= control.top() && middle <= control.bottom();
    switch (place) {
    case TextPlace::RightOnItsLine: return sameLine && text.left() >= control.right();
    case TextPlace::LeftOnItsLine: return sameLine && text.right() <= control.left();
    case TextPlace::Under: return text.top() >= control.bottom() && text.top() - control.bottom() < control.height();
    case TextPlace::Over: return text.bottom() <= control.top() && control.top() - text.bottom() < 2 * control.height();
    }
    return false;
}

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

// A user without a settings file: every control starts from the records'
// defaults except the sampling, which stays empty (the file written at start
// holds 0.00); with a sampling typed, the first Monitor (F2) and recording
// (F5) run.
TEST_F(PageTest, FreshProfileStartsFromTheDefaultsAndCanMonitorAndRecord)
{
    msg::ScopedMessageCapture cap;
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    {
        std::ifstream ini(root.Root() / "root" / "ini" / "ZQ_acqini.txt", std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
        EXPECT_NE(written.find("\r\r\nSampling =0.00\r\r\n"), std::string::npos) << written;
    }
    const struct {
        QLineEdit* edit;
        const char* text;
    } edits[] = {
        {page->samplingEdit, ""},        {page->pagesEdit, "1"},         {page->averageEdit, "1"},
        {page->intervalEdit, "2"},       {page->seDelayEdit, "1"},       {page->seIntervalEdit, "0"},
        {page->shutterEdit, "300"},      {page->headerEdit, "ANA"},      {page->nextNoEdit, "1"},
        {page->chEdits[0][0], "10"},     {page->chEdits[0][1], "0.1"},   {page->chEdits[0][2], "1"},
        {page->chEdits[0][3], "1.0"},    {page->chEdits[1][0], "10"},    {page->chEdits[1][1], "0.1"},
        {page->chEdits[1][2], "1"},      {page->chEdits[1][3], "1.0"},   {page->dsEdits[0], "0.0"},
        {page->dsEdits[1], "0.0"},       {page->dsEdits[2], "0.0"},
    };
    for (const auto& e : edits) EXPECT_EQ(e.edit->text(), e.text) << e.text;
    const struct {
        QComboBox* list;
        int index;
    } lists[] = {{page->typeList, 0},    {page->sizeList, 1},     {page->channelList, 0},
                 {page->mirrorA, 0},     {page->mirrorB, 0},      {page->triggerList, 0},
                 {page->pageModeList, 0}, {page->unitList, 0}};
    for (const auto& l : lists) EXPECT_EQ(l.list->currentIndex(), l.index) << l.list->currentText().toStdString();
    EXPECT_EQ(page->frameList->currentText(), "512");
    for (QCheckBox* b : {page->hbinBox, page->x2GainBox, page->eachBox, page->seBox, page->delayFrameBox})
        EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
    for (QCheckBox* b : {page->useBox[0], page->useBox[1], page->average8Box})
        EXPECT_TRUE(b->isChecked()) << b->text().toStdString();
    EXPECT_EQ(page->Model().duration, "0.00ms\r\n( 0min 0sec )");
    page->samplingEdit->setText("1.00");
    emit page->samplingEdit->textEdited("1.00");
    EXPECT_EQ(page->Model().duration, "512.00ms\r\n( 0min 0sec )");

    CTarqoDoc doc;
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    auto window = std::make_unique<CDlgAcquis>(doc, nullptr, cam);
    page->OpenAcquisitionWindow();
    ASSERT_TRUE(window->IsOpen());
    PressKey(window.get(), Qt::Key_F2);
    ASSERT_EQ(window->Engine().monitoring, 1);
    for (int i = 0; i < 6; ++i) window->Engine().OnTimer();
    EXPECT_NE(window->Engine().timerState, 0);
    EXPECT_GT(window->Engine().image.satMaximum, 0);
    PressKey(window.get(), Qt::Key_F2);
    for (int i = 0; i < 5 && window->Engine().timerState != 0; ++i) window->Engine().OnTimer();
    PressKey(window.get(), Qt::Key_F5);
    for (int i = 0; i < 100000 && window->Engine().timerState != 0; ++i) window->Engine().OnTimer();
    ASSERT_EQ(doc.GetDataList().size(), 1u);
    EXPECT_EQ(doc.GetDataList()[0]->m_geometry.frameCount, 512);
    EXPECT_EQ(page->nextNoEdit->text(), "2");
    EXPECT_TRUE(cap.Messages().empty()) << cap.Messages().front();
}

namespace {

// The program's acquisition windows in a window set of their own, over the
// simulated camera, while it lives.
struct ProgramsAcquisitionWindows {
    ProgramsAcquisitionWindows()
    {
        sim->statusReadMicros = 100;
        TheCamera().SetTransport(sim->MakeTransport());
        WindowSetup setup{doc, *windows, nullptr};
        RegisterAcquisitionWindows(setup);
    }
    ~ProgramsAcquisitionWindows()
    {
        windows.reset();
        TheCamera().SetTransport(nullptr);
    }
    std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
    CTarqoDoc doc;
    std::unique_ptr<CWindowSet> windows = std::make_unique<CWindowSet>(doc);
};

// The page's "Open Acquisition Window" button.
QPushButton* OpenButtonOf(const CAcquisView& page)
{
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == "Open Acquisition Window")
            return b;
    return nullptr;
}

}  // namespace

// The acquisition window of the program's window set, opened by the page's
// button, starts each opening afresh, whatever the opening before left and
// however it ended (the close box, or the window manager's close: Alt+F4):
// its first caption, texts and buttons after a recording (its page caption,
// "acquired ...", the image size) or a monitor closed while it ran
// ("Stop(F2)", Acquisition disabled, the saturation text); "ROI Monitor" and
// "dual calculation process" clear with no ROI monitor or dual calculation
// window, and the first click on "ROI Monitor" opens its window.
TEST_F(PageTest, EachOpeningOfTheWindowStartsFromItsFirstTexts)
{
    msg::ScopedMessageCapture cap;
    ProgramsAcquisitionWindows program;
    CTarqoDoc& doc = program.doc;
    {
        auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
        page->samplingEdit->setText("1");
        QPushButton* open = OpenButtonOf(*page);
        ASSERT_TRUE(open);
        CDlgAcquis* w = TheAcquisitionWindow();
        ASSERT_TRUE(w);
        auto label = [w](const char* id) {
            const QLabel* l = w->findChild<QLabel*>(id);
            EXPECT_TRUE(l) << "no text " << id;
            return l ? l->text().toStdString() : std::string("(none)");
        };
        auto button = [w](const char* text) {
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == text)
                    return b;
            return static_cast<QPushButton*>(nullptr);
        };
        auto box = [w](const char* text) {
            for (QCheckBox* b : w->findChildren<QCheckBox*>())
                if (b->text() == text)
                    return b;
            ADD_FAILURE() << "no check box " << text;
            return static_cast<QCheckBox*>(nullptr);
        };
        auto tickToIdle = [w] {
            for (int i = 0; i < 100000 && w->Engine().timerState != 0; ++i) w->Engine().OnTimer();
        };
        // The user closes the window: its close box, or the window manager.
        auto closeBox = [w] { w->close(); };
        auto altF4 = [w] { guitest::WindowManagerClose(*w); };
        struct Case {
            const char* what;
            std::function<void()> run;
            std::function<void()> close;
        } cases[] = {
            {"after a recording",
             [&] {
                 PressKey(w, Qt::Key_F5);
                 tickToIdle();
                 ASSERT_EQ(doc.GetDataList().size(), 1u);
                 EXPECT_EQ(w->windowTitle().toStdString(), "Acquire   Page   0 Average   1");
                 EXPECT_EQ(label("10012").rfind("acquired", 0), 0u) << label("10012");
                 EXPECT_EQ(label("1235"), "size: 96 x 64");
             },
             closeBox},
            {"closed while monitoring",
             [&] {
                 PressKey(w, Qt::Key_F2);
                 for (int i = 0; i < 12; ++i) w->Engine().OnTimer();
                 QImage shot(w->ImageBox()->size(), QImage::Format_RGB32);
                 w->ImageBox()->render(&shot);  // painting shows the saturation
                 EXPECT_TRUE(button("Stop(F2)"));
                 EXPECT_FALSE(button("Acquisition(F5)")->isEnabled());
                 EXPECT_NE(label("10017"), "");
             },
             closeBox},
            {"ROI Monitor ticked, the close box",
             [&] {
                 box("ROI Monitor")->click();
                 EXPECT_TRUE(w->RoiMonitorWindow()->IsOpen());
             },
             closeBox},
            {"ROI Monitor ticked, Alt+F4",
             [&] {
                 box("ROI Monitor")->click();
                 EXPECT_TRUE(w->RoiMonitorWindow()->IsOpen());
             },
             altF4},
            {"dual calculation process ticked",
             [&] {
                 // Channel Dual, chosen in the window, then the box.
                 QComboBox* channel = nullptr;
                 for (QComboBox* c : w->findChildren<QComboBox*>())
                     if (c->findText("Dual") >= 0)
                         channel = c;
                 ASSERT_TRUE(channel);
                 channel->setCurrentIndex(2);
                 emit channel->activated(2);
                 ASSERT_TRUE(box("dual calculation process")->isEnabled());
                 box("dual calculation process")->click();
                 EXPECT_TRUE(w->DualWindow()->IsOpen());
             },
             altF4},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            open->click();
            ASSERT_TRUE(w->IsOpen());
            k.run();
            k.close();  // the window set destroys the window
            ASSERT_TRUE(guitest::WaitFor([w] { return !w->IsOpen(); }));
            EXPECT_FALSE(w->RoiMonitorWindow()->IsOpen());
            EXPECT_FALSE(w->DualWindow()->IsOpen());
            open->click();
            ASSERT_TRUE(w->IsOpen());
            EXPECT_EQ(w->windowTitle().toStdString(), "Acquisition");
            EXPECT_EQ(label("10012"), "Status");
            EXPECT_EQ(label("10017"), "");
            EXPECT_EQ(label("1235"), "");
            ASSERT_TRUE(button("Monitor(F2)"));
            EXPECT_TRUE(button("Monitor(F2)")->isEnabled());
            EXPECT_TRUE(button("Acquisition(F5)")->isEnabled());
            EXPECT_FALSE(box("ROI Monitor")->isChecked());
            EXPECT_FALSE(w->RoiMonitorWindow()->IsOpen());
            EXPECT_FALSE(box("dual calculation process")->isChecked());
            EXPECT_FALSE(w->DualWindow()->IsOpen());
            // The first click on "ROI Monitor" ticks it and opens its window.
            box("ROI Monitor")->click();
            EXPECT_TRUE(box("ROI Monitor")->isChecked());
            EXPECT_TRUE(w->RoiMonitorWindow()->IsOpen());
            w->close();
            ASSERT_TRUE(guitest::WaitFor([w] { return !w->IsOpen(); }));
        }
        EXPECT_TRUE(cap.Messages().empty()) << cap.Messages().front();
    }
}

// "Open Acquisition Window" on the open window that another window of the
// program covers (the main window, clicked) makes it the active window in
// front; it is neither opened again nor moved.
TEST_F(PageTest, OpenAcquisitionWindowBringsTheOpenWindowToTheFront)
{
    msg::ScopedMessageCapture cap;
    ProgramsAcquisitionWindows program;
    {
        // The page on a main window of its own.
        QWidget main;
        main.setWindowTitle("main");
        auto* page = new CAcquisView(&main, "ZQ", "161213", 512);
        page->samplingEdit->setText("1");
        main.show();
        QPushButton* open = OpenButtonOf(*page);
        ASSERT_TRUE(open);
        CDlgAcquis* w = TheAcquisitionWindow();
        ASSERT_TRUE(w);
        open->click();
        ASSERT_TRUE(w->IsOpen());
        ASSERT_TRUE(guitest::WaitFor([w] { return QApplication::activeWindow() == w; }));
        // The monitor runs: a second opening would stop it.
        PressKey(w, Qt::Key_F2);
        ASSERT_EQ(w->Engine().monitoring, 1);
        const QPoint at = w->pos();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            main.raise();
            main.activateWindow();
            ASSERT_TRUE(guitest::WaitFor([&] { return QApplication::activeWindow() == &main; }));
            open->click();
            EXPECT_TRUE(guitest::WaitFor([w] { return QApplication::activeWindow() == w; }))
                << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                                               : std::string("none"));
            EXPECT_TRUE(w->IsOpen() && w->isVisible());
            EXPECT_EQ(w->Engine().monitoring, 1);
            EXPECT_EQ(w->pos(), at);
        }
        PressKey(w, Qt::Key_F2);
        w->close();
        ASSERT_TRUE(guitest::WaitFor([w] { return !w->IsOpen(); }));
        EXPECT_TRUE(cap.Messages().empty()) << cap.Messages().front();
    }
}

// Return or keypad Enter on one of the page's edits, lists or boxes presses
// "Open Acquisition Window", as a dialog's default button: the window opens
// and the control keeps what it showed (a count typed into FrameNum is not
// added to its list). On another push button with the focus they press that
// button. Escape does nothing; Return on the read-only duration text and on
// a disabled "Open Acquisition Window" leaves the window closed.
TEST_F(PageTest, EnterOnTheControlsPressesOpenAcquisitionWindow)
{
    msg::ScopedMessageCapture cap;
    ProgramsAcquisitionWindows program;
    QWidget main;
    main.setWindowTitle("main");
    auto* page = new CAcquisView(&main, "ZQ", "161213", 512);
    page->samplingEdit->setText("1");
    main.show();
    QPushButton* open = OpenButtonOf(*page);
    ASSERT_TRUE(open);
    CDlgAcquis* w = TheAcquisitionWindow();
    ASSERT_TRUE(w);
    int logAsks = 0;
    page->askLogPath = [&] {
        ++logAsks;
        return std::string();
    };
    page->frameList->setEditText("300");
    const int frameCounts = page->frameList->count();
    const struct {
        const char* what;
        QWidget* control;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
        bool openDisabled = false;
        bool asksLog = false;
    } rows[] = {
        {"sampling edit, Return", page->samplingEdit, Qt::Key_Return, Qt::NoModifier, true},
        {"averages edit, keypad Enter", page->averageEdit, Qt::Key_Enter, Qt::KeypadModifier, true},
        {"header edit, Return", page->headerEdit, Qt::Key_Return, Qt::NoModifier, true},
        {"channel list, Return", page->channelList, Qt::Key_Return, Qt::NoModifier, true},
        {"FrameNum with a typed count, Return", page->frameList, Qt::Key_Return, Qt::NoModifier, true},
        {"Hbin box, keypad Enter", page->hbinBox, Qt::Key_Enter, Qt::KeypadModifier, true},
        {"sampling edit, Escape", page->samplingEdit, Qt::Key_Escape, Qt::NoModifier, false},
        {"channel list, Escape", page->channelList, Qt::Key_Escape, Qt::NoModifier, false},
        {"Log Start button, Return", page->logButton, Qt::Key_Return, Qt::NoModifier, false, false, true},
        {"duration text, Return", page->duration, Qt::Key_Return, Qt::NoModifier, false},
        {"sampling edit, Return, button disabled", page->samplingEdit, Qt::Key_Return, Qt::NoModifier, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_FALSE(w->IsOpen());
        logAsks = 0;
        open->setEnabled(!row.openDisabled);
        row.control->setFocus(Qt::TabFocusReason);
        QWidget* focus = main.focusWidget();
        ASSERT_TRUE(focus == row.control || row.control->isAncestorOf(focus));
        guitest::KeyTo(row.control, row.key, row.modifiers);
        EXPECT_EQ(w->IsOpen(), row.opens);
        EXPECT_EQ(page->samplingEdit->text(), "1");
        EXPECT_EQ(page->channelList->currentIndex(), 0);
        EXPECT_EQ(page->frameList->currentText(), "300");
        EXPECT_EQ(page->frameList->count(), frameCounts);
        EXPECT_FALSE(page->hbinBox->isChecked());
        EXPECT_EQ(logAsks, row.asksLog ? 1 : 0);
        open->setEnabled(true);
        if (w->IsOpen()) {
            w->close();
            ASSERT_TRUE(guitest::WaitFor([w] { return !w->IsOpen(); }));
        }
    }
    EXPECT_TRUE(cap.Messages().empty()) << cap.Messages().front();
}

// Load Setup shows the duration of the loaded values at once.
TEST_F(PageTest, LoadSetupRecomputesTheDuration)
{
    testenv::TempDir dir;
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    const std::string set = (dir / "b.set").string();
    std::ofstream(set, std::ios::binary) << "Camera Type =0\r\r\nCamera Size =96 x 64\r\r\nFrameNum =512\r\r\n"
                                            "Sampling =2.00\r\r\n";
    page->samplingEdit->setText("5");
    page->askLoadPath = [&] { return set; };
    page->OnLoadSetup();
    EXPECT_EQ(page->samplingEdit->text(), "2.00");
    EXPECT_TRUE(page->duration->toPlainText().startsWith("1024.00ms")) << page->duration->toPlainText().toStdString();
}

// The channel and page mode a setup file gives are selected, and nothing
// more: the mirror lists, the pages edit, "+each data" and the master page
// mode keep what they had. At the page's start from the user's file (the
// pages edit then by the default page mode, Single; the mirrors by the
// channel shown, as after every start), by Load Setup and by a user switch
// (after the user chose another channel and page mode in the lists).
TEST_F(PageTest, TheChannelAndPageModeOfASetupFileChangeNoEnabling)
{
    struct Case {
        int channel, pageMode;
    };
    const Case cases[] = {{0, 0}, {1, 2}, {2, 3}, {1, 0}, {0, 4}, {2, 1}};
    testenv::TempDir dir;
    const std::filesystem::path ini = root.Root() / "root" / "ini" / "ZQ_acqini.txt";
    auto fileFor = [](const Case& c) {
        return text::FormatC("Camera Type =0\r\r\nCamera Size =96 x 64\r\r\nCamera Channel =%d\r\r\n"
                             "FrameNum =256\r\r\nSampling =1.00\r\r\nPageMode =%d\r\r\nPageNum =4\r\r\n",
                             c.channel, c.pageMode);
    };
    // The page shows the file's values with the enabling of `channel` and `pageMode`.
    auto expectPage = [](CAcquisView& page, const Case& c, int channel, int pageMode) {
        EXPECT_EQ(page.channelList->currentIndex(), c.channel);
        EXPECT_EQ(page.pageModeList->currentIndex(), c.pageMode);
        EXPECT_EQ(page.pagesEdit->text(), "4");
        EXPECT_EQ(page.mirrorA->isEnabled(), channel == 0 || channel == 2);
        EXPECT_EQ(page.mirrorB->isEnabled(), channel == 1 || channel == 2);
        EXPECT_EQ(page.pagesEdit->isEnabled(), pageMode == 2 || pageMode == 3);
        EXPECT_EQ(page.eachBox->isEnabled(), pageMode != 2 && pageMode != 3);
        EXPECT_EQ(page.Model().masterSetup.pageMode(), pageMode);
    };
    // A page whose user chose a channel and page mode other than the file's.
    auto pageWithChoices = [](int channel, int pageMode) {
        auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
        page->channelList->setCurrentIndex(channel);
        emit page->channelList->activated(channel);
        page->pageModeList->setCurrentIndex(pageMode);
        emit page->pageModeList->activated(pageMode);
        return page;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << ", page mode " << c.pageMode);
        const int otherChannel = (c.channel + 1) % 3;
        const int otherMode = c.pageMode == 2 || c.pageMode == 3 ? 1 : 3;
        {
            SCOPED_TRACE("the user's file at the start");
            testenv::WriteFile(ini, fileFor(c));
            auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
            expectPage(*page, c, c.channel, 0);
        }
        std::filesystem::remove(ini);
        {
            SCOPED_TRACE("Load Setup");
            auto page = pageWithChoices(otherChannel, otherMode);
            const std::string set = (dir / "c.set").string();
            testenv::WriteFile(set, fileFor(c));
            page->askLoadPath = [&] { return set; };
            QPushButton* load = nullptr;
            for (QPushButton* b : page->findChildren<QPushButton*>())
                if (b->text() == "Load Setup")
                    load = b;
            ASSERT_NE(load, nullptr);
            load->click();
            expectPage(*page, c, otherChannel, otherMode);
        }
        std::filesystem::remove(ini);
        {
            SCOPED_TRACE("a user switch");
            auto page = pageWithChoices(otherChannel, otherMode);
            testenv::WriteFile(root.Root() / "root" / "ini" / "KB_acqini.txt", fileFor(c));
            page->ChangeUser("ZQ", "KB");
            expectPage(*page, c, otherChannel, otherMode);
        }
        std::filesystem::remove(ini);
    }
}

// The Option button opens the digital I/O option over the program's camera.
TEST_F(PageTest, OptionButtonOpensTheDigitalIoOption)
{
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    auto sim = SimHx02Camera::Create();
    TheCamera().SetTransport(sim->MakeTransport());
    int opened = 0;
    page->runOption = [&](CDlgHX02Option& dlg) {
        ++opened;
        dlg.list->setCurrentIndex(3);
        dlg.accept();
    };
    EXPECT_EQ(page->optionButton->text(), "Option");
    page->optionButton->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(sim->Words(), std::vector<std::uint16_t>{0x7A03});
    EXPECT_EQ(app.GetProfile().GetInt("Tarqo", "HX02-IO", -1), 3);
    TheCamera().SetTransport(nullptr);
}

namespace {

void LoseFocus(QWidget* w)
{
    QFocusEvent e(QEvent::FocusOut);
    QApplication::sendEvent(w, &e);
}

// The entries of a log file between its first and its last entry.
std::vector<std::string> LogEntries(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out.size() < 2 ? std::vector<std::string>{} : std::vector<std::string>(out.begin() + 1, out.end() - 1);
}

}  // namespace

// While the log is on, every logged control writes its entry: lists and boxes
// when chosen, edits when they lose focus holding a fitting value, SE mode in
// its two forms.
TEST_F(PageTest, OperationLogEntriesOfTheControls)
{
    testenv::TempDir dir;
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    page->askLogPath = [&] { return (dir / "op.log").string(); };
    page->askSeQuestion = [](const std::string&) { return false; };
    page->OnLogButton();
    const std::pair<QComboBox*, int> lists[] = {
        {page->mirrorA, 2}, {page->mirrorB, 1}, {page->triggerList, 3}, {page->unitList, 1}};
    for (auto [list, i] : lists) {
        list->setCurrentIndex(i);
        emit list->activated(i);
    }
    for (QCheckBox* b : {page->average8Box, page->delayFrameBox, page->eachBox, page->useBox[1]}) b->click();
    const std::pair<QLineEdit*, const char*> edits[] = {
        {page->samplingEdit, "abc"}, {page->samplingEdit, "2.5"}, {page->pagesEdit, "4"},
        {page->averageEdit, "3x"},   {page->intervalEdit, "5"},   {page->shutterEdit, "250"},
        {page->chEdits[0][0], "12"}, {page->chEdits[0][2], "3"},  {page->chEdits[1][0], "7"},
        {page->chEdits[1][2], "2"},  {page->chEdits[0][1], "0.5"}, {page->chEdits[0][3], "2"},
        {page->chEdits[1][1], "1.3"}, {page->chEdits[1][3], "4"}, {page->dsEdits[0], "1"},
        {page->dsEdits[1], "2"},     {page->dsEdits[2], "x"},     {page->headerEdit, "HDR"},
        {page->nextNoEdit, "12"}};
    for (auto [e, text] : edits) {
        e->setText(text);
        LoseFocus(e);
    }
    page->frameList->setEditText("1024");
    LoseFocus(page->frameList);
    page->seBox->click();
    page->sampleList->setCurrentIndex(3);
    emit page->sampleList->activated(3);
    page->seIntervalEdit->setText("12");
    LoseFocus(page->seIntervalEdit);
    page->seBox->click();
    page->OnLogButton();
    const std::vector<std::string> expected = {
        "camera_mirror = 2;\r",   "camera_mirror2 = 1;\r", "trigger = 3;\r",        "time_step = 1;\r",
        "reference_ave = 0;\r",   "pls_delay_set_frm = 1;\r", "get_each_data = 1;\r", "ch2_use = 0;\r",
        "sampling = 2.5;\r",      "page_num = 4;\r",       "Interval = 5;\r",       "shutter_Delay = 250;\r",
        "ch1_delay = 12;\r",      "ch1_rep = 3;\r",        "ch2_delay = 7;\r",      "ch2_rep = 2;\r",
        "ch1_duration = 0.5;\r",  "ch1_Interval = 2.0;\r", "ch2_duration = 1.3;\r", "ch2_Interval = 4.0;\r",
        "ds2 = 1.0;\r",           "ds3 = 2.0;\r",          "data_header = HDR;\r",  "data_nextno = 12;\r",
        "frameNum = 1024;\r",     "SE_mode = 0, 0, 1;\r",  "SE_mode = 8, 0, 1;\r",  "SE_mode = 8, 12, 1;\r",
        "SE_mode =0, 0, 1;\r"};
    EXPECT_EQ(LogEntries(dir / "op.log"), expected);
    page->dsEdits[2]->setText("3");
    AqsPulseInfo p;
    ASSERT_EQ(page->GetAqsPulseInfo(p), 1);
    EXPECT_EQ(p.delayInFrames(), 1);
}

// The duration after a sampling change, an SE interval edit and a Sample
// choice: 12 frames of interval with sample 8 give 1.5 x the base after the
// first, 1 x after the second (whole-number factor).
TEST_F(PageTest, ThreeDurationComputations)
{
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    page->samplingEdit->setText("1.00");
    page->askSeQuestion = [](const std::string&) { return false; };
    page->seBox->click();
    page->sampleList->setCurrentIndex(3);
    emit page->sampleList->activated(3);
    page->seIntervalEdit->setText("12");
    emit page->seIntervalEdit->textEdited("12");
    EXPECT_EQ(page->Model().duration, "512.00ms\r\n( 0min 0sec )");
    page->samplingEdit->setText("1.00");
    emit page->samplingEdit->textEdited("1.00");
    EXPECT_EQ(page->Model().duration, "768.00ms\r\n( 0min 0sec )");
    page->sampleList->setCurrentIndex(1);
    emit page->sampleList->activated(1);
    EXPECT_EQ(page->Model().duration, "3072.00ms\r\n( 0min 3sec )");
}

// The page reaches the open acquisition window: camera type 2 hides its NTSC
// button, Hbin disables its x2 gain; hiding the page minimises the window
// and showing it restores the window.
TEST_F(PageTest, ThePageReachesTheOpenWindow)
{
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    page->samplingEdit->setText("1");
    page->show();
    CTarqoDoc doc;
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    auto window = std::make_unique<CDlgAcquis>(doc, nullptr, cam);
    page->OpenAcquisitionWindow();
    ASSERT_TRUE(window->IsOpen());
    QPushButton* ntsc = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "NTSC Monitor")
            ntsc = b;
    QCheckBox* x2 = nullptr;
    for (QCheckBox* b : window->findChildren<QCheckBox*>())
        if (b->text() == "x2 gain")
            x2 = b;
    ASSERT_TRUE(ntsc && x2);
    EXPECT_FALSE(ntsc->isHidden());
    page->typeList->setCurrentIndex(2);
    emit page->typeList->activated(2);
    EXPECT_TRUE(ntsc->isHidden());
    page->typeList->setCurrentIndex(0);
    emit page->typeList->activated(0);
    EXPECT_FALSE(ntsc->isHidden());
    EXPECT_TRUE(x2->isEnabled());
    page->hbinBox->click();
    EXPECT_FALSE(x2->isEnabled());
    page->hbinBox->click();
    EXPECT_TRUE(x2->isEnabled());

    page->hide();
    EXPECT_TRUE(window->isMinimized());
    page->show();
    EXPECT_FALSE(window->isMinimized());
}

// Once the cardiac stimulator is in use it keeps channel 1: a later camera
// type, size or channel change leaves its use box, fields (s2 to s4 too) and
// time unit off, while channel 2 still follows its own box.
TEST_F(PageTest, CardiacModeKeepsChannelOneOffThroughLaterChanges)
{
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    page->samplingEdit->setText("1");
    if (!page->useBox[0]->isChecked())
        page->useBox[0]->click();
    if (!page->useBox[1]->isChecked())
        page->useBox[1]->click();
    ASSERT_TRUE(page->chEdits[0][0]->isEnabled());
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    page->OnCardiac(cam, [](CDlgCardiac& dlg) {
        dlg.use = 1;
        return true;
    });
    auto channelOneOff = [&] {
        EXPECT_FALSE(page->useBox[0]->isEnabled());
        for (QLineEdit* e : page->chEdits[0]) EXPECT_FALSE(e->isEnabled());
        for (QLineEdit* e : page->dsEdits) EXPECT_FALSE(e->isEnabled());
        EXPECT_FALSE(page->unitList->isEnabled());
        for (QLineEdit* e : page->chEdits[1]) EXPECT_TRUE(e->isEnabled());
    };
    channelOneOff();
    const std::pair<QComboBox*, int> changes[] = {
        {page->typeList, 2}, {page->sizeList, 1}, {page->typeList, 0}, {page->channelList, 2}};
    for (auto [list, i] : changes) {
        SCOPED_TRACE(list->objectName().toStdString() + " " + std::to_string(i));
        list->setCurrentIndex(i);
        emit list->activated(i);
        channelOneOff();
    }
    // Without the stimulator channel 1 follows its box again.
    page->OnCardiac(cam, [](CDlgCardiac& dlg) {
        dlg.use = 0;
        return true;
    });
    EXPECT_TRUE(page->useBox[0]->isEnabled());
    for (QLineEdit* e : page->dsEdits) EXPECT_TRUE(e->isEnabled());
    page->useBox[0]->click();
    for (QLineEdit* e : page->chEdits[0]) EXPECT_FALSE(e->isEnabled());
    for (QLineEdit* e : page->dsEdits) EXPECT_FALSE(e->isEnabled());
}

// A camera type change selects its size through the size handler, so the
// log holds the size after the type.
TEST_F(PageTest, TypeChangeLogsTheSizeItSelects)
{
    testenv::TempDir dir;
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    page->askLogPath = [&] { return (dir / "op.log").string(); };
    page->OnLogButton();
    for (int t : {2, 0}) {
        page->typeList->setCurrentIndex(t);
        emit page->typeList->activated(t);
    }
    page->sizeList->setCurrentIndex(3);
    emit page->sizeList->activated(3);
    page->OnLogButton();
    EXPECT_EQ(LogEntries(dir / "op.log"),
              (std::vector<std::string>{"camera_type = 2;\r", "camera_size = 0;\r", "camera_type = 0;\r",
                                        "camera_size = 2;\r", "camera_size = 3;\r"}));
    EXPECT_EQ(page->sizeList->currentText(), "384 x 256");
}

// "Log Start" through its file dialog: the log file, saved under the name
// the dialog proposed, begins with that name, also when the dialog stayed
// open into the next second.
TEST_F(PageTest, TheLogBeginsWithTheNameItWasSavedUnder)
{
    testenv::TempDir dir;
    auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
    std::vector<filedialog::FileRequest> asked;
    std::string chosen;
    const filedialog::Handler old = filedialog::SetHandler([&](const filedialog::FileRequest& r) {
        asked.push_back(r);
        // The user reads the proposal for a while, then keeps it.
        const std::time_t opened = std::time(nullptr);
        while (std::time(nullptr) == opened) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        chosen = (dir / std::filesystem::path(r.initialName).filename()).string();
        return std::optional<filedialog::Answer>(filedialog::Answer{chosen, "*.log", {}});
    });
    page->logButton->click();
    filedialog::SetHandler(old);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].defaultExtension, "log");
    const std::string name = std::filesystem::path(chosen).filename().string();
    ASSERT_EQ(name.size(), std::string("20261216_061116.log").size()) << name;
    EXPECT_EQ(page->logButton->text(), "Log Stop");
    page->logButton->click();
    std::ifstream log(chosen, std::ios::binary);
    std::string first;
    ASSERT_TRUE(std::getline(log, first));
    EXPECT_EQ(first, "##" + name + " Log Start...;\r");
}

// The fixed texts of the page and of the windows it opens, each where it
// belongs: the range and unit texts on their edits' lines, the "delayed
// pulses" heading over s2 to s4, the sequencer's save_data hint, and the
// cardiac dialog's "Trigger Source" and the note under the delay.
TEST_F(PageTest, FixedTextsStandBesideTheirControls)
{
    CAcquisView page(nullptr, "ZQ", "161213", 512);
    page.show();
    CTarqoDoc doc;
    CDlgAcquisAuto sequencer(doc, nullptr);
    ASSERT_TRUE(sequencer.Create());
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    CDlgCardiac cardiac(cam);
    cardiac.Fill();
    cardiac.show();
    QApplication::processEvents();

    struct Case {
        const QWidget& window;
        QString text;
        const QWidget* control;  // null: anywhere in the window
        TextPlace place;
    } cases[] = {
        {page, "1-64", page.pagesEdit, TextPlace::RightOnItsLine},
        {page, "1-256", page.averageEdit, TextPlace::RightOnItsLine},
        {page, "times", page.averageEdit, TextPlace::RightOnItsLine},
        {page, "2-60", page.intervalEdit, TextPlace::RightOnItsLine},
        {page, "sec", page.intervalEdit, TextPlace::RightOnItsLine},
        {page, "frm", page.seDelayEdit, TextPlace::RightOnItsLine},
        {page, "frm", page.seIntervalEdit, TextPlace::RightOnItsLine},
        {page, "msec", page.shutterEdit, TextPlace::RightOnItsLine},
        {page, "delayed pulses", page.dsEdits[0], TextPlace::Over},
        {sequencer, "Write a save_data line after each acqs line.", nullptr, TextPlace::Under},
        {cardiac, "Trigger Source", cardiac.internal, TextPlace::LeftOnItsLine},
        {cardiac, "( multiples of sampling time)", cardiac.daqDelay, TextPlace::Under},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window.metaObject()->className()) + ": \"" + c.text.toStdString() + "\"");
        const std::vector<const QLabel*> found = ShownLabels(c.window, c.text);
        ASSERT_FALSE(found.empty()) << "not shown";
        if (!c.control)
            continue;
        const QRect control = RectIn(c.window, *c.control);
        bool placed = false;
        for (const QLabel* l : found) placed = placed || StandsBeside(RectIn(c.window, *l), control, c.place);
        EXPECT_TRUE(placed) << "not beside its control";
    }
    // "frm" once on each of the two SE lines.
    EXPECT_EQ(ShownLabels(page, "frm").size(), 2u);
}

// A page start whose user settings ask for the cardiac mode reads the user's
// cardiac file and writes it back: a file with its values in any layout comes
// back in the written layout, and a user without one (the message says so)
// gets one holding the settings the page starts with.
TEST_F(PageTest, StartWithTheCardiacModeReadsAndWritesBackTheCardiacFile)
{
    const std::filesystem::path ini = root.Root() / "root" / "ini";
    const std::filesystem::path cad = ini / "ZQ_cardini.txt";
    struct Case {
        const char* what;
        std::optional<std::string> before;
        std::vector<std::string> messages;
        std::vector<std::string> written;  // lines expected in the file afterwards
    };
    const std::vector<Case> cases = {
        {"no cardiac file", std::nullopt, {"Error[AQS 0016]:cannnot open Cardiac file: " + cad.string()},
         {"PlsWidth =0.10\r\r\n", "S1 =110.0\r\r\n", "NumS1 =5\r\r\n", "TrgOffset =-50.0\r\r\n"}},
        {"a cardiac file of its own", std::string("  S1 = 90\r\nNumS1 =7\n# comment\r\n"), {},
         {"PlsWidth =0.10\r\r\n", "S1 =90.0\r\r\n", "NumS1 =7\r\r\n", "TrgOffset =-50.0\r\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(ini);
        std::filesystem::remove(cad);
        std::ofstream(ini / "ZQ_acqini.txt", std::ios::binary) << "Sampling =1\r\nCardiacMode =1\r\n";
        if (c.before)
            std::ofstream(cad, std::ios::binary) << *c.before;
        msg::ScopedMessageCapture cap;
        auto page = std::make_unique<CAcquisView>(nullptr, "ZQ", "161213", 512);
        EXPECT_EQ(cap.Messages(), c.messages);
        std::ifstream in(cad, std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& line : c.written) EXPECT_NE(text.find(line), std::string::npos) << line;
        // The page starts with the cardiac mode off, so closing it writes no cardiac file.
        page.reset();
    }
}
