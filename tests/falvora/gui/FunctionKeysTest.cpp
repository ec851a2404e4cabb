// The main window's key table wherever the keyboard focus is in the side
// panels: each function key (and Delete, and the arrows on the Control page)
// pressed with the focus on a control of the Control page, of the
// Calculation page or on the memory list does what it does with the focus on
// the canvas. The control takes the focus as the user gives it (a click),
// and the key goes to it as the keyboard's does (shortcuts first, then the
// control and its parents).
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "canvas/CRmWave.h"
#include "falvora/gui/CMainFrame.h"
#include "processing/gui/CCalcView.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CModelessWindow.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class FunctionKeysTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        m_frame = std::make_unique<CMainFrame>();
        m_frame->resize(1200, 900);
        m_frame->show();
        m_frame->activateWindow();
        guitest::WaitFor([&] { return QApplication::activeWindow() == m_frame.get(); }, 3000);
        // A modal dialog a key opens is noted and cancelled.
        QObject::connect(&m_modal, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                m_outcome.push_back("dialog " + std::string(d->metaObject()->className()));
                d->reject();
            }
        });
        m_modal.start(10);
    }
    void TearDown() override
    {
        m_modal.stop();
        if (m_frame)
            m_frame->View()->Windows().DestroyAll();
        m_frame.reset();
        StartedAppTest::TearDown();
    }

    CTarqoView& View() { return *m_frame->View(); }
    CInfoSheet& Sheet() { return *static_cast<CInfoSheet*>(m_frame->InfoView()); }

    // The same start for every key: one measurement on the canvas, current,
    // with a current wave at pixel (8, 6); no side window open.
    void Prepare()
    {
        View().Windows().DestroyAll();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_frame.get() && w->isVisible() && w->isWindow() && !w->isModal() &&
                w->windowType() != Qt::ToolTip && w->objectName() != "CanvasMap") {
                // A window outside the window set (the merge window) closes as its owner closes it.
                if (auto* m = qobject_cast<CModelessWindow*>(w))
                    m->DestroyWindow();
                else
                    w->hide();
            }
        if (!View().GetCurrentData()) {
            if (View().GetDataList().empty())
                apptest::AddMeasurement(View(), "keys", "table", 16, 12, 30,
                                        [](int k, int p) { return std::int16_t(100 + (k % 10) * 20 + p % 7); });
            else
                View().SetCurrentData(View().GetDataList().front().get());
        }
        CRmData* d = View().GetCurrentData();
        ASSERT_TRUE(d);
        if (d->m_waves.empty())
            d->AddPointWave(QPoint(8, 6));
        CRmWave* wave = d->m_waves.front().get();
        wave->SetPoint(QPoint(8, 6));
        View().SetCurrentWave(wave);
        // The main window is the active one again (a window a key opened
        // may have taken that).
        m_frame->activateWindow();
        guitest::WaitFor([&] { return QApplication::activeWindow() == m_frame.get(); }, 2000);
        messages.Clear();
        m_outcome.clear();
    }

    // What a key did: the windows that came up, the dialogs and messages it
    // showed, where the current wave's point went.
    std::vector<std::string> Outcome()
    {
        guitest::Spin(30);
        std::vector<std::string> out = m_outcome;
        std::vector<std::string> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_frame.get() && w->isVisible() && w->isWindow() && w->windowType() != Qt::ToolTip &&
                w->objectName() != "CanvasMap")
                windows.push_back("window " + w->windowTitle().toStdString());
        std::sort(windows.begin(), windows.end());
        out.insert(out.end(), windows.begin(), windows.end());
        for (const std::string& m : messages.Messages()) out.push_back("message " + m);
        CRmData* d = View().GetCurrentData();
        CRmWave* wave = View().GetCurrentWave();
        out.push_back(d ? "data " + d->m_info.mappingName.substr(0, 4) : "no data");
        out.push_back(wave ? "wave at " + std::to_string(wave->GetPoint().x()) + "," +
                                 std::to_string(wave->GetPoint().y())
                           : "no wave");
        return out;
    }

    // The user clicks `control` (it takes the keyboard focus) and presses `key`.
    // (The canvas takes the focus for its viewport; a button, which a click
    // would press, takes it by Tab; a combo box's list goes again.)
    std::vector<std::string> Press(QWidget& control, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Prepare();
        if (qobject_cast<QPushButton*>(&control)) {
            control.setFocus(Qt::TabFocusReason);
        } else {
            QWidget& clicked = &control == &View() ? *View().viewport() : control;
            const QPoint at = clicked.rect().center();
            guitest::Mouse(&clicked, QEvent::MouseButtonPress, at);
            guitest::Mouse(&clicked, QEvent::MouseButtonRelease, at);
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            // The click's focus, as the window system's click gives it.
            if (!control.hasFocus())
                control.setFocus(Qt::MouseFocusReason);
        }
        EXPECT_EQ(QApplication::focusWidget(), &control)
            << control.metaObject()->className() << "; the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
            << (control.isVisible() ? "" : "; the control is hidden")
            << (control.isEnabled() ? "" : "; the control is disabled");
        // A click may change what is current: the key starts from the same state.
        Prepare();
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return {"no focus"};
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(focus, &release);
        return Outcome();
    }

    std::unique_ptr<CMainFrame> m_frame;
    QTimer m_modal;
    std::vector<std::string> m_outcome;
};

