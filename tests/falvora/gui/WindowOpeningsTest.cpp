// Every modeless window starts from its template at each opening: a control
// that the window's opening steps do not set shows what it was built with,
// never what the last opening left in it.
//
// One table over the windows: each is opened the way the user opens it (its
// command, a button of its owner, the Acquisition page's buttons), every
// control of it and of the panels it opens is changed (text, tick,
// selection, value, enabled), the window is closed as the user closes it
// and opened again the same way; then every control shows what it showed at
// the first opening, except the few whose content the window keeps on
// purpose (named in the table with the reason). A second table changes the
// controls as the user does (typing, clicking) in the windows where that
// was seen, and checks what each control shows against what the window
// shows on opening.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"
#include "analysis/activation/ActivationFixture.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/gui/CAcquisView.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgAcquisAuto.h"
#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/frequency/gui/CDlgCorrelOfWave.h"
#include "analysis/frequency/gui/CDlgPhaseMap.h"
#include "analysis/spatial/gui/CDlgWaveOfROI.h"
#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "platform/Profile.h"
#include "support/ControlStates.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CModelessWindow.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace window_openings {

using guitest::Controls;
using guitest::Differences;
using guitest::ChangeEveryControl;
using guitest::Read;
using guitest::StateOf;

void Settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class WindowOpeningsTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        MakeFrame();
        QObject::connect(&m_modalWatch, &QTimer::timeout, [] {
            if (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                m->reject();
        });
        m_modalWatch.start(20);
    }
    void TearDown() override
    {
        m_modalWatch.stop();
        if (view)
            view->Windows().DestroyAll();
        frame.reset();
        StartedAppTest::TearDown();
    }
    // The main window anew, with the simulated camera on line and a drift
    // under a slow beat on the canvas.
    void MakeFrame()
    {
        if (view)
            view->Windows().DestroyAll();
        frame.reset();
        m_camera = PutCameraOnLine();
        frame = std::make_unique<CMainFrame>();
        frame->show();
        view = frame->View();
        data = apptest::AddDriftUnderBeat(*view, "openings", "o");
        ASSERT_TRUE(data);
        control = frame->findChild<CControlView*>();
    }
    // The Acquisition page shown, with a sampling time typed.
    CAcquisView* AcquisitionPage()
    {
        auto* sheet = CInfoSheet::Find(frame.get());
        if (!sheet)
            return nullptr;
        sheet->ShowPage(CInfoSheet::AcquisitionPage);
        QWidget* page = sheet->GetPage(CInfoSheet::AcquisitionPage);
        auto* acquis = qobject_cast<CAcquisView*>(page);
        if (!acquis && page)
            acquis = page->findChild<CAcquisView*>();
        if (acquis) {
            acquis->samplingEdit->setText("1.00");
            emit acquis->samplingEdit->textEdited("1.00");
        }
        return acquis;
    }
    static QPushButton* ButtonIn(QWidget& w, const QString& text)
    {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // The visible windows other than the main window.
    std::vector<QPointer<QWidget>> Shown() const
    {
        std::vector<QPointer<QWidget>> out;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != frame.get() && t->isVisible() && t->windowType() != Qt::ToolTip &&
                t->objectName() != "CanvasMap")
                out.emplace_back(t);
        return out;
    }
    // Closes `w` as the user does (its close box); a window that only tells
    // its owner goes when its owner destroys it.
    void CloseAsTheUser(QWidget& window)
    {
        QPointer<QWidget> w = &window;
        w->close();
        Settle();
        if (!w)
            return;  // a window that goes with its closing
        if (auto* m = qobject_cast<CModelessWindow*>(w.data()); m && m->IsOpen())
            m->DestroyWindow();
        else if (w->isVisible())
            w->hide();
        Settle();
    }

    std::unique_ptr<CMainFrame> frame;
    CTarqoView* view = nullptr;
    CRmData* data = nullptr;
    CControlView* control = nullptr;
    std::shared_ptr<SimHx02Camera> m_camera;
    QTimer m_modalWatch;
};

// The controls a window keeps from one opening to the next on purpose, by
// class: its place in the window and why.
const std::map<std::string, std::map<std::string, const char*>> kKept = {
    // Microns per pixel and the distance: written to the profile at each
    // close ("%.2f") and read from it at each opening.
    {"CDlgWaveOfROI", {{"1675", "profile ROI_UNIT"}, {"1676", "profile ROI_DIST"}}},
};

