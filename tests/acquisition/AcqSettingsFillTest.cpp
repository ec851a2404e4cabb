// The fills of the acquisition records from the page's control values.
#include "acquisition/AcqSettingsFill.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

// Checks how the page's texts and switches become setup, pulse and data name records. Times are
// scaled to integers, sampling by 100 and pulse times by 10, and a value too low for its field is
// raised to a minimum. A rejected text makes the fill return 0 and report one message, which the
// capture keeps in order.
TEST(AcqSettingsFill, SetupFromControls)
{
    // The capture is not cleared in this test, so the list compared at the end also proves that
    // the accepted fills reported nothing.
    msg::ScopedMessageCapture cap;
    const AqsSetup master = DefaultAqsSetup();
    AcqSetupControls c;
    c.cameraTypeEntry = " 2:ZQ_CMOS";
    c.sizeEntry = "96 x 80";
    c.sampling = "0.6";
    c.interval = "0";
    c.average = "0";
    c.pageMode = 3;
    c.eachData = true;
    c.seMode = false;
    // The index must have no effect while seMode is off: the sample count and interval come out 0,
    // though the delay of 7 is still stored.
    c.seSampleIndex = 3;
    c.seInterval = "100";
    c.seDelay = "7";
    c.average8 = false;
    AqsSetup s;
    ASSERT_EQ(FillAqsSetup(master, c, s), 1);
    EXPECT_EQ(s.cameraType(), 2);
    EXPECT_EQ(s.width(), 96);
    EXPECT_EQ(s.height(), 80);
    EXPECT_EQ(s.sampling(), 60);
    EXPECT_EQ(s.interval(), 2);
    EXPECT_EQ(s.averages(), 1);
    EXPECT_EQ(s.getEachData(), 0);  // Random Multi keeps no single data
    EXPECT_EQ(s.seSample(), 0);
    EXPECT_EQ(s.seInterval(), 0);
    EXPECT_EQ(s.seDelay(), 7);
    EXPECT_EQ(s.referenceAverageOff(), 1);
    EXPECT_EQ(s.reserved24(), 100);  // carried from the master

    // An empty text counts as 0. "1.2.3" passes the numeric check and converts as 1.2, giving 120.
    // "400" would be 40000, too large for 16 bits, and is held at 32760. A third point or a minus
    // sign is refused.
    struct Case {
        const char* sampling;
        int ok, value;
    } cases[] = {{"", 1, 0}, {"1.2.3", 1, 120}, {"400", 1, 32760}, {"1.2.3.4", 0, 0}, {"-1", 0, 0}};
    for (const Case& k : cases) {
        c.sampling = k.sampling;
        EXPECT_EQ(FillAqsSetup(master, c, s), k.ok) << k.sampling;
        if (k.ok) {
            EXPECT_EQ(s.sampling(), k.value) << k.sampling;
        }
    }
    // A valid sampling has to be restored first, because the last case left "-1" in the controls.
    c.sampling = "1";
    c.seMode = true;
    c.seSampleIndex = 2;
    ASSERT_EQ(FillAqsSetup(master, c, s), 1);
    EXPECT_EQ(s.seSample(), 4);
    EXPECT_EQ(s.seInterval(), 100);
    c.sizeEntry = "big";
    EXPECT_EQ(FillAqsSetup(master, c, s), 0);
    EXPECT_EQ(cap.Messages(),
              (std::vector<std::string>{
                  "Error[AQS 0003]: sampling time should be numeric value(msec).\nError on AqsSetup",
                  "Error[AQS 0003]: sampling time should be numeric value(msec).\nError on AqsSetup",
                  "Error[AQS 0002]: pixel size error!"}));
}

TEST(AcqSettingsFill, PulsesFromControls)
{
    msg::ScopedMessageCapture cap;
    AcqPulseControls c;
    c.ch1Width = "0";
    // 2.55 x 10 = 25.5 is cut to 25, not rounded.
    c.ch1Interval = "2.55";
    c.ch1Number = "0";
    // 0.04 x 10 is cut to 0 and then raised to the minimum width of 1.
    c.ch2Width = "0.04";
    c.unitSec = true;
    c.ds3 = "12.5";
    AqsPulseInfo p;
    ASSERT_EQ(FillAqsPulseInfo(c, p), 1);
    EXPECT_EQ(p.duration(1), 1);
    EXPECT_EQ(p.pulseInterval(1), 25);
    EXPECT_EQ(p.count(1), 1);
    EXPECT_EQ(p.duration(2), 1);
    EXPECT_EQ(p.timeUnit(), 3);
    EXPECT_EQ(p.delayedStim(1), 125);

    struct Case {
        void (*set)(AcqPulseControls&);
        const char* message;
    } cases[] = {
        {[](AcqPulseControls& k) { k.ch1Delay = "65536"; }, "Error[AQS 0004]: ch1 delay time should be more 1.\nError on AqsSetup"},
        {[](AcqPulseControls& k) { k.ch1Width = "x"; }, "Error[AQS 0005]: ch1 duration time should be numeric value(msec).\nError on AqsSetup"},
        {[](AcqPulseControls& k) { k.ch2Delay = "0"; }, "Error[AQS 0007]: ch2 delay time should be more 1 .\nError on AqsSetup"},
        {[](AcqPulseControls& k) { k.ch2Interval = "-1"; }, "Error[AQS 0009]: ch2 interval time should be numeric value(msec).\nError on AqsSetup"},
        {[](AcqPulseControls& k) { k.ds4 = "a"; }, "Error[AQS 0012]: ds4 \nError on AqsSetup"},
    };
    for (const Case& k : cases) {
        cap.Clear();
        // Fresh controls for each case leave one bad field, so the single expected message must
        // come from it.
        AcqPulseControls bad;
        k.set(bad);
        AqsPulseInfo q;
        EXPECT_EQ(FillAqsPulseInfo(bad, q), 0);
        EXPECT_EQ(cap.Messages(), std::vector<std::string>{k.message});
    }
    const AcqDataName n = FillDataName("ABCDEFGH", "12");
    EXPECT_EQ(n.header, "ABCDEFG");
    EXPECT_EQ(n.lastDate, "");
    EXPECT_EQ(n.nextNo, 12);
}
