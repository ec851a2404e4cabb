// The DAQ check of the cardiac stimulator.
#include "acquisition/AcqDaqCheck.h"

#include <gtest/gtest.h>

TEST(AcqDaqCheck, Table)
{
    struct Case {
        const char* name;
        DaqInput in;
        DaqResult result;
        long frames;
    } cases[] = {
        // L = 300 x 100 / 100 + 3 = 303: a delay of 303 frames is not above L.
        {"at L", {0, 0, 0, 0, 5, 1000, 0, 303, 100, 300, 51200}, DaqResult::PrePostTrigger, 303},
        {"second S1", {110, 0, 0, 0, 5, 1000, 1, -50, 100, 0, 51200}, DaqResult::StartBy, 60},
        {"too early", {110, 0, 0, 0, 5, 1000, 0, -200, 100, 300, 51200}, DaqResult::Error, -200},
        {"after the train", {110, 80, 80, 80, 5, 0, 5, 0, 100, 0, 51200}, DaqResult::Error, 790},
        {"within the train", {110, 80, 80, 80, 5, 10, 5, 0, 100, 0, 51200}, DaqResult::StartBy, 790},
        {"pre-post", {110, 0, 0, 0, 5, 1000, 0, -100, 100, 300, 51200}, DaqResult::PrePostTrigger, -100},
        {"no sampling", {110, 0, 0, 0, 5, 1000, 0, 0, 0, 300, 0}, DaqResult::Error, 0},
    };
    for (const Case& c : cases) {
        const DaqOutcome o = CheckDaq(c.in);
        EXPECT_EQ(o.result, c.result) << c.name;
        EXPECT_EQ(o.frames, c.frames) << c.name;
    }
    EXPECT_EQ(DaqResultText(DaqResult::Error), "DAQ : Error! ( too eraly )");
    // The delay is capped at 65000 ms.
    DaqInput big{2000, 0, 0, 0, 1000, 0, 2, 0, 100, 0, 0};
    EXPECT_EQ(CheckDaq(big).frames, 65000);
}

// The stimulus train of a sequence's largest values (S1 count 2^31 - 1 of
// S1 2e8 ms, 4e19 sampling steps of 0.01 ms) lies beyond 64 bits: a delay within it
// still starts by the stimulus, and a delay far before any frame is an error.
TEST(AcqDaqCheck, TrainsBeyond64Bits)
{
    const DaqInput within{2e8, 0, 0, 0, 2147483647, 0, 1, 0, 1, 0, 512};
    EXPECT_EQ(CheckDaq(within).result, DaqResult::StartBy);
    EXPECT_EQ(CheckDaq(within).frames, 6500000);
    const DaqInput before{2e8, -2e8, 0, 0, -2147483647, 0, 3, 0, 1, 0, 100};
    EXPECT_EQ(CheckDaq(before).result, DaqResult::Error);
}
