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
