// A paste into a multi-line edit on X, in Falvora's "Text Insert" dialog
// (Edit > Text Insert Mode, a click on the canvas), under the programs' own
// application object, on a screen of its own where nobody else owns the
// clipboard (run-on-screen.sh):
//  * while neither the clipboard nor the X selection has an owner (after a
//    log-in, or once the program that copied has ended), every paste gesture
//    does nothing: the dialog stays open with its text and OK puts that text
//    on the canvas. Qt 6.4 otherwise ends the program inside the edit.
//  * while another program holds a text, every gesture pastes it.
#include "falvora/gui/StartedAppTest.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"

#include "app/CommandTable.h"
#include "canvas/CRmText.h"
#include "falvora/gui/CMainFrame.h"
#include "view/gui/CDlgText.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace empty_paste_test {

// Generous: the suite also runs on a machine whose every core is busy.
constexpr int kLongWait = 120000;

bool Holds(QClipboard::Mode mode)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    return data && !data->formats().isEmpty();
}

bool HoldsNothing()
{
    return !Holds(QClipboard::Clipboard) && !Holds(QClipboard::Selection);
}

// Another program that copied a text: it owns the clipboard and the X
// selection until it ends.
class ClipboardOwner {
public:
    bool Start(const QString& text)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {"--own-clipboard", text});
        return m_process.waitForStarted(kLongWait) &&
               guitest::WaitFor([&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; },
                                kLongWait) &&
               m_process.readLine().trimmed() == "owning" &&
               guitest::WaitFor([&] { return QGuiApplication::clipboard()->text(QClipboard::Clipboard) == text &&
                                             QGuiApplication::clipboard()->text(QClipboard::Selection) == text; },
                                kLongWait);
    }
    // The program ends: the X server leaves the clipboard without an owner.
    bool End()
    {
        m_process.kill();
        m_process.waitForFinished(kLongWait);
        return guitest::WaitFor(HoldsNothing, kLongWait);
    }
    ~ClipboardOwner()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kLongWait);
        }
    }

private:
    QProcess m_process;
};

// A button of the mouse pressed and released at p in w, as the window
// system delivers it: to w's top-level window (a right press opens a context
// menu there).
void ButtonAt(QWidget* w, QPoint p, Qt::MouseButton button)
{
    QWidget* top = w->window();
    const QPointF inTop = w->mapTo(top, QPointF(p));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, inTop, inTop, top->mapToGlobal(inTop), button,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(top->windowHandle(), &e);
    }
}

enum class Gesture { CtrlV, ShiftInsert, CtrlShiftInsert, MiddleClick, ContextMenuPaste };

struct GestureCase {
    Gesture gesture;
    const char* what;
};

const std::vector<GestureCase> kGestures = {
    {Gesture::CtrlV, "Ctrl+V"},
    {Gesture::ShiftInsert, "Shift+Insert"},
    {Gesture::CtrlShiftInsert, "Ctrl+Shift+Insert (the X selection)"},
    {Gesture::MiddleClick, "a middle click (the X selection)"},
    {Gesture::ContextMenuPaste, "the context menu's Paste"},
};

