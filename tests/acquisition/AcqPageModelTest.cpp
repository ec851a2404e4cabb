// The Acquisition page's model: tables, handler effects, the duration and
// the data-name header.
#include "acquisition/AcqPageModel.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

// Checks the page model through its handlers, without a window. Lookup tables give the sizes,
// active pixels and frame counts, and the handlers for type, size and Hbin keep the setup texts
// and the enabled flags in step with them. The duration is recalculated on request from the setup
// texts, so a test fills those in before it calls for an update.
TEST(AcqPageModel, Tables)
{
    EXPECT_EQ(CameraSizeTable(2).front(), "96 x 80");
    EXPECT_EQ(ActivePixelTable(0, 3), "376 x 252");
    EXPECT_EQ(ActivePixelTable(2, 4), "");
    EXPECT_EQ(FrameCountTable(512, 0, 3).back(), 1364);
    EXPECT_EQ(FrameCountTable(1024, 1, 0).back(), 43680);
    EXPECT_EQ(FrameCountTable(2048, 0, 3).back(), 2730);  // 1024 MB or more: the 1024 row
    EXPECT_EQ(FrameCountTable(256, 2, 1).back(), 4360);   // anything else: the 512 row
    EXPECT_EQ(FrameCountTable(512, 2, 4), FrameCountTable(512, 2, 2));
    EXPECT_TRUE(FrameCountTable(512, 5, 0).empty());
}

TEST(AcqPageModel, TypeSizeAndFrameCount)
{
    AcqPageModel m;
    m.InitFromMasters("ZQ");
    m.OnCameraType(2);
    EXPECT_EQ(m.setup.sizeEntry, "96 x 80");
    EXPECT_FALSE(m.hbinEnabled);
    EXPECT_FALSE(m.x2GainEnabled);
    m.OnCameraType(0);
    EXPECT_EQ(m.setup.sizeEntry, "192 x 128");
    EXPECT_TRUE(m.hbinEnabled);
    // Size 0 is chosen first so that 21840 is set under it. Size 3 then cuts it to 1364, the last
    // entry of the 512 row for that size. Going back to size 0 does not bring the larger count
    // back.
    m.OnSize(0);
    m.setup.frameNum = "21840";
    m.OnSize(3);
    EXPECT_EQ(m.setup.frameNum, "1364");
    m.OnSize(0);
    EXPECT_EQ(m.setup.frameNum, "1364");
    // Hbin sets and locks x2 gain; off unlocks it and leaves it on.
    m.OnHbin(true);
    EXPECT_TRUE(m.setup.x2Gain);
    EXPECT_FALSE(m.x2GainEnabled);
    m.OnHbin(false);
    EXPECT_TRUE(m.setup.x2Gain);
    EXPECT_TRUE(m.x2GainEnabled);
    m.OnChannel(1);
    EXPECT_FALSE(m.mirrorAEnabled);
    EXPECT_TRUE(m.mirrorBEnabled);
}

TEST(AcqPageModel, HeaderSeQuestionAndDuration)
{
    EXPECT_EQ(DefaultDataHeader("ZQ"), "ANA");
    EXPECT_EQ(DefaultDataHeader("abcdef"), "abcd");
    AcqPageModel m;
    m.InitFromMasters("abcdef");
    EXPECT_EQ(m.header, "abcd");
    m.OnHeaderText("A/B:C");
    EXPECT_EQ(m.header, "ABC");
    EXPECT_EQ(FilterHeaderText("a\\b<c>d*e?f|g;h\"i"), "abcdefghi");

    m.setup.average = "4";
    std::string asked;
    // Answering no keeps the average at 4, yet SE mode still goes on. The second time the answer
    // is yes, and the average becomes 1 and the reference average goes off.
    m.OnSeMode(true, [&](const std::string& q) {
        asked = q;
        return false;
    });
    EXPECT_EQ(asked, "[Average number] is set to '1',\n[Average 8 frames] for [Reference] is Off.");
    EXPECT_EQ(m.setup.average, "4");
    EXPECT_TRUE(m.setup.seMode);
    m.OnSeMode(false, {});
    m.OnSeMode(true, [](const std::string&) { return true; });
    EXPECT_EQ(m.setup.average, "1");
    EXPECT_FALSE(m.setup.average8);

    // 96 x 64 at 1 ms, 512 frames: 512 ms; SE 12 frames with sample 8: x 1.5.
    m.OnSeMode(false, {});
    m.setup.sampling = "1.00";
    m.setup.frameNum = "512";
    m.UpdateDuration();
    EXPECT_EQ(m.duration, "512.00ms\r\n( 0min 0sec )");
    m.setup.seMode = true;
    m.setup.seSampleIndex = 3;
    m.setup.seInterval = "12";
    m.UpdateDuration();
    EXPECT_EQ(m.duration, "768.00ms\r\n( 0min 0sec )");
    // 125432.5 ms is 125 whole seconds, which is 2 x 60 + 5; the rest of the second is dropped.
    EXPECT_EQ(AcqPageModel::FormatDuration(125432.5), "125432.50ms\r\n( 2min 5sec )");
    // A sampling text that fails its check leaves the text.
    msg::ScopedMessageCapture cap;
    m.setup.sampling = "1a";
    m.UpdateDuration();
    EXPECT_EQ(m.duration, "768.00ms\r\n( 0min 0sec )");
    EXPECT_EQ(cap.Messages().size(), 1u);
}
