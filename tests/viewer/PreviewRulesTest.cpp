#include "viewer/PreviewRules.h"
#include "viewer/ProgramArguments.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <vector>

using namespace viewer;

TEST(PreviewRules, FrameStepping)
{
    struct Case {
        ScrollCode code;
        int pos, want;
    };
    for (const Case& c : {Case{ScrollCode::PageRight, 500, 510}, Case{ScrollCode::PageRight, 501, 501},
                          Case{ScrollCode::LineRight, 509, 510}, Case{ScrollCode::LineRight, 510, 510},
                          Case{ScrollCode::LineLeft, 0, 0}, Case{ScrollCode::LineLeft, 1, 0},
                          Case{ScrollCode::PageLeft, 10, 10}, Case{ScrollCode::PageLeft, 11, 1},
                          Case{ScrollCode::ThumbTrack, 3, 77}, Case{ScrollCode::Other, 3, 3}})
        EXPECT_EQ(StepFrame(c.code, c.pos, 0, 511, 77), c.want) << c.pos;
}

TEST(PreviewRules, EditValues)
{
    EXPECT_FALSE(ParseEditValue("0", 1, 100));
    EXPECT_FALSE(ParseEditValue("101", 1, 100));
    EXPECT_EQ(ParseEditValue("100", 1, 100), 100);
    EXPECT_EQ(ParseEditValue("-30", -2147483647L - 1, 2147483647L), -30);
    EXPECT_FALSE(ParseEditValue("", 1, 100));
    EXPECT_FALSE(ParseEditValue("12a", 1, 100));
    EXPECT_FALSE(ParseEditValue("-", 1, 100));
}

TEST(PreviewRules, AutomaticGains)
{
    // Central area of a 8 x 4 region at (1, 1) in 10-wide frames: rows 1..2,
    // columns 2..5 of the region.
    std::vector<std::int16_t> frame(10 * 6, 1000);
    for (int y = 2; y <= 3; ++y)
        for (int x = 3; x <= 6; ++x)
            frame[std::size_t(y * 10 + x)] = std::int16_t(100 + x);
    EXPECT_EQ(AutoOffset(frame.data(), 10, 1, 1, 8, 4), -104);  // mean 104.5

    EXPECT_EQ(ProposedWaveGain(0, 2, 1, 1, 0), 50);
    EXPECT_EQ(ProposedWaveGain(-128, 2, 1, 1, 0), 40);  // 4*32*40/128
    EXPECT_EQ(ProposedWaveGain(-1, 5, 4, 2, 0), 1000);
    EXPECT_EQ(ProposedWaveGain(5, 2, 1, 1, 0), 1);

    EXPECT_EQ(AutoMonitorGain(1, 0, 0), 5);
    EXPECT_EQ(AutoMonitorGain(1, 100, 80), 5);      // 0.8 m - offset = 0
    EXPECT_EQ(AutoMonitorGain(2, 1000, 0), 40);     // 32640 / 800
    EXPECT_EQ(AutoMonitorGain(1, 1001, 0), 20);     // 16320 / 800 (whole part)
    // Kept to the edit's 1..100: a camera's bright background (16320 / 24000
    // is 0), 16320 / 160 = 102, and a large value scale over a flat
    // background of 2 (16320 s / 1).
    EXPECT_EQ(AutoMonitorGain(1, 30000, 0), 1);
    EXPECT_EQ(AutoMonitorGain(1, 20400, 0), 1);  // 16320 / 16320
    EXPECT_EQ(AutoMonitorGain(1, 205, 0), 99);   // 16320 / 164 (whole part)
    EXPECT_EQ(AutoMonitorGain(1, 200, 0), 100);
    EXPECT_EQ(AutoMonitorGain(32767, 2, 0), 100);
    EXPECT_EQ(AutoMonitorGain(std::numeric_limits<int>::max(), 2, 0), 100);
    EXPECT_EQ(AutoMonitorGain(std::numeric_limits<int>::min(), 2, 0), 1);

    EXPECT_EQ(AutoImageGain(2, 1, 1, 0, 0, 0, 50), 50);
    EXPECT_EQ(AutoImageGain(2, 1, 1, 0, 0, -128, 50), 250);  // 4*32*250/128
    EXPECT_EQ(AutoImageGain(25, 1, 1, 0, 0, -1, 50), 1000);
    EXPECT_EQ(AutoImageGain(2, 1, 1, 0, 0, 128, 50), 1);
}