// One opening way: opens the window and answers its top-level window, or
// null. `windows` is the window set.
struct Opening {
    std::string className;
    std::function<QWidget*()> open;
};

TEST_F(WindowOpeningsTest, EveryWindowReopensWithTheControlsOfItsTemplate)
{
    CWindowSet& windows = view->Windows();
    // Two point waves for the frequency windows.
    data->AddPointWave(QPoint(10, 10));
    data->AddPointWave(QPoint(25, 20));
    CRmData* const heart = apptest::AddBeats(*view);
    view->SetCurrentData(data);

    const auto find = [](const std::string& className) -> QWidget* {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && className == t->metaObject()->className())
                return t;
        return nullptr;
    };
    const auto byCommand = [&](CommandId id, std::string className, CRmData* on = nullptr) {
        return Opening{className, [this, id, className, on, &find]() -> QWidget* {
                           view->SetCurrentData(on ? on : data);
                           frame->OnCommand(id);
                           Settle();
                           return find(className);
                       }};
    };
    const auto clickIn = [&](CModelessWindow* owner, const char* id, std::string className,
                             CRmData* on = nullptr) {
        return Opening{className, [&windows, this, owner, id, className, on, &find]() -> QWidget* {
                           if (!owner)
                               return nullptr;
                           view->SetCurrentData(on ? on : data);
                           if (!owner->IsOpen())
                               windows.OpenOnCurrent(*owner);
                           Settle();
                           auto* b = owner->findChild<QAbstractButton*>(id);
                           if (!b || !b->isEnabled())
                               return nullptr;
                           b->click();
                           Settle();
                           return find(className);
                       }};
    };

    std::vector<Opening> openings;
    // The window set's windows: by their command, else as their command
    // opens them (on the current measurement). The OpenGL windows draw on
    // a display with OpenGL only; their controls are checked in the table
    // of typed changes below where it can show them.
    for (const auto& owned : windows.Windows()) {
        CModelessWindow* w = owned.get();
        const std::string cls = w->metaObject()->className();
        if (cls == "CDlg3DGL" || cls == "CDlgStripeMapGL" || cls == "CDlgAcquis" || cls == "CDlgAcquisAuto")
            continue;
        if (const CommandId id = windows.OpenCommand(*w)) {
            openings.push_back(byCommand(id, cls));
        } else {
            openings.push_back({cls, [this, w, &windows]() -> QWidget* {
                                    view->SetCurrentData(data);
                                    if (!windows.OpenOnCurrent(*w))
                                        return nullptr;
                                    Settle();
                                    return w;
                                }});
        }
    }
    // The windows a command or a button opens outside the set.
    openings.push_back(byCommand(ID_WAVE_FFT, "CDlgFFT"));
    openings.push_back(byCommand(ID_AUTOCORRELATION, "CDlgAutocorrelation"));
    openings.push_back(byCommand(ID_SHOW_MERGE_WINDOW, "CDlgMerge"));
    openings.push_back(byCommand(ID_DEFAULT_VIEW_SETUP, "CDlgDefViewSetup"));
    openings.push_back(clickIn(windows.Find<CDlgActivationMap>(), "1530", "CDlgActivationGraph"));
    openings.push_back(clickIn(windows.Find<CDlgAPD>(), "1558", "CDlgAPD_Histogram", heart));
    openings.push_back(clickIn(windows.Find<CDlgAPD>(), "1536", "CDlgAPD_manual", heart));
    openings.push_back(clickIn(windows.Find<CDlgPhaseMap>(), "1718", "CDlgPhaseMapMap"));
    openings.push_back(clickIn(windows.Find<CDlgCorrelOfWave>(), "1028", "CDlgCorrelMap"));
    // The Control page's option and analog detail windows, by its buttons.
    openings.push_back({"CDlgControlOption", [this, &find]() -> QWidget* {
                            view->SetCurrentData(data);
                            control->ShowCurrentData();
                            if (!control->showOption->isEnabled())
                                return nullptr;
                            control->showOption->click();
                            Settle();
                            return find("CDlgControlOption");
                        }});
    openings.push_back({"CDlgAnaDetail", [this, &find]() -> QWidget* {
                            view->SetCurrentData(data);
                            control->ShowCurrentData();
                            if (!control->analogDetail->isChecked())
                                control->analogDetail->click();
                            if (!control->analogDetailSet->isEnabled())
                                return nullptr;
                            control->analogDetailSet->click();
                            Settle();
                            return find("CDlgAnaDetail");
                        }});
    // The acquisition window and the sequencer, from the Acquisition page.
    openings.push_back({"CDlgAcquis", [this]() -> QWidget* {
                            CAcquisView* page = AcquisitionPage();
                            QPushButton* open = page ? ButtonIn(*page, "Open Acquisition Window") : nullptr;
                            if (!open)
                                return nullptr;
                            open->click();
                            Settle();
                            return TheAcquisitionWindow();
                        }});
    openings.push_back({"CDlgAcquisAuto", [this]() -> QWidget* {
                            CAcquisView* page = AcquisitionPage();
                            QPushButton* open = page ? ButtonIn(*page, "AutoExec") : nullptr;
                            if (!open)
                                return nullptr;
                            open->click();
                            Settle();
                            return TheSequencerWindow();
                        }});

    int checked = 0;
    std::set<std::string> seen;
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.className);
        const std::vector<QPointer<QWidget>> before = Shown();
        // The window and the panels it opens with it.
        const auto openAll = [&] {
            std::map<std::string, QPointer<QWidget>> out;
            QWidget* w = o.open();
            if (!w)
                return out;
            out[o.className] = w;
            for (const QPointer<QWidget>& t : Shown())
                if (t != w && std::find(before.begin(), before.end(), t) == before.end())
                    out[t->metaObject()->className()] = t;
            return out;
        };
        std::map<std::string, QPointer<QWidget>> opened = openAll();
        if (opened.empty()) {
            ADD_FAILURE() << "not opened";
            continue;
        }
        std::map<std::string, Controls> first;
        for (auto& [name, w] : opened) {
            first[name] = Read(*w);
            ChangeEveryControl(*w);
        }
        if (opened[o.className])
            CloseAsTheUser(*opened[o.className]);
        for (auto& [name, w] : opened)
            if (w && w->isVisible())
                CloseAsTheUser(*w);
        messages.Clear();
        std::map<std::string, QPointer<QWidget>> again = openAll();
        EXPECT_TRUE(again.count(o.className)) << "not reopened";
        for (const auto& [name, controls] : first) {
            SCOPED_TRACE(name);
            if (!again.count(name) || !again[name]) {
                ADD_FAILURE() << "not reopened with its window";
                continue;
            }
            seen.insert(name);
            std::set<std::string> kept;
            if (const auto k = kKept.find(name); k != kKept.end())
                for (const auto& [place, why] : k->second) kept.insert(place);
            EXPECT_EQ(Differences(controls, Read(*again[name]), kept), "");
            ++checked;
        }
        for (auto& [name, w] : again)
            if (w && w->isVisible())
                CloseAsTheUser(*w);
        windows.DestroyAll();
        for (const QPointer<QWidget>& t : Shown())
            if (std::find(before.begin(), before.end(), t) == before.end())
                t->hide();
        Settle();
        messages.Clear();
    }
    // Every window of the table, and the panels that open with them.
    for (const Opening& o : openings) EXPECT_TRUE(seen.count(o.className)) << o.className << " not checked";
    for (const char* panel : {"CDlgActivationMapMap", "CDlgAPD2Map", "CDlgApdMap", "CDlgPeekTimeVectorCtrl"})
        EXPECT_TRUE(seen.count(panel)) << panel << " not checked";
    EXPECT_GE(checked, 55);
}

