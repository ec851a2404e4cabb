/*
 * Checks the Qt message box presenter and the suite font. A box holds its caller until it is
 * answered, so each presenter test first arms a helper timer that answers from inside the event
 * loop, then asks for the box. One helper clicks a chosen button and records the text; the other
 * sends Return, so the box's own default decides. The timers run on the GUI thread, which must
 * therefore keep handling events while a box is awaited.
 */
#include "platform/gui/QtMessagePresenter.h"
#include "platform/gui/SuiteFont.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {
// Presses the given button of the next message box that opens.
void PressWhenShown(QMessageBox::StandardButton button, QString* seenText)
{
    // The pointer is copied, not the string, so seenText must outlive the polling.
    QTimer::singleShot(50, [=] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                *seenText = box->text();
                box->button(button)->click();
                return;
            }
        // A single shot fires once, so it is armed again every 50 ms until a box is visible.
        PressWhenShown(button, seenText);
    });
}

// Presses Return in the next message box that opens, as the window system
// delivers the key, once the box has the keyboard focus.
void ReturnWhenShown()
{
    QTimer::singleShot(50, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box->focusWidget())
            guitest::KeyTo(box, Qt::Key_Return);
        else
            ReturnWhenShown();
    });
}
}  // namespace

TEST(QtMessagePresenter, ShowsTheTextAndReturnsTheButton)
{
    platform::QtMessagePresenter p("Falvora");
    QString seen;
    // No differs from the default Yes passed below, so the default alone cannot satisfy the check.
    PressWhenShown(QMessageBox::No, &seen);
    EXPECT_EQ(p.Present("Error[APP 0101]: Sockets Init failed", msg::Buttons::YesNo, msg::Answer::Yes), msg::Answer::No);
    EXPECT_EQ(seen, "Error[APP 0101]: Sockets Init failed");
}

TEST(QtMessagePresenter, OtherThreadsWaitForTheGuiThread)
{
    platform::QtMessagePresenter p("Falvora");
    QString seen;
    PressWhenShown(QMessageBox::Ok, &seen);
    // Starts as an answer the test does not expect, so Ok can only come from the thread.
    msg::Answer answer = msg::Answer::Cancel;
    std::atomic<bool> done = false;
    std::thread t([&] {
        answer = p.Present("from a thread", msg::Buttons::OkCancel, msg::Answer::Ok);
        done = true;
    });
    // Joining at once would block the event loop that the timer needs, and the box would stay
    // unanswered.
    guitest::WaitFor([&] { return done.load(); });
    t.join();
    EXPECT_EQ(answer, msg::Answer::Ok);
    EXPECT_EQ(seen, "from a thread");
}

// Return answers the box with the default button its caller names, else
// with the first button.
TEST(QtMessagePresenter, ReturnPressesTheDefaultButtonTheCallerNames)
{
    using msg::Answer;
    using msg::Buttons;
    struct Case {
        Buttons buttons;
        std::optional<Answer> asked;
        Answer returned;
    };
    const Case cases[] = {
        {Buttons::OkCancel, std::nullopt, Answer::Ok},
        {Buttons::OkCancel, Answer::Cancel, Answer::Cancel},
        {Buttons::YesNo, std::nullopt, Answer::Yes},
        {Buttons::YesNo, Answer::No, Answer::No},
        {Buttons::YesNoCancel, Answer::No, Answer::No},
        {Buttons::YesNoCancel, Answer::Cancel, Answer::Cancel},
        {Buttons::RetryCancel, Answer::Cancel, Answer::Cancel},
    };
    platform::QtMessagePresenter presenter("Glimsett");
    msg::Presenter* previous = msg::SetPresenter(&presenter);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.buttons) * 100 + (c.asked ? int(*c.asked) : 0));
        // Armed anew for each case, because the helper stops after one key press.
        ReturnWhenShown();
        EXPECT_EQ(msg::Show("already exits!\n/data/run.dml", c.buttons, c.asked), c.returned);
    }
    // The presenter is a local object, so the previous one goes back before it is destroyed.
    msg::SetPresenter(previous);
}

TEST(SuiteFont, UsesTheSuiteFamily)
{
    platform::InstallSuiteFont();
    const QFont f = platform::SuiteFont(14, true);
    // QFont::family() gives the family asked for, not the one the system matched.
    EXPECT_EQ(f.family(), "DejaVu Sans");
    EXPECT_EQ(f.pixelSize(), 14);
    EXPECT_TRUE(f.bold());
}
