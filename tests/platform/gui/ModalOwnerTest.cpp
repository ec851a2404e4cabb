// The window a message box or file dialog belongs to: the window the user
// works in while it is on the screen, else the nearest owner on the screen,
// never a minimised or hidden window (the box would stay invisible while
// the program waits for it); and that window is in front again afterwards.
#include "platform/gui/ModalOwner.h"
#include "platform/gui/QtMessagePresenter.h"
#include "platform/FileDialogs.h"
#include "platform/gui/QtFileDialogs.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace modal_owner_test {

// A main window and two side windows, as Falvora's main window, the
// acquisition window and its dual calculation window stand: the side
// window owned by the main window, the dual window by the side window.
struct Windows {
    Windows()
    {
        main.setWindowTitle("main");
        main.resize(400, 300);
        side = new QDialog(&main);
        side->setWindowTitle("side");
        dual = new QDialog(side);
        dual->setWindowTitle("dual");
        other = new QMainWindow;
        other->setWindowTitle("other main");
        menu = new QMenu(side);
    }
    ~Windows() { delete other; }
    void ShowAll()
    {
        main.show();
        side->show();
        dual->show();
        guitest::WaitFor([&] { return main.windowHandle() && main.windowHandle()->isExposed(); }, 2000);
    }
    QMainWindow main;
    QDialog* side;
    QDialog* dual;
    QMainWindow* other;
    QMenu* menu;
};