// The controls the user changes by hand in the windows where a second
// opening showed them, then what each shows at the next opening (opened by
// its command or its button, closed by its close box or its Close).
TEST_F(WindowOpeningsTest, WhatTheUserLeftInAWindowIsGoneAtItsNextOpening)
{
    const std::filesystem::path sqn = root.Root() / "remembered.sqn";
    {
        std::ofstream out(sqn, std::ios::binary);
        out << "wait=0\r\n";
    }
    platform::Profile& profile = app.GetProfile();
    const auto child = [](QWidget& w, const char* name) { return w.findChild<QWidget*>(name); };
    const auto type = [](QWidget* w, const QString& text) {
        auto* e = qobject_cast<QLineEdit*>(w);
        ASSERT_TRUE(e);
        e->setFocus();
        e->selectAll();
        e->insert(text);  // as typed: the window hears textEdited
        emit e->textEdited(e->text());
    };
    const auto byCommand = [this](CommandId id, const char* className) {
        return [this, id, className]() -> QWidget* {
            view->SetCurrentData(data);
            frame->OnCommand(id);
            Settle();
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->isVisible() && qstrcmp(t->metaObject()->className(), className) == 0)
                    return t;
            return nullptr;
        };
    };
    const auto sequencer = [this]() -> QWidget* {
        CAcquisView* page = AcquisitionPage();
        QPushButton* open = page ? ButtonIn(*page, "AutoExec") : nullptr;
        if (!open)
            return nullptr;
        open->click();
        Settle();
        return TheSequencerWindow();
    };
    // The sequencer's controls by their ids.
    const auto seq = [](QWidget& w, const char* id) -> QWidget* {
        auto& s = static_cast<CDlgAcquisAuto&>(w);
        const std::map<std::string, QWidget*> ids = {
            {"1216", s.textBox},    {"1212", s.fileBox},     {"1340", s.status},
            {"1214", s.startButton}, {"1435", s.noDisplayBox}, {"1665", s.monitorBox}};
        return ids.at(id);
    };
    const auto typeSequence = [&seq](QWidget& w, const QString& text) {
        auto* box = static_cast<QPlainTextEdit*>(seq(w, "1216"));
        box->setFocus();
        box->selectAll();
        box->insertPlainText(text);
    };
    const auto closeBox = [](QWidget& w) { w.close(); };
    const auto closeButton = [](QWidget& w) {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->window() == &w && b->isVisible() && b->text() == "Close") {
                b->click();
                return;
            }
        ADD_FAILURE() << "no Close button";
    };

    struct Case {
        const char* what;
        std::function<void()> before;              // settings the opening reads
        std::function<QWidget*()> open;             // the user's way to the window
        std::function<QWidget*(QWidget&, const char*)> control;
        std::function<void(QWidget&)> change;       // what the user does
        std::function<void(QWidget&)> close;
        std::vector<std::pair<const char*, std::string>> expected;  // at the next opening
        std::function<void(QWidget&)> after = {};                   // what the reopened window does
    };
    const std::string blankStatus;
    const std::vector<Case> cases = {
        {"sequencer, no remembered file",
         [&] { profile.WriteString("Tarqo", "SqnFileName", ""); }, sequencer, seq,
         [&](QWidget& w) {
             typeSequence(w, "wait=0\nacqs=run");
             static_cast<QCheckBox*>(seq(w, "1435"))->click();
             static_cast<QCheckBox*>(seq(w, "1665"))->click();
             EXPECT_FALSE(seq(w, "1214")->isEnabled());
         },
         closeBox,
         {{"1216", "text ''"}, {"1212", "edit '' read-only"}, {"1340", "label ''"},
          {"1214", "button 'Start'"}, {"1435", "button 'Save data without display on canvas.' clear"},
          {"1665", "button 'Monitoring in Folder' clear"}},
         // The box is clear, and so is the switch: a recording without its
         // save line passes the test.
         [&](QWidget& w) {
             typeSequence(w, "acqs=run");
             ButtonIn(w, "Test")->click();
             EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Sequence OK! "});
         }},
        {"sequencer, a remembered file",
         [&] {
             profile.WriteString("Tarqo", "SqnFileName", sqn.string());
             profile.WriteInt("Tarqo", "SqnNonDisp", 1);
         },
         sequencer, seq,
         [&](QWidget& w) {
             typeSequence(w, "wait=5");
             static_cast<QCheckBox*>(seq(w, "1665"))->click();
             static_cast<QLabel*>(seq(w, "1340"))->setText("AutoExec Start....");
         },
         closeBox,
         {{"1216", "text 'wait=0\n'"}, {"1212", "edit '" + sqn.string() + "' read-only"},
          {"1340", "label ''"}, {"1214", "button 'Start' greyed"},
          {"1435", "button 'Save data without display on canvas.' ticked"},
          {"1665", "button 'Monitoring in Folder' clear"}}},
        {"sequencer, a run ended by AutoExec End!",
         [&] { profile.WriteString("Tarqo", "SqnFileName", ""); }, sequencer, seq,
         [&](QWidget& w) {
             typeSequence(w, "wait=0");
             ButtonIn(w, "Test")->click();
             ASSERT_TRUE(seq(w, "1214")->isEnabled());
             static_cast<QPushButton*>(seq(w, "1214"))->click();
             ASSERT_TRUE(guitest::WaitFor(
                 [&] { return static_cast<QLabel*>(seq(w, "1340"))->text() == "AutoExec End!"; }));
         },
         closeBox,
         {{"1216", "text ''"}, {"1212", "edit '' read-only"}, {"1340", "label ''"},
          {"1214", "button 'Start'"}}},
        {"Wave Of ROI/Line: an unfinished polygon, a region copied",
         {}, byCommand(ID_SHOW_ROI_WAVE_WINDOW, "CDlgWaveOfROI"), child,
         [&](QWidget& w) {
             auto& roi = static_cast<CDlgWaveOfROI&>(w);
             auto* list = w.findChild<QTableWidget*>();
             ASSERT_TRUE(list);
             // Region 2 (a polygon), then two of its corners.
             guitest::ClickAt(list->viewport(), list->visualItemRect(list->item(1, 0)).center());
             for (QPoint p : {QPoint(3, 3), QPoint(20, 5)}) {
                 guitest::Mouse(&w, QEvent::MouseButtonPress, roi.ScreenOf(p));
                 guitest::Mouse(&w, QEvent::MouseButtonRelease, roi.ScreenOf(p));
             }
             EXPECT_FALSE(child(w, "1387")->isEnabled());
             static_cast<QPushButton*>(child(w, "1394"))->click();
             EXPECT_TRUE(child(w, "1395")->isEnabled());
         },
         closeButton, {{"1387", "button 'Show Waves'"}, {"1395", "button 'Paste' greyed"}}},
        {"Show APD multi: a fixed time typed",
         {}, byCommand(ID_SHOW_APD_MULTI, "CDlgAPD2"), child,
         [&](QWidget& w) {
             static_cast<QCheckBox*>(child(w, "1722"))->click();
             ASSERT_TRUE(child(w, "1721")->isEnabled());
             type(child(w, "1721"), "12");
         },
         closeButton, {{"1721", "edit '' greyed"}, {"1722", "button 'Fix time' clear"}}},
        {"Show TRise Map Control: a span typed",
         {}, byCommand(ID_SHOW_TRISE_MAP, "CDlgTRiseMap"), child,
         [&](QWidget& w) {
             static_cast<QCheckBox*>(child(w, "1722"))->click();
             ASSERT_TRUE(child(w, "1721")->isEnabled());
             type(child(w, "1721"), "7");
         },
         closeBox, {{"1721", "edit '' greyed"}, {"1722", "button 'Fix time' clear"}}},
        {"Activation Map Control: both stripes' ends typed",
         {}, byCommand(ID_SHOW_ACTIVATION_MAP, "CDlgActivationMap"), child,
         [&](QWidget& w) {
             static_cast<QCheckBox*>(child(w, "1530"))->click();
             static_cast<QCheckBox*>(child(w, "1545"))->click();
             for (const char* id : {"1438", "1439", "1005", "1006", "1440", "1441", "1007", "1008"}) {
                 ASSERT_TRUE(child(w, id)->isEnabled()) << id;
                 type(child(w, id), "9");
             }
         },
         closeButton,
         {{"1530", "button 'Stripe Information' clear"}, {"1545", "button 'stripe2' clear greyed"},
          {"1438", "edit '' greyed"}, {"1439", "edit '' greyed"}, {"1005", "edit '' greyed"},
          {"1006", "edit '' greyed"}, {"1440", "edit '' greyed"}, {"1441", "edit '' greyed"},
          {"1007", "edit '' greyed"}, {"1008", "edit '' greyed"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            c.before();
        QPointer<QWidget> w = c.open();
        ASSERT_TRUE(w) << "not opened";
        c.change(*w);
        c.close(*w);
        Settle();
        auto* m = qobject_cast<CModelessWindow*>(w.data());
        ASSERT_TRUE(guitest::WaitFor([&] { return !m || !m->IsOpen(); })) << "not closed";
        messages.Clear();
        w = c.open();
        ASSERT_TRUE(w) << "not reopened";
        for (const auto& [id, state] : c.expected) {
            QWidget* control = c.control(*w, id);
            ASSERT_TRUE(control) << id;
            EXPECT_EQ(StateOf(control), state) << id;
        }
        if (c.after)
            c.after(*w);
        view->Windows().DestroyAll();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != frame.get() && t->isVisible() && t->windowType() != Qt::ToolTip)
                if (auto* cm = qobject_cast<CModelessWindow*>(t))
                    cm->DestroyWindow();
        Settle();
    }
}

}  // namespace window_openings
