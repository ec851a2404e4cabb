#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <thread>

TEST(MessageReport, CaptureRecordsTextsAndGivesQueuedAnswers)
{
    msg::ScopedMessageCapture capture;
    msg::Report("Error[RM 0280]: Memory Size Error!");
    capture.QueueAnswer(msg::Answer::No);
    EXPECT_EQ(msg::Show("Delete?", msg::Buttons::YesNo), msg::Answer::No);
    EXPECT_EQ(msg::Show("Again?", msg::Buttons::RetryCancel), msg::Answer::Retry);
    EXPECT_EQ(msg::Show("Sure?", msg::Buttons::OkCancel), msg::Answer::Ok);
    std::thread t([] { msg::Report("from a receiver thread"); });
    t.join();
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"Error[RM 0280]: Memory Size Error!", "Delete?", "Again?",
                                        "Sure?", "from a receiver thread"}));
}

TEST(MessageReport, CapturesNestAndRestore)
{
    msg::ScopedMessageCapture outer;
    {
        msg::ScopedMessageCapture inner;
        msg::Report("inner");
        EXPECT_EQ(inner.Messages().size(), 1u);
    }
    msg::Report("outer");
    EXPECT_EQ(outer.Messages(), std::vector<std::string>{"outer"});
}
