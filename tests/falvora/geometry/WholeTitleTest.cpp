// Whole titles under the window manager: each window whose own code sizes
// it (a dialog from its layout, a message box as it shows, a map window to
// its picture after "Re-Calc.") is, once framed, at least as wide as the
// window manager's title bar needs to draw its title whole; and a label
// whose text grows (the block of "Read condensed data") grows with it.
#include "WindowGeometryCheck.h"
#include "falvora/gui/CanvasMeasurement.h"
#include "falvora/gui/StartedAppTest.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/WindowManagerView.h"

#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/activation/gui/CDlgActivationMapMap.h"
#include "app/CommandTable.h"
#include "data/DataDialogs.h"
#include "data/gui/CDlgAVISetRange.h"
#include "data/gui/QtDataDialogs.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/MessageReport.h"
#include "platform/gui/QtMessagePresenter.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using WholeTitleTest = StartedAppTest;

// The shown window once the window manager has framed it: as wide as its
// title bar needs (or as wide as the screen allows).
void ExpectWholeTitle(QWidget& window, const std::string& what)
{
    SCOPED_TRACE(what + ": \"" + window.windowTitle().toStdString() + "\"");
    ASSERT_TRUE(wmview::Steady([&] { return wmview::Framed(window); })) << "never framed";
    // Its own code and the fitting that follows it have run.
    guitest::WaitFor([&] { return window.width() >= geometrycheck::TitleBarNeeds(window); });
    const QRect frame = wmview::FrameOf(window);
    const int widest = window.screen()->availableGeometry().width();
    EXPECT_TRUE(window.width() >= geometrycheck::TitleBarNeeds(window) || frame.width() >= widest)
        << "the title bar needs " << geometrycheck::TitleBarNeeds(window) << " pixels, the window is "
        << window.width() << " wide";
}

// Types `text` into the edit as the keyboard does, replacing what it held.
void TypeInto(QLineEdit& edit, const QString& text)
{
    edit.setFocus();
    edit.selectAll();
    for (const QChar ch : text)
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent k(t, Qt::Key_0 + (ch.unicode() - '0'), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit.window()->windowHandle(), &k);
        }
}

}  // namespace

TEST_F(WholeTitleTest, EveryWindowSizedByItsOwnCodeShowsItsWholeTitle)
{
    if (qEnvironmentVariable("QV_WINDOW_MANAGER") != "openbox")
        GTEST_SKIP() << "needs the window manager's title bars";
    CMainFrame frame;
    frame.show();
    CTarqoView& view = *frame.View();
    ASSERT_TRUE(apptest::AddMeasurement(view, "title", "heart", 16, 12, 30, [](int k, int p) {
        return std::int16_t(k >= 3 + p % 16 ? 900 : 100);
    }));
    QtDataDialogs dataDialogs;
    dataDialogs.SetFrameRangeDialog(&CDlgAVISetRange::Ask);
    SetDataDialogs(&dataDialogs);

    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"the frame range a long recording asks for",
         [&] {
             bool shown = false;
             guitest::WhenModal<QDialog>([&](QDialog& d) {
                 shown = true;
                 ExpectWholeTitle(d, "range");
             });
             FrameRangeRequest r;
             r.path = "/tmp/long.avi";
             r.frameCount = 70000;
             r.endFrame = 69999;
             r.samplingTime = 2;
             GetDataDialogs()->AskFrameRange(r);
             EXPECT_TRUE(shown);
         }},
        {"the condensed read of a recording beyond the memory",
         [&] {
             bool shown = false;
             guitest::WhenModal<QDialog>([&](QDialog& d) {
                 shown = true;
                 ExpectWholeTitle(d, "condensed");
             });
             CondensedReadRequest r;
             r.width = 256;
             r.height = 256;
             r.frameCount = 60000;
             r.path = "/tmp/huge.gsd";
             r.samplingTime = 2;
             GetDataDialogs()->AskCondensedRead(r);
             EXPECT_TRUE(shown);
         }},
        {"a message of the program",
         [&] {
             // The program's own message boxes, not the fixture's record.
             platform::QtMessagePresenter boxes("Falvora");
             msg::Presenter* before = msg::SetPresenter(&boxes);
             bool shown = false;
             guitest::WhenModal<QMessageBox>([&](QMessageBox& m) {
                 shown = true;
                 ExpectWholeTitle(m, "message");
             });
             msg::Report("Sequence OK! ");
             msg::SetPresenter(before);
             EXPECT_TRUE(shown);
         }},
        {"the activation map after Re-Calc.",
         [&] {
             ASSERT_TRUE(frame.OnCommand(ID_SHOW_ACTIVATION_MAP));
             auto* control = view.Windows().Find<CDlgActivationMap>();
             ASSERT_TRUE(control && control->IsOpen());
             CDlgActivationMapMap* map = control->MapWindow();
             ASSERT_TRUE(map && map->IsOpen());
             ExpectWholeTitle(*map, "map at opening");
             auto* recalc = static_cast<QAbstractButton*>(control->Control(1232));
             guitest::ClickAt(recalc, recalc->rect().center());
             ExpectWholeTitle(*map, "map after Re-Calc.");
             ExpectWholeTitle(*control, "its control window");
             view.Windows().DestroyAll();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
    SetDataDialogs(nullptr);
}

// "Read condensed data": the block's text grows with the step typed
// ("interval= 2.00ms" becomes "interval= 2000.00ms"); the label grows with it
// and shows it whole.
TEST_F(WholeTitleTest, TheCondensedBlockLabelGrowsWithItsText)
{
    QtDataDialogs dataDialogs;
    const struct {
        const char* step;
    } cases[] = {{"1"}, {"10"}, {"1000"}, {"100000"}};
    bool ran = false;
    guitest::WhenModal<QDialog>([&](QDialog& d) {
        ran = true;
        auto* step = d.findChild<QLineEdit*>("1241");
        auto* block = d.findChild<QLabel*>("1016");
        ASSERT_TRUE(step && block);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("step ") + c.step);
            TypeInto(*step, c.step);
            ASSERT_EQ(step->text(), c.step);
            ASSERT_TRUE(guitest::WaitFor([&] {
                return block->width() >= block->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), 0,
                                                                          block->text()).width();
            })) << block->text().toStdString() << ": " << block->width() << " wide";
            EXPECT_TRUE(d.rect().contains(QRect(block->mapTo(&d, QPoint(0, 0)), block->size())))
                << block->width() << " at " << block->mapTo(&d, QPoint(0, 0)).x() << " in " << d.width();
        }
    });
    CondensedReadRequest r;
    r.width = 256;
    r.height = 256;
    r.frameCount = 60000;
    r.path = "/tmp/huge.gsd";
    r.samplingTime = 2;
    dataDialogs.AskCondensedRead(r);
    EXPECT_TRUE(ran);
}
