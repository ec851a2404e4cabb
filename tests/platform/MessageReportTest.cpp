/*
 * Checks message boxes and reports without anyone at the screen. Both kinds of text pass through
 * one process-wide presenter, which a scoped capture stands in for while it lives, recording texts
 * and handing out queued answers. Where no answer is queued, the default button decides.
 */
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

TEST(MessageReport, CaptureRecordsTextsAndGivesQueuedAnswers)
{
    msg::ScopedMessageCapture capture;
    msg::Report("Error[RM 0280]: Memory Size Error!");
    capture.QueueAnswer(msg::Answer::No);
    EXPECT_EQ(msg::Show("Delete?", msg::Buttons::YesNo), msg::Answer::No);
    // The one queued answer was used up by the box before, so this box and the next fall back to
    // their first buttons, Retry and Ok.
    EXPECT_EQ(msg::Show("Again?", msg::Buttons::RetryCancel), msg::Answer::Retry);
    EXPECT_EQ(msg::Show("Sure?", msg::Buttons::OkCancel), msg::Answer::Ok);
    std::thread t([] { msg::Report("from a receiver thread"); });
    t.join();
    // Texts of reports and boxes share one list in order of arrival. The join above guarantees
    // that the thread's text is in it, and last.
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"Error[RM 0280]: Memory Size Error!", "Delete?", "Again?",
                                        "Sure?", "from a receiver thread"}));
}

TEST(MessageReport, CapturesNestAndRestore)
{
    msg::ScopedMessageCapture outer;
    {
        // The inner capture takes over until its scope ends; its text must not show up in the
        // outer list.
        msg::ScopedMessageCapture inner;
        msg::Report("inner");
        EXPECT_EQ(inner.Messages().size(), 1u);
    }
    msg::Report("outer");
    EXPECT_EQ(outer.Messages(), std::vector<std::string>{"outer"});
}

// Nobody asked (no presenter, or a capture with no queued answer): the
// answer is the default button the caller names, else the first button; a
// default that is none of the box's buttons leaves the first one.
TEST(MessageReport, UnaskedBoxesGiveTheirDefaultButton)
{
    using msg::Answer;
    using msg::Buttons;
    struct Case {
        Buttons buttons;
        std::optional<Answer> asked;
        Answer given;
    };
    const Case cases[] = {
        {Buttons::OkCancel, std::nullopt, Answer::Ok},
        {Buttons::OkCancel, Answer::Cancel, Answer::Cancel},
        {Buttons::YesNo, Answer::No, Answer::No},
        {Buttons::YesNoCancel, Answer::Cancel, Answer::Cancel},
        {Buttons::RetryCancel, Answer::Cancel, Answer::Cancel},
        {Buttons::OkCancel, Answer::No, Answer::Ok},
        {Buttons::Ok, Answer::Cancel, Answer::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.buttons) * 100 + (c.asked ? int(*c.asked) : 0));
        {
            msg::ScopedMessageCapture capture;
            EXPECT_EQ(msg::Show("Sure?", c.buttons, c.asked), c.given);
        }
        // The capture has ended with its scope, so the same case now runs with no presenter at
        // all. The previous one is put back for later tests.
        msg::Presenter* previous = msg::SetPresenter(nullptr);
        EXPECT_EQ(msg::Show("Sure?", c.buttons, c.asked), c.given);
        msg::SetPresenter(previous);
    }
}
