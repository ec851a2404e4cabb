// The brightness/gain window's model: the ramp and the markers from gain and
// offset, the values from the markers, dragging, keys and typed values.
#include "acquisition/AcqHistogramModel.h"

#include <gtest/gtest.h>

TEST(AcqHistogramModel, RampAndMarkersFollowGainAndOffset)
{
    struct Case {
        int gain, offset;
        int x0, width, offsetMarker, gainMarker;
    };
    const Case cases[] = {
        {10, 0, 0, 256, 0, 255},       // 1.0: the ramp spans every bin
        {500, 0, 0, 4, 0, 4},          // 50.0: q = (0 + 326 / 64 + 1) / 4 = 1
        {20, -640, -10, 128, 10, 138},  // q = (-10 + 8800 / 64 + 1) / 4 = 32
        {10, 640, 10, 256, 0, 255},    // a positive offset keeps the offset marker at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gain << " " << c.offset);
        AcqHistogramModel m;
        m.gain = c.gain;
        m.displayOffset = c.offset;
        const AcqHistogramModel::Ramp r = m.Redraw();
        EXPECT_EQ(r.x0, c.x0);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(m.offsetMarker, c.offsetMarker);
        EXPECT_EQ(m.gainMarker, c.gainMarker);
    }
}

TEST(AcqHistogramModel, DraggingKeysAndTypedValues)
{
    AcqHistogramModel m;
    m.Redraw();  // offset marker 0, gain marker 255
    // Markers to values.
    m.offsetMarker = 10;
    m.gainMarker = 137;
    m.ValuesFromMarkers();
    EXPECT_EQ(m.displayOffset, -640);
    EXPECT_EQ(m.gain, 20);  // 10 x 256 / 128
    m.gainMarker = 255;
    m.offsetMarker = 0;
    m.ValuesFromMarkers();
    EXPECT_EQ(m.gain, 10);  // never below 1.0

    // Dragging the offset marker to the right end pushes the gain marker to 255 at most.
    m.Redraw();
    m.Press(50 + 0 + 1, 100);
    EXPECT_TRUE(m.draggingOffset);
    EXPECT_TRUE(m.Move(50 + 300, 100));
    EXPECT_EQ(m.offsetMarker, 250);
    EXPECT_EQ(m.gainMarker, 255);
    EXPECT_FALSE(m.Move(50 + 20, 260));  // outside the plot: nothing moves
    EXPECT_EQ(m.offsetMarker, 250);
    EXPECT_TRUE(m.Release(50 + 250, 100));
    EXPECT_FALSE(m.draggingOffset);
    EXPECT_EQ(m.displayOffset, -250 * 64);
    // A press away from both markers drags nothing.
    AcqHistogramModel n;
    n.Redraw();
    n.Press(150, 100);
    EXPECT_FALSE(n.draggingOffset || n.draggingGain);
    EXPECT_FALSE(n.Release(150, 100));

    // Arrow keys move the selected bar within the same limits.
    AcqHistogramModel k;
    k.offsetMarker = 0;
    k.gainMarker = 6;
    k.MoveByKey(AcqHistogramModel::Key::Up);
    EXPECT_EQ(k.selectedBar, 1);
    k.MoveByKey(AcqHistogramModel::Key::Left);
    k.MoveByKey(AcqHistogramModel::Key::Left);
    EXPECT_EQ(k.gainMarker, 5);
    EXPECT_EQ(k.offsetMarker, 0);
    k.MoveByKey(AcqHistogramModel::Key::Down);
    k.MoveByKey(AcqHistogramModel::Key::Right);
    EXPECT_EQ(k.offsetMarker, 1);
    EXPECT_EQ(k.gainMarker, 5);

    // Set Value: the gain below 1 counts as 1; a gain that is no number changes nothing.
    AcqHistogramModel v;
    EXPECT_TRUE(v.SetValues("2.5", "-128"));
    EXPECT_EQ(v.gain, 25);
    EXPECT_EQ(v.displayOffset, -128);
    EXPECT_EQ(v.GainText(), "2.5");
    EXPECT_TRUE(v.SetValues("0.2", "0"));
    EXPECT_EQ(v.gain, 10);
    EXPECT_FALSE(v.SetValues("abc", "500"));
    EXPECT_EQ(v.gain, 10);
    EXPECT_EQ(v.displayOffset, 0);
}
