#include "platform/gui/QtMessagePresenter.h"
#include "platform/gui/SuiteFont.h"
#include "support/GuiWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Presses the given button of the next message box that opens.
void PressWhenShown(QMessageBox::StandardButton button, QString* seenText)
{
    QTimer::singleShot(50, [=] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                *seenText = box->text();
                box->button(button)->click();
                return;
            }
        PressWhenShown(button, seenText);
    });
}
}  // namespace

TEST(QtMessagePresenter, ShowsTheTextAndReturnsTheButton)
{
    platform::QtMessagePresenter p("Falvora");
    QString seen;
    PressWhenShown(QMessageBox::No, &seen);
    EXPECT_EQ(p.Present("Error[APP 0101]: Sockets Init failed", msg::Buttons::YesNo), msg::Answer::No);
    EXPECT_EQ(seen, "Error[APP 0101]: Sockets Init failed");
}

TEST(QtMessagePresenter, OtherThreadsWaitForTheGuiThread)
{
    platform::QtMessagePresenter p("Falvora");
    QString seen;
    PressWhenShown(QMessageBox::Ok, &seen);
    msg::Answer answer = msg::Answer::Cancel;
    std::atomic<bool> done = false;
    std::thread t([&] {
        answer = p.Present("from a thread", msg::Buttons::OkCancel);
        done = true;
    });
    guitest::WaitFor([&] { return done.load(); });
    t.join();
    EXPECT_EQ(answer, msg::Answer::Ok);
    EXPECT_EQ(seen, "from a thread");
}

TEST(SuiteFont, UsesTheSuiteFamily)
{
    platform::InstallSuiteFont();
    const QFont f = platform::SuiteFont(14, true);
    EXPECT_EQ(f.family(), "DejaVu Sans");
    EXPECT_EQ(f.pixelSize(), 14);
    EXPECT_TRUE(f.bold());
}