std::string KeyName(int key)
{
    switch (key) {
    case Qt::Key_Delete: return "Delete";
    case Qt::Key_Left: return "Left";
    case Qt::Key_Right: return "Right";
    case Qt::Key_Up: return "Up";
    case Qt::Key_Down: return "Down";
    default: return "F" + std::to_string(key - Qt::Key_F1 + 1);
    }
}

TEST_F(FunctionKeysTest, EveryKeyOfTheTableDoesFromTheSidePanelsWhatItDoesFromTheCanvas)
{
    Prepare();
    CControlView& control = Sheet().Control();
    auto* calc = m_frame->findChild<CCalcView*>();
    auto* memList = m_frame->findChild<CMemListView*>();
    ASSERT_TRUE(calc && memList);
    Sheet().ShowPage(CInfoSheet::CalculationPage);
    QComboBox* calcCombo = nullptr;
    for (QComboBox* c : calc->findChildren<QComboBox*>())
        if (!calcCombo && c->isEnabled() && c->isVisible())
            calcCombo = c;
    QPushButton* calcButton = nullptr;
    for (QPushButton* b : calc->findChildren<QPushButton*>())
        if (!calcButton && b->isEnabled() && b->isVisible())
            calcButton = b;
    ASSERT_TRUE(calcCombo && calcButton);

    const int functionKeys[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5,  Qt::Key_F6,
                                Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F11, Qt::Key_F12};
    const int arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    struct Target {
        const char* what;
        int page;  // the side-panel page shown, -1: the memory list
        QWidget* control;
        bool arrows;  // the Control page moves the wave's point; a list moves its row
        bool deletes;  // Delete is the view's; an edit deletes its own text
    };
    const Target targets[] = {
        {"Control page: speed slider", CInfoSheet::ControlPage, control.speedSlider, true, true},
        {"Control page: gain bar", CInfoSheet::ControlPage, control.vbars[0], true, true},
        {"Control page: zoom combo box", CInfoSheet::ControlPage, control.zoomCombo, true, true},
        {"Control page: step combo box", CInfoSheet::ControlPage, control.stepCombo, true, true},
        {"Control page: rewind button", CInfoSheet::ControlPage, control.rewindButton, true, true},
        {"Control page: frame edit", CInfoSheet::ControlPage, control.cursorEdit, true, false},
        {"Calculation page: combo box", CInfoSheet::CalculationPage, calcCombo, false, true},
        {"Calculation page: button", CInfoSheet::CalculationPage, calcButton, false, true},
        {"memory list", -1, memList->list, false, true},
    };

    // What each key does from the canvas.
    std::vector<std::pair<int, std::vector<std::string>>> expected;
    std::vector<int> keys(std::begin(functionKeys), std::end(functionKeys));
    keys.push_back(Qt::Key_Delete);
    keys.insert(keys.end(), std::begin(arrows), std::end(arrows));
    for (const int key : keys)
        expected.emplace_back(key, Press(View(), key));
    // The keys do something there: a window, a dialog or a message each, or
    // the wave's point moves (F11 wants analog channels, which the
    // measurement has none of).
    Prepare();
    const std::vector<std::string> idle = Outcome();
    for (const auto& [key, outcome] : expected) {
        if (key != Qt::Key_F11) {
            EXPECT_NE(outcome, idle) << KeyName(key);
        }
    }

    for (const Target& t : targets) {
        SCOPED_TRACE(t.what);
        ASSERT_TRUE(t.control);
        if (t.page >= 0)
            Sheet().ShowPage(t.page);
        for (const auto& [key, canvasOutcome] : expected) {
            const bool arrow = std::find(std::begin(arrows), std::end(arrows), key) != std::end(arrows);
            if ((arrow && !t.arrows) || (key == Qt::Key_Delete && !t.deletes))
                continue;
            EXPECT_EQ(Press(*t.control, key), canvasOutcome) << KeyName(key);
        }
    }
}