TEST(ModalOwner, TheWorkingWindowOrItsNearestOwnerOnTheScreen)
{
    struct Case {
        const char* what;
        std::function<void(Windows&)> arrange;
        std::function<QWidget*(Windows&)> active;
        std::function<QWidget*(Windows&)> fallback;
        std::function<QWidget*(Windows&)> expected;
    };
    const auto none = [](Windows&) -> QWidget* { return nullptr; };
    const auto nothing = [](Windows&) {};
    const Case cases[] = {
        {"the active side window", nothing, [](Windows& w) { return w.side; }, none,
         [](Windows& w) { return w.side; }},
        {"a control of the active window: its window", nothing,
         [](Windows& w) { return static_cast<QWidget*>(w.dual); }, none, [](Windows& w) { return w.dual; }},
        {"the side window minimised: the main window", [](Windows& w) { w.side->showMinimized(); },
         [](Windows& w) { return w.side; }, none, [](Windows& w) { return &w.main; }},
        {"the side window hidden: the main window", [](Windows& w) { w.side->hide(); },
         [](Windows& w) { return w.side; }, none, [](Windows& w) { return &w.main; }},
        {"the dual window above a minimised side window: the main window",
         [](Windows& w) { w.side->showMinimized(); }, [](Windows& w) { return w.dual; }, none,
         [](Windows& w) { return &w.main; }},
        {"a menu: the window it belongs to", nothing, [](Windows& w) { return w.menu; }, none,
         [](Windows& w) { return w.side; }},
        {"no active window: the fallback", nothing, none, [](Windows& w) { return w.side; },
         [](Windows& w) { return w.side; }},
        {"no active window, the fallback minimised: the main window",
         [](Windows& w) { w.side->showMinimized(); }, none, [](Windows& w) { return w.side; },
         [](Windows& w) { return &w.main; }},
        {"everything minimised but another main window: that one",
         [](Windows& w) {
             w.main.showMinimized();
             w.other->show();
         },
         [](Windows& w) { return w.side; }, [](Windows& w) { return &w.main; },
         [](Windows& w) { return w.other; }},
        {"nothing on the screen: no owner",
         [](Windows& w) {
             w.side->hide();
             w.main.showMinimized();
         },
         [](Windows& w) { return w.side; }, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Windows w;
        w.ShowAll();
        c.arrange(w);
        QWidget* owner = dialogs::ModalOwner(c.active(w), c.fallback(w));
        QWidget* expected = c.expected(w);
        EXPECT_EQ(owner, expected) << (owner ? owner->windowTitle().toStdString() : "none") << " instead of "
                                   << (expected ? expected->windowTitle().toStdString() : "none");
    }
}

// Both Qt seams, the message box and the file dialog, as the programs
// install them: a box asked for while the active window is minimised
// stands over its owner, and the window that asked is active again after
// the box.
TEST(ModalOwner, MessageBoxesAndFileDialogsStandOverAWindowOnTheScreen)
{
    platform::QtMessagePresenter presenter("Falvora");
    msg::Presenter* previous = msg::SetPresenter(&presenter);
    struct Case {
        const char* what;
        std::function<void()> ask;
        bool fileDialog;
    };
    const Case cases[] = {
        {"message box", [] { msg::Report("Error[AQS 0100]: Data Transfer Error!"); }, false},
        {"save dialog", [] { filedialog::AskSaveFileName("bmp", "MonitorImage", "bmp Files(*.bmp)|*.bmp||"); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Windows w;
        filedialog::InstallQtFileDialogs(&w.main);
        w.ShowAll();
        // The side window works; then it is minimised.
        w.side->activateWindow();
        ASSERT_TRUE(guitest::WaitFor([&] { return QApplication::activeWindow() == w.side; }, 2000));
        QPointer<QWidget> parent;
        bool shown = false;
        const auto look = [&](QDialog& box) {
            parent = box.parentWidget();
            shown = box.isVisible();
        };
        // Looks at the box when it shows, then closes it.
        const auto lookAtTheBox = [&] {
            parent = nullptr;
            shown = false;
            if (c.fileDialog)
                guitest::WhenModal<QFileDialog>(look);
            else
                guitest::WhenModal<QMessageBox>(look);
        };
        // Asked for while the side window works: over the side window, and
        // the side window active again after it.
        lookAtTheBox();
        c.ask();
        EXPECT_TRUE(shown);
        EXPECT_EQ(parent.data(), w.side);
        EXPECT_TRUE(guitest::WaitFor([&] { return QApplication::activeWindow() == w.side; }, 2000))
            << "active after the box: "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
        // Minimised while it is still the active window: over the main window.
        w.side->showMinimized();
        lookAtTheBox();
        c.ask();
        EXPECT_TRUE(shown);
        EXPECT_EQ(parent.data(), &w.main) << (parent ? parent->windowTitle().toStdString() : "none");
        EXPECT_TRUE(w.side->isMinimized());
        filedialog::UninstallQtFileDialogs();
    }
    msg::SetPresenter(previous);
}

// Once a box has ended, the window that asked for it is asked to the front
// again a moment later if the window manager activated another one. A
// window the program itself brings forward meanwhile (raised, or a window
// just opened) stays the active one, and the next box stands over it.
TEST(ModalOwner, AWindowBroughtForwardRightAfterABoxStaysInFront)
{
    platform::QtMessagePresenter presenter("Falvora");
    msg::Presenter* previous = msg::SetPresenter(&presenter);
    struct Case {
        const char* what;
        std::function<QWidget*(Windows&)> bringForward;
    };
    const Case cases[] = {
        {"another window raised and activated",
         [](Windows& w) {
             w.dual->raise();
             w.dual->activateWindow();
             return static_cast<QWidget*>(w.dual);
         }},
        {"a window opened",
         [](Windows& w) {
             w.other->show();
             w.other->activateWindow();
             return static_cast<QWidget*>(w.other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Windows w;
        w.ShowAll();
        w.side->activateWindow();
        ASSERT_TRUE(guitest::WaitFor([&] { return QApplication::activeWindow() == w.side; }, 2000));
        guitest::WhenModal<QMessageBox>([](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); });
        msg::Report("Error[AQS 0100]: Data Transfer Error!");
        QWidget* forward = c.bringForward(w);
        ASSERT_TRUE(guitest::WaitFor([&] { return QApplication::activeWindow() == forward; }, 2000));
        // Longer than the window that asked waits before it asks again.
        guitest::Spin(500);
        EXPECT_EQ(QApplication::activeWindow(), forward)
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
        QPointer<QWidget> parent;
        guitest::WhenModal<QMessageBox>([&](QMessageBox& b) {
            parent = b.parentWidget();
            b.button(QMessageBox::Ok)->click();
        });
        msg::Report("Error[AQS 0100]: Data Transfer Error!");
        EXPECT_EQ(parent.data(), forward) << (parent ? parent->windowTitle().toStdString() : "none");
    }
    msg::SetPresenter(previous);
}

// StandAbove: the window manager's relation, given once, never in a circle.
TEST(ModalOwner, AWindowStandsAboveTheWindowOfItsOwner)
{
    struct Case {
        const char* what;
        QWidget* (*window)(Windows&);
        QWidget* (*owner)(Windows&);
        QWidget* (*expected)(Windows&);  // the window it then stands above
    };
    const Case cases[] = {
        {"a window of its own above the side window, by a control of it",
         [](Windows& w) -> QWidget* { return w.other; }, [](Windows& w) -> QWidget* { return new QWidget(w.side); },
         [](Windows& w) -> QWidget* { return w.side; }},
        {"the dual window above the main window instead of the side window",
         [](Windows& w) -> QWidget* { return w.dual; }, [](Windows& w) -> QWidget* { return &w.main; },
         [](Windows& w) -> QWidget* { return &w.main; }},
        {"the main window above the dual window, which stands above it: refused",
         [](Windows& w) -> QWidget* { return &w.main; }, [](Windows& w) -> QWidget* { return w.dual; },
         [](Windows&) -> QWidget* { return nullptr; }},
        {"a window above itself: nothing", [](Windows& w) -> QWidget* { return w.side; },
         [](Windows& w) -> QWidget* { return w.side; }, [](Windows& w) -> QWidget* { return &w.main; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Windows w;
        QWidget& window = *c.window(w);
        dialogs::StandAbove(window, *c.owner(w));
        window.winId();
        QWidget* expected = c.expected(w);
        EXPECT_EQ(window.windowHandle()->transientParent(), expected ? expected->windowHandle() : nullptr);
    }
}

}  // namespace modal_owner_test