// Pastes into the edit by the gesture. The context menu's Paste is chosen
// once `menuOpen` has run with the menu on the screen; false when the menu
// or its Paste item did not come.
bool Paste(QPlainTextEdit& edit, Gesture g, const std::function<void()>& menuOpen)
{
    edit.setFocus();
    edit.moveCursor(QTextCursor::End);
    // Past the end of the first line: a middle click pastes at the end.
    const QPoint endOfLine(edit.viewport()->width() - 4, edit.fontMetrics().height() / 2 + 4);
    switch (g) {
    case Gesture::CtrlV: guitest::KeyTo(&edit, Qt::Key_V, Qt::ControlModifier); return true;
    case Gesture::ShiftInsert: guitest::KeyTo(&edit, Qt::Key_Insert, Qt::ShiftModifier); return true;
    case Gesture::CtrlShiftInsert:
        guitest::KeyTo(&edit, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        return true;
    case Gesture::MiddleClick: ButtonAt(edit.viewport(), endOfLine, Qt::MiddleButton); return true;
    case Gesture::ContextMenuPaste: {
        ButtonAt(edit.viewport(), endOfLine, Qt::RightButton);
        QPointer<QMenu> menu;
        if (!guitest::WaitFor([&] { return bool(menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
                              kLongWait))
            return false;
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith("&Paste"))
                paste = a;
        if (!paste || !paste->isEnabled()) {
            menu->close();
            return false;
        }
        if (menuOpen)
            menuOpen();
        // The user moves to the item and clicks it.
        ButtonAt(menu, menu->actionGeometry(paste).center(), Qt::LeftButton);
        const bool closed = guitest::WaitFor([&] { return !menu || !menu->isVisible(); }, kLongWait);
        if (menu)
            menu->close();
        return closed;
    }
    }
    return false;
}

class EmptyPasteTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X screen of its own (run-on-screen.sh)";
        m_frame = std::make_unique<CMainFrame>();
        m_frame->show();
        ASSERT_TRUE(guitest::WaitFor([&] { return m_frame->windowHandle()->isExposed(); }, kLongWait));
        // Edit > Text Insert Mode, from the menu bar.
        QAction* mode = nullptr;
        std::function<void(QMenu*)> find = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu())
                    find(a->menu());
                else if (a->text().remove('&').startsWith("Text Insert Mode"))
                    mode = a;
            }
        };
        for (QAction* a : m_frame->menuBar()->actions())
            if (a->menu() && a->text().remove('&') == "Edit")
                find(a->menu());
        ASSERT_TRUE(mode) << "no Edit > Text Insert Mode";
        mode->trigger();
        ASSERT_TRUE(View().QueryCommand(ID_TEXT_INSERT_MODE).checked);
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->View()->Windows().DestroyAll();
        m_frame.reset();
        StartedAppTest::TearDown();
    }

    CTarqoView& View() { return *m_frame->View(); }

    // A click on the canvas opens "Text Insert"; its edit starts with
    // "kept ", `act` runs on it and OK closes it. The text the canvas then
    // shows, or nothing when no text was added.
    std::optional<std::string> InsertText(const std::function<void(QPlainTextEdit&)>& act)
    {
        const std::size_t before = View().GetTextList().size();
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CDlgText*>(QApplication::activeModalWidget());
            if (!dlg || shown)
                return;
            shown = true;
            poll.stop();
            QPointer<CDlgText> guard(dlg);
            dlg->TextEdit()->setPlainText("kept ");
            act(*dlg->TextEdit());
            if (!guard)
                return;
            EXPECT_TRUE(dlg->isVisible()) << "the paste closed the dialog";
            QPushButton* ok = dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            ok->click();
        });
        poll.start(20);
        const QWidget& canvas = *View().viewport();
        guitest::ClickAt(View().viewport(), QPoint(canvas.width() / 3 + 10 * int(before), canvas.height() / 3));
        poll.stop();
        if (!shown) {
            ADD_FAILURE() << "no \"Text Insert\" dialog";
            return std::nullopt;
        }
        if (View().GetTextList().size() != before + 1)
            return std::nullopt;
        return View().GetTextList().back()->GetText();
    }

    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(EmptyPasteTest, EveryPasteOfAClipboardWithoutOwnerDoesNothing)
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    ASSERT_TRUE(guitest::WaitFor(HoldsNothing, kLongWait));
    for (const GestureCase& c : kGestures) {
        SCOPED_TRACE(c.what);
        // The context menu offers Paste while the program that copied still
        // runs; it ends before the user chooses the item.
        ClipboardOwner copied;
        if (c.gesture == Gesture::ContextMenuPaste) {
            ASSERT_TRUE(copied.Start("gone"));
        }
        bool pasted = false;
        const std::optional<std::string> text = InsertText([&](QPlainTextEdit& edit) {
            pasted = Paste(edit, c.gesture, [&] { EXPECT_TRUE(copied.End()); });
            EXPECT_EQ(edit.toPlainText().toStdString(), "kept ");
        });
        EXPECT_TRUE(pasted);
        EXPECT_EQ(text, std::optional<std::string>("kept "));
        ASSERT_TRUE(HoldsNothing());
    }
}

TEST_F(EmptyPasteTest, EveryPasteOfAnotherProgramsTextPastesIt)
{
    ClipboardOwner copied;
    ASSERT_TRUE(copied.Start("pasted line"));
    for (const GestureCase& c : kGestures) {
        SCOPED_TRACE(c.what);
        bool pasted = false;
        const std::optional<std::string> text = InsertText([&](QPlainTextEdit& edit) {
            pasted = Paste(edit, c.gesture, {});
            EXPECT_EQ(edit.toPlainText().toStdString(), "kept pasted line");
        });
        EXPECT_TRUE(pasted);
        EXPECT_EQ(text, std::optional<std::string>("kept pasted line"));
    }
}

}  // namespace empty_paste_test
