/*
 * Checks how the stimulus lines of a text header become a pulse record. The table test runs
 * ParsePulseInfo on whole sets of lines and compares every field of the record, including what is
 * left when a line is malformed. The second test runs ParseStimulusLines, which also reports which
 * channels were valid and whether the parse stopped early.
 */
#include "data/CRmData.h"
#include "data/StimulusLines.h"

#include <gtest/gtest.h>

namespace {

// Durations, intervals and delayed stimulation are in tenths, delays and counts in whole numbers:
// "10 /2.0/3/8.0" gives 10, 20, 3, 80. The unit is 0 for msec and 3 for sec.
struct Expect {
    std::uint16_t delay1, duration1, count1, interval1;
    std::uint16_t delay2, duration2, count2, interval2;
    std::int16_t unit;
    std::uint16_t delayed[3];
    std::int16_t used1, used2;
    std::int16_t delayFrames;
};

struct Case {
    const char* name;
    std::vector<std::string> lines;
    Expect e;
};

TEST(CRmDataPulseTest, ParsePulseInfoTable)
{
    // A channel line without four numbers ends the parse, so valid lines after it are ignored. An
    // incomplete delay line only leaves its own fields at zero. When CH1 appears twice, the later
    // line replaces the unit too: 3 goes back to 0.
    const Case cases[] = {
        {"hx02 header in milliseconds",
         {"Camera: x", "CH1: 10 /2.0/3/8.0(msec)", "Delayed stimulation: 1.5 / 2.0 / 0.0(msec)",
          "CH2: 5 /1.5/2/4.5(msec)", "Delay set frm: 7"},
         {10, 20, 3, 80, 5, 15, 2, 45, 0, {15, 20, 0}, 1, 1, 7}},
        {"CH2 in seconds without CH1", {"CH2: 1 /0.5/4/2.0(sec)"},
         {0, 0, 0, 0, 1, 5, 4, 20, 3, {0, 0, 0}, 0, 1, 0}},
        {"CH1 with three numbers stops the parse",
         {"CH1: 10 /2.0/3(msec)", "CH2: 5 /1.5/2/4.5(msec)", "Delay set frm: 4"},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}, 0, 0, 0}},
        {"older format without units", {"CH1: 10/2/3/8", "CH2: 1/2/3/4"},
         {10, 20, 3, 80, 1, 20, 3, 40, 0, {0, 0, 0}, 1, 1, 0}},
        {"delayed stimulation with two numbers",
         {"CH1: 1/1/1/1", "Delayed stimulation: 1.5 / 2.0(msec)"},
         {1, 10, 1, 10, 0, 0, 0, 0, 0, {0, 0, 0}, 1, 0, 0}},
        {"two CH1 lines: the later stands", {"CH1: 1/1/1/1(sec)", "CH1: 9/0.3/2/0.7(msec)"},
         {9, 3, 2, 7, 0, 0, 0, 0, 0, {0, 0, 0}, 1, 0, 0}},
        {"delay set frm with two numbers", {"Delay set frm: 3/4"},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}, 0, 0, 0}},
        {"unknown unit leaves the field", {"CH1: 1/1/1/1(min)"},
         {1, 10, 1, 10, 0, 0, 0, 0, 0, {0, 0, 0}, 1, 0, 0}},
        {"empty", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        AqsPulseInfo out;
        out.bytes.fill(0xEE);  // every byte is set
        // The result is 1 even when the parse stops early or there are no lines.
        EXPECT_EQ(CRmData::ParsePulseInfo(c.lines, out), 1);
        const Expect& e = c.e;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(out.delay(1), e.delay1);
        EXPECT_EQ(out.duration(1), e.duration1);
        EXPECT_EQ(out.count(1), e.count1);
        EXPECT_EQ(out.pulseInterval(1), e.interval1);
        EXPECT_EQ(out.delay(2), e.delay2);
        EXPECT_EQ(out.duration(2), e.duration2);
        EXPECT_EQ(out.count(2), e.count2);
        EXPECT_EQ(out.pulseInterval(2), e.interval2);
        EXPECT_EQ(out.timeUnit(), e.unit);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out.delayedStim(i), e.delayed[i]);
        EXPECT_EQ(out.used(1), e.used1);
        EXPECT_EQ(out.used(2), e.used2);
        EXPECT_EQ(out.delayInFrames(), e.delayFrames);
        // The fifteen 16-bit values checked above fill the first 30 bytes; the rest must be zero.
        for (std::size_t i = 30; i < AqsPulseInfo::kSize; ++i)
            ASSERT_EQ(out.bytes[i], 0) << i;
    }
}

TEST(CRmDataPulseTest, DialogParseLeavesTheChannelsUnused)
{
    const std::vector<std::string> lines{"CH1: 10 /2.0/3/8.0(msec)", "CH2: 1/2/3"};
    // With false, a valid CH1 is still parsed but not marked as used. The faulty CH2 line stops
    // the parse, yet its text is kept.
    const StimulusLines s = ParseStimulusLines(lines, false);
    EXPECT_EQ(s.info.used(1), 0);
    EXPECT_EQ(s.info.delay(1), 10);
    EXPECT_TRUE(s.ch1Valid);
    EXPECT_FALSE(s.ch2Valid);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.ch2Line, "CH2: 1/2/3");
}

}  // namespace