// The key table names key codes only: Shift or Ctrl held changes nothing,
// with the focus on the canvas, on a control of the Control page, on the
// page itself or on the memory list; with Alt held the key is the menus' and
// the window manager's, and the table does nothing anywhere.
TEST_F(FunctionKeysTest, AKeyWithShiftOrCtrlHeldDoesWhatItDoesAloneAndWithAltNothing)
{
    Prepare();
    CControlView& control = Sheet().Control();
    auto* memList = m_frame->findChild<CMemListView*>();
    ASSERT_TRUE(memList);
    Sheet().ShowPage(CInfoSheet::ControlPage);
    const std::vector<std::string> idle = [&] {
        Prepare();
        return Outcome();
    }();
    struct Target {
        const char* what;
        QWidget* control;
        bool arrows;       // a list moves its own row
        bool controlPage;  // shown on the Control page
    };
    const Target targets[] = {{"canvas", &View(), true, false},
                              {"Control page: speed slider", control.speedSlider, true, true},
                              {"Control page: gain bar", control.vbars[0], true, true},
                              {"memory list", memList->list, false, false}};
    const int keys[] = {Qt::Key_F2, Qt::Key_F5, Qt::Key_F8, Qt::Key_F12, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Down};
    for (const int key : keys) {
        const std::vector<std::string> alone = Press(View(), key);
        ASSERT_NE(alone, idle) << KeyName(key);
        for (const Target& t : targets) {
            const bool arrow = key == Qt::Key_Left || key == Qt::Key_Down;
            if (arrow && !t.arrows)
                continue;
            SCOPED_TRACE(std::string(t.what) + ", " + KeyName(key));
            // The user turns to the Control page (it shows the current
            // measurement afresh, its controls enabled).
            if (t.controlPage) {
                Sheet().ShowPage(CInfoSheet::CalculationPage);
                Sheet().ShowPage(CInfoSheet::ControlPage);
            }
            EXPECT_EQ(Press(*t.control, key, Qt::ShiftModifier), alone) << "Shift";
            EXPECT_EQ(Press(*t.control, key, Qt::ControlModifier), alone) << "Ctrl";
            EXPECT_EQ(Press(*t.control, key, Qt::ShiftModifier | Qt::ControlModifier), alone) << "Shift+Ctrl";
            EXPECT_EQ(Press(*t.control, key, Qt::AltModifier), idle) << "Alt";
        }
    }
}

// A click on a control that takes no focus (the frame bar) gives the focus
// to what holds it: the page, whose keys are the table's as well.
TEST_F(FunctionKeysTest, AClickOnTheFrameBarLeavesTheKeysToTheControlPage)
{
    Prepare();
    CControlView& control = Sheet().Control();
    Sheet().ShowPage(CInfoSheet::ControlPage);
    QScrollBar* bar = control.cursorBar;
    ASSERT_TRUE(bar && bar->isVisible());
    for (const int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F8, Qt::Key_F12}) {
        const std::vector<std::string> canvasOutcome = Press(View(), key);
        Prepare();
        View().setFocus(Qt::MouseFocusReason);
        guitest::ClickAt(bar, QPoint(bar->width() - 4, bar->height() / 2));
        Prepare();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        EXPECT_EQ(Outcome(), canvasOutcome) << KeyName(key) << " with the focus on "
                                            << focus->metaObject()->className();
    }
}

}  // namespace
