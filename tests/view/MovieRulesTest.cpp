#include "view/MovieRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The frames a movie shows from a cursor, until it has shown `count`.
std::vector<int> Frames(int cursor, int start, int end, int step, int count)
{
    std::vector<int> shown;
    int f = view::MovieFirstFrame(cursor, start);
    while (int(shown.size()) < count) {
        shown.push_back(f);
        f = view::MovieNextFrame(f, step, end, start);
    }
    return shown;
}

TEST(MovieRules, FrameSequences)
{
    const struct {
        int cursor, start, end, step, count;
        std::vector<int> frames;
    } cases[] = {
        // 50 is never shown: the wrap comes when the frame reaches the end.
        {3, 10, 50, 5, 9, {10, 15, 20, 25, 30, 35, 40, 45, 10}},
        {30, 10, 50, 5, 3, {30, 35, 40}},
        {10, 10, 50, 7, 7, {10, 17, 24, 31, 38, 45, 10}},
        // A step below 1 counts as 1.
        {10, 10, 13, 0, 4, {10, 11, 12, 10}},
        {10, 10, 13, -4, 3, {10, 11, 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Frames(c.cursor, c.start, c.end, c.step, c.count), c.frames)
            << c.cursor << " " << c.step;
}

TEST(MovieRules, SoundAtTheThreshold)
{
    // scale 32, threshold 10, image gain 32: f = 10, g = value.
    const struct {
        double value;
        bool oneSided, invert, plays;
    } cases[] = {
        {10, false, false, true},   {-10, false, false, true}, {9, false, false, false},
        {-9, false, false, false},  {0, false, false, false},  {-10, true, false, true},
        {-9, true, false, false},   {10, true, false, false},  {10, true, true, true},
        {-10, true, true, false},
        // The wave of a tiny averaging: g saturates at an end of int32; its
        // opposite (the inverted one-sided test) is taken in 64 bits.
        {1e30, false, false, true}, {-1e30, false, false, true}, {-1e30, true, false, true},
        {-1e30, true, true, false}, {1e30, true, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view::MovieSoundPlays(32.0, 10, 32, c.value, c.oneSided, c.invert), c.plays)
            << c.value << " " << c.oneSided << c.invert;
    // Without an image gain the threshold is 0: two-sided always plays.
    EXPECT_TRUE(view::MovieSoundPlays(32.0, 10, 0, 0.0, false, false));
}

}  // namespace
