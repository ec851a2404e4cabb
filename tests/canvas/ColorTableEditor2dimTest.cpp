/*
 * Checks an editor that remaps a whole colour table by a shift and a gain, the gain being picked
 * by an index that falls into steps. The static helpers are checked on their own, and Remap also
 * supplies the expected tables for the editor objects. Those objects begin from a start table and
 * are driven by typed text or by press, move and release in a field.
 */
#include "canvas/ColorTableEditor2dim.h"

#include <gtest/gtest.h>

namespace {

using Editor2 = ColorTableEditor2dim;

// Entry i carries its own index in red, so a remapped entry tells which base
// entry it took.
ColorTable Indexed()
{
    ColorTable t{};
    for (int i = 0; i < 256; ++i)
        t.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2));
    return t;
}

TEST(ColorTableEditor2dimTest, GainSteps)
{
    struct Case {
        int index;
        double gain;
    };
    // Neighbouring rows sit on step edges: index 19 still gives 0.1, 20 already 0.2.
    const Case cases[] = {{0, 0.1},   {19, 0.1},  {20, 0.2},  {59, 0.4},  {60, 0.6},
                          {99, 0.8},  {100, 1.0}, {119, 1.0}, {120, 1.5}, {140, 2.0},
                          {160, 4.0}, {179, 4.0}, {180, 5.0}, {199, 5.0}, {200, 6.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Editor2::GainForIndex(c.index), c.gain) << c.index;
}

TEST(ColorTableEditor2dimTest, TypedGainSnapsToAStep)
{
    struct Case {
        float typed;
        int index;
        double gain;
    };
    // The step taken need not be the nearest: 4.9 drops to 4.0, while 3.5 rises to it.
    const Case cases[] = {
        {3.5f, 170, 4.0}, {2.5f, 150, 2.0}, {0.1f, 10, 0.1},  {0.2f, 30, 0.2},  {0.4f, 50, 0.4},
        {1.0f, 100, 1.0}, {1.5f, 120, 1.5}, {2.0f, 140, 2.0}, {4.0f, 170, 4.0}, {4.9f, 170, 4.0},
        {5.0f, 180, 5.0}, {5.5f, 190, 5.0}, {6.0f, 200, 6.0}, {1.2f, 110, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Editor2::IndexForGain(c.typed), c.index) << c.typed;
        EXPECT_DOUBLE_EQ(Editor2::GainForIndex(Editor2::IndexForGain(c.typed)), c.gain) << c.typed;
    }
}

TEST(ColorTableEditor2dimTest, SetValuesLimitsAndSnaps)
{
    struct Case {
        const char* shift;
        const char* gain;
        int wantShift;
        double wantGain;
    };
    // Shifts stop at 127 and -127, and a shift that is not a number gives 0. Gain 10 ends on the
    // top step, 6.0.
    const Case cases[] = {
        {"300", "10", 127, 6.0}, {"-300", "0.05", -127, 0.1}, {"12", "3.5", 12, 4.0},
        {"x", "2.5", 0, 2.0},    {"-5", "1.0", -5, 1.0},
    };
    for (const Case& c : cases) {
        Editor2 e;
        e.Start(Indexed());
        e.SetValues(c.shift, c.gain);
        EXPECT_EQ(e.Shift(), c.wantShift) << c.shift;
        EXPECT_DOUBLE_EQ(e.Gain(), c.wantGain) << c.gain;
        EXPECT_EQ(e.Table(), Editor2::Remap(Indexed(), c.wantShift, e.GainIndex()));
    }
    // A gain that is not a number keeps the present gain.
    Editor2 e;
    e.Start(Indexed());
    e.SetValues("0", "2");
    e.SetValues("0", "abc");
    EXPECT_DOUBLE_EQ(e.Gain(), 2.0);
}

TEST(ColorTableEditor2dimTest, RemapWithGainSixAroundTheMiddle)
{
    const ColorTable base = Indexed();
    // Entry i takes base entry 127 + (i - 127) * 6, held to 0..255: 106 gives 1, 105 gives -5 and
    // so 0, 149 gives 259 and so 255.
    const ColorTable t = Editor2::Remap(base, 0, 200);
    for (int i = 0; i <= 105; ++i) EXPECT_EQ(t.Red(i), 0) << i;
    EXPECT_EQ(t.Red(106), 1);
    EXPECT_EQ(t.Red(127), 127);
    EXPECT_EQ(t.Red(148), 253);
    for (int i = 149; i < 256; ++i) EXPECT_EQ(t.Red(i), 255) << i;
    // All three bytes of an entry come along.
    EXPECT_EQ(t.Green(106), 254);
    EXPECT_EQ(t.Blue(148), 126);
    // Gain 1, shift 0 is the base; a positive shift moves colours up.
    EXPECT_EQ(Editor2::Remap(base, 0, 100), base);
    const ColorTable up = Editor2::Remap(base, 10, 100);
    EXPECT_EQ(up.Red(50), 40);
    // 5 - 10 lies below the table, so entry 0 is taken.
    EXPECT_EQ(up.Red(5), 0);
}

TEST(ColorTableEditor2dimTest, MouseInTheField)
{
    Editor2 e;
    e.Start(Indexed());
    // A click at (178, 550): shift 0, index 100, colours unchanged.
    ASSERT_TRUE(e.Press(QPoint(178, 550)));
    EXPECT_TRUE(e.Dragging());
    EXPECT_EQ(e.Shift(), 0);
    EXPECT_EQ(e.GainIndex(), 100);
    EXPECT_EQ(e.Table(), Indexed());
    // The press alone does not remap.
    e.Release();
    // The index is 650 - y, here 200. The press stores it at once, but the table waits for a move.
    ASSERT_TRUE(e.Press(QPoint(200, 450)));
    EXPECT_EQ(e.GainIndex(), 200);
    EXPECT_EQ(e.Table(), Indexed());
    ASSERT_TRUE(e.Move(QPoint(178, 649)));
    EXPECT_EQ(e.GainIndex(), 1);
    EXPECT_DOUBLE_EQ(e.Gain(), 0.1);
    EXPECT_EQ(e.Table(), Editor2::Remap(Indexed(), 0, 1));
    // Outside the field: ignored; the drag resumes when the pointer returns.
    EXPECT_FALSE(e.Move(QPoint(306, 500)));
    EXPECT_FALSE(e.Move(QPoint(100, 650)));
    EXPECT_EQ(e.Shift(), 0);
    // The shift is x - 178, so the left edge gives -128, one beyond the typed limit of -127.
    ASSERT_TRUE(e.Move(QPoint(50, 550)));
    EXPECT_EQ(e.Shift(), -128);
    e.Release();
    EXPECT_FALSE(e.Move(QPoint(100, 500)));
    EXPECT_FALSE(e.Press(QPoint(49, 500)));
    EXPECT_FALSE(e.Dragging());
}

}  // namespace
