// The setters by sequence keyword: accepted and rejected values, and what
// they leave as it was.
#include "acquisition/AcqPageSetters.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(AcqPageSetters, AcceptedAndRejected)
{
    msg::ScopedMessageCapture cap;
    AcqPageModel m;
    m.InitFromMasters("ZQ");
    m.setup.sampling = "1";
    struct Case {
        const char* key;
        const char* value;
        int result;
    } cases[] = {
        {"camera_size", "4", 0},    {"camera_size", "3", 1},  {"page_num", "0", 0},
        {"page_num", "65", 0},      {"page_num", "", 0},      {"page_num", "64", 1},
        {"average", "257", 0},      {"interval", "1", 0},     {"se_mode", "3,10,2", 0},
        {"se_mode", "0,10,2", 1},   {"camera_channel", "2abc", 1}, {"data_header", "", 0},
        {"ch1_delay", "", 1},       {"trigger", "9", 0},      {"sampling", "0", 0},
        {"framenum", "0", 0},       {"framenum", "12.5.1", 1}, {"no_such_key", "1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyAcquisitionSetting(m, c.key, c.value), c.result) << c.key << "=" << c.value;
    EXPECT_EQ(m.setup.channel, 2);
    EXPECT_FALSE(m.setup.seMode);
    EXPECT_EQ(m.setup.seInterval, "10");
    EXPECT_EQ(m.setup.seDelay, "2");
    EXPECT_EQ(m.pulses.ch1Delay, "0");
    EXPECT_EQ(m.setup.sizeEntry, "384 x 256");
    // Type 2: slot 1 is "192 x 160", slot 2 is refused; the frame count stays.
    m.setup.frameNum = "99999";
    EXPECT_EQ(ApplyAcquisitionSetting(m, "camera_type", "2"), 1);
    m.setup.frameNum = "99999";
    EXPECT_EQ(ApplyAcquisitionSetting(m, "camera_size", "1"), 1);
    EXPECT_EQ(m.setup.sizeEntry, "192 x 160");
    EXPECT_EQ(m.setup.frameNum, "99999");
    EXPECT_EQ(ApplyAcquisitionSetting(m, "camera_size", "2"), 0);
    // With the cardiac mode on, any trigger is accepted and ignored.
    m.cardiacUse = 1;
    EXPECT_EQ(ApplyAcquisitionSetting(m, "trigger", "9"), 1);
    EXPECT_EQ(ApplyAcquisitionSetting(m, "data_header", "A/B:C"), 1);
    EXPECT_EQ(m.header, "ABC");
    EXPECT_EQ(ApplyAcquisitionSetting(m, "time_step", "1"), 1);
    EXPECT_TRUE(m.pulses.unitSec);
}

// The setters select a channel, page mode or camera type without the
// enabling the lists give (mirror lists, pages edit, "+each data", "Hbin",
// "x2 gain") and leave the master page mode; camera_type runs the size
// handler, whose entry reaches the page's log.
TEST(AcqPageSetters, SelectWithoutTheListsEnabling)
{
    AcqPageModel m;
    m.InitFromMasters("ZQ");
    m.setup.sampling = "1";
    std::vector<std::string> log;
    m.writeLog = [&](const std::string& entry) { log.push_back(entry); };
    m.OnCameraType(2);
    m.OnChannel(0);
    m.OnPageMode(4);
    log.clear();
    EXPECT_EQ(ApplyAcquisitionSetting(m, "camera_channel", "1"), 1);
    EXPECT_EQ(ApplyAcquisitionSetting(m, "page_mode", "2"), 1);
    EXPECT_EQ(ApplyAcquisitionSetting(m, "camera_type", "0"), 1);
    EXPECT_EQ(m.setup.channel, 1);
    EXPECT_EQ(m.setup.pageMode, 2);
    EXPECT_EQ(m.setup.sizeEntry, "192 x 128");
    EXPECT_TRUE(m.mirrorAEnabled);
    EXPECT_FALSE(m.mirrorBEnabled);
    EXPECT_FALSE(m.pagesEnabled);
    EXPECT_TRUE(m.eachDataEnabled);
    EXPECT_EQ(m.masterSetup.pageMode(), 4);
    EXPECT_FALSE(m.hbinEnabled);
    EXPECT_FALSE(m.x2GainEnabled);
    EXPECT_EQ(log, std::vector<std::string>{"camera_size = 2"});
}