TEST(PreviewRules, HighestTurnOfFittedWaves)
{
    // One smooth peak at frame 60 of 200: the turn lies at the peak.
    std::vector<double> peak(200);
    for (int i = 0; i < 200; ++i)
        peak[std::size_t(i)] = 1000.0 * std::exp(-std::pow((i - 60) / 25.0, 2));
    bool failed = true;
    const auto t = FindHighestTurn(peak, &failed);
    EXPECT_FALSE(failed);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->frame, 60, 2);
    EXPECT_DOUBLE_EQ(t->value, peak[std::size_t(t->frame)]);

    // A falling course has no turn above its start; a flat one neither.
    std::vector<double> fall(100), flat(100, 7.0);
    for (int i = 0; i < 100; ++i)
        fall[std::size_t(i)] = 500.0 - 3 * i;
    EXPECT_FALSE(FindHighestTurn(fall));
    EXPECT_FALSE(FindHighestTurn(flat));
    EXPECT_FALSE(FindHighestTurn({1.0, 2.0}));
}

// Waves of a recording with a tiny averaging hold values far beyond int and
// beyond 64 bits. Parabolas over 201 frames (which the fit follows exactly)
// peaking at frame 100: a fitted value beyond int64 counts as the largest
// one, so the turn lies where the parabola first reaches it (about frame 73
// for a peak of 1e19, frame 1 for 1e30); within int64 nothing saturates. A
// dip and a wave that is not a number have no turn.
TEST(PreviewRules, HighestTurnOfWavesBeyondTheIntegers)
{
    struct Case {
        double peak;
        int frame;  // -1: no turn
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{1e6, 100}, {4e9, 100}, {1e19, 73}, {1e30, 1}, {-1e30, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        std::vector<double> wave(201);
        for (int i = 0; i < 201; ++i) {
            const double x = i / 100.0 - 1.0;
            wave[std::size_t(i)] = c.peak * (1.0 - x * x);
        }
        bool failed = true;
        const auto t = FindHighestTurn(wave, &failed);
        EXPECT_FALSE(failed);
        if (c.frame < 0) {
            EXPECT_FALSE(t);
            continue;
        }
        ASSERT_TRUE(t);
        EXPECT_NEAR(t->frame, c.frame, 1);
        EXPECT_DOUBLE_EQ(t->value, wave[std::size_t(t->frame)]);
    }
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), inf}) {
        std::vector<double> wave(50, 1.0);
        wave[20] = v;
        EXPECT_FALSE(FindHighestTurn(wave));
    }
}

TEST(ProgramArguments, GlimsettFolders)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(GlimsettFolderArgument(V{"-ana", "-", "/data/my runs/day-1"}), "/data/my runs/day-1");
    EXPECT_EQ(GlimsettFolderArgument(V{"-ana", "-\"/data/x y\""}), "/data/x y");
    EXPECT_EQ(GlimsettFolderArgument(V{}), std::nullopt);
    EXPECT_EQ(GlimsettFolderArgument(V{"/data/x"}), std::nullopt);
    // No "-" after "-ana": the whole rest, leading blank included.
    EXPECT_EQ(GlimsettFolderArgument(V{"-ana", "/data/x\""}), " /data/x");
    EXPECT_EQ(GlimsettFolderArgument(V{"ana"}), std::nullopt);
}

TEST(ProgramArguments, PexmoraFolders)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(PexmoraFolderArgument(V{}), std::nullopt);
    EXPECT_EQ(PexmoraFolderArgument(V{"  "}), std::nullopt);
    EXPECT_EQ(PexmoraFolderArgument(V{"-ana", "-", "/data/a-b"}), "/data/a-b");
    EXPECT_EQ(PexmoraFolderArgument(V{"-ana", "-\"/data/a-b c\""}), "/data/a-b c");
    // Without "-ana" the search starts at the fourth character.
    EXPECT_EQ(PexmoraFolderArgument(V{"/data/a-b"}), "b");
    EXPECT_EQ(PexmoraFolderArgument(V{"/data/ab"}), "ta/ab");
}
