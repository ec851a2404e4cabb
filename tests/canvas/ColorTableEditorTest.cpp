#include "canvas/ColorTableEditor.h"

#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Editor = ColorTableEditor;

ColorTable MakeTable(const std::function<int(int)>& red, const std::function<int(int)>& green,
                     const std::function<int(int)>& blue)
{
    ColorTable t{};
    for (int i = 0; i < 256; ++i)
        t.SetRgb(i, std::uint8_t(red(i)), std::uint8_t(green(i)), std::uint8_t(blue(i)));
    return t;
}

ColorTable Grey()
{
    auto id = [](int i) { return i; };
    return MakeTable(id, id, id);
}

std::vector<int> Levels(const Editor& e, int ch)
{
    std::vector<int> out;
    for (QPoint p : e.Points(ch)) out.push_back(p.x() - 50);
    return out;
}

int RedRamp(int i)
{
    return i <= 100 ? 0 : std::min(255, 3 * (i - 100));
}

TEST(ColorTableEditorTest, ControlPointsOfALinearTable)
{
    Editor e;
    e.Start(Grey());
    EXPECT_EQ(e.GetChannel(), Editor::kRed);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(Levels(e, ch), (std::vector<int>{0, 127, 255})) << ch;
        EXPECT_EQ(e.Kinds(ch), (std::vector<int>{1, 2, 1})) << ch;
        EXPECT_EQ(e.Points(ch)[1], QPoint(177, 600 - 127 / 2));
    }
}

TEST(ColorTableEditorTest, ControlPointsWhereTheSlopeChanges)
{
    Editor e;
    e.Start(MakeTable(
        RedRamp, [](int) { return 0; }, [](int i) { return i; }));
    EXPECT_EQ(Levels(e, Editor::kRed), (std::vector<int>{0, 51, 101, 144, 186, 220, 255}));
    EXPECT_EQ(e.Kinds(Editor::kRed), (std::vector<int>{1, 2, 1, 2, 1, 2, 1}));
    // A flat channel is a straight run too.
    EXPECT_EQ(Levels(e, Editor::kGreen), (std::vector<int>{0, 127, 255}));
}

TEST(ColorTableEditorTest, DraggingTheFirstPointChangesOnlyItsValue)
{
    Editor e;
    e.Start(Grey());
    ASSERT_TRUE(e.Press(QPoint(52, 598)));  // on point 0 at (50, 600)
    ASSERT_TRUE(e.PointDragOn());
    EXPECT_EQ(e.HeldPoint(), 0);
    ASSERT_TRUE(e.Move(QPoint(80, 500)));  // sideways too: only the height counts
    EXPECT_EQ(e.Points(Editor::kRed)[0], QPoint(50, 500));
    const ColorTable& t = e.Table();
    EXPECT_EQ(t.Red(0), 200);
    // The line to the right neighbour (level 127, value 126) is redrawn.
    EXPECT_GT(t.Red(60), 60);
    EXPECT_EQ(t.Red(126), 126);
    for (int i = 127; i < 256; ++i) EXPECT_EQ(t.Red(i), i) << i;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(t.Green(i), i);
        EXPECT_EQ(t.Blue(i), i);
    }
    e.Release();
    EXPECT_FALSE(e.PointDragOn());
    EXPECT_EQ(e.Points(Editor::kRed)[0], QPoint(50, 500));
}

TEST(ColorTableEditorTest, DraggingPastTheLeftNeighbourCollapsesIt)
{
    Editor e;
    e.Start(MakeTable(
        RedRamp, [](int) { return 0; }, [](int) { return 0; }));
    ASSERT_TRUE(e.Press(QPoint(151, 599)));  // point 2: level 101, value 3
    ASSERT_EQ(e.HeldPoint(), 2);
    ASSERT_TRUE(e.Move(QPoint(90, 550)));  // level 40, value 100
    const auto& pts = e.Points(Editor::kRed);
    EXPECT_EQ(pts[2], QPoint(90, 550));
    EXPECT_EQ(pts[1], QPoint(90, 550));  // passed over: collapsed onto the held point
    const ColorTable& t = e.Table();
    EXPECT_EQ(t.Red(0), 0);
    EXPECT_EQ(t.Red(20), 50);  // left line 0 -> 100 over levels 0..40
    EXPECT_NEAR(t.Red(40), 100, 1);
    EXPECT_EQ(t.Red(144), 132);  // right neighbour keeps its value
    EXPECT_LT(t.Red(100), 120);
    EXPECT_GT(t.Red(100), 100);
    e.Release();
    // Rebuilt from the table: a bend where the dragged point now stands.
    const auto levels = Levels(e, Editor::kRed);
    EXPECT_TRUE(
        std::any_of(levels.begin(), levels.end(), [](int l) { return l >= 38 && l <= 42; }));
}

TEST(ColorTableEditorTest, DraggingTheLastPointSetsEntry255)
{
    Editor e;
    e.Start(Grey());
    ASSERT_TRUE(e.Press(QPoint(305, 473)));  // last point: (305, 600 - 127)
    ASSERT_EQ(e.HeldPoint(), 2);
    ASSERT_TRUE(e.Move(QPoint(200, 550)));  // value 100, x stays 305
    EXPECT_EQ(e.Points(Editor::kRed)[2], QPoint(305, 550));
    EXPECT_EQ(e.Table().Red(255), 100);
    EXPECT_EQ(e.Table().Red(127), 126);
}

TEST(ColorTableEditorTest, BarDragStretchesAllChannels)
{
    Editor e;
    e.Start(Grey());
    ASSERT_TRUE(e.Press(QPoint(150, 410)));  // level 100 on the bar
    ASSERT_TRUE(e.BarDragOn());
    EXPECT_EQ(e.StretchStart(), 100);
    ASSERT_TRUE(e.Move(QPoint(200, 300)));  // level 150 (the height does not matter)
    EXPECT_EQ(e.StretchCurrent(), 150);
    const ColorTable& t = e.Table();
    for (int ch = 0; ch < 3; ++ch) {
        const std::uint8_t* entry150 = t.Entry(150);
        EXPECT_EQ(entry150[ch], 100) << ch;  // S[100] now at 150
        EXPECT_EQ(t.Entry(0)[ch], 0);
        EXPECT_EQ(t.Entry(255)[ch], 255);
        EXPECT_EQ(t.Entry(75)[ch], 50);
    }
    // Beyond the bar the current level is held to 0..255.
    e.Move(QPoint(400, 410));
    EXPECT_EQ(e.StretchCurrent(), 255);
    e.Release();

    // A press on the bar and a release without moving change nothing.
    Editor still;
    still.Start(Grey());
    ASSERT_TRUE(still.Press(QPoint(120, 405)));
    still.Release();
    EXPECT_EQ(still.Table(), Grey());
}

TEST(ColorTableEditorTest, StretchFromLevelZeroIsGuarded)
{
    Editor e;
    const ColorTable start = MakeTable(
        RedRamp, [](int) { return 9; }, [](int i) { return i; });
    e.Start(start);
    // Drag the bend at level 101 onto level 0: a kind-1 point now stands at
    // level 0 behind point 0.
    ASSERT_TRUE(e.Press(QPoint(151, 599)));
    ASSERT_TRUE(e.Move(QPoint(50, 560)));
    ASSERT_EQ(e.Points(Editor::kRed)[2].x(), 50);
    e.StretchAllChannels(0, 100);  // levels up to 0 spread over nothing
    const ColorTable& t = e.Table();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(t.Red(i), e.SavedTable().Red(0)) << i;
}

TEST(ColorTableEditorTest, LevelShiftByTheScrollBar)
{
    // Red 50 + i/2: no bends, points at 0, 127 (kind 2) and 255.
    auto half = [](int i) { return 50 + i / 2; };
    const ColorTable base = MakeTable(half, half, half);
    Editor e;
    e.Start(base);
    EXPECT_EQ(e.Scroll(Editor::ScrollAction::LineRight), 1);
    for (int i = 1; i < 256; ++i) EXPECT_EQ(e.Table().Red(i), half(i - 1)) << i;
    // Entry 0 continues the first segment one level down: 50 - 0.488.
    EXPECT_EQ(e.Table().Red(0), 49);

    Editor left;
    left.Start(base);
    EXPECT_EQ(left.Scroll(Editor::ScrollAction::PageLeft), -10);
    for (int i = 0; i <= 245; ++i) EXPECT_EQ(left.Table().Green(i), half(i + 10)) << i;
    // Entries 246..255 continue the last segment's slope of 0.5.
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(left.Table().Green(246 + j), int(177 + (j + 1) * 0.5)) << j;

    // Positions: steps accumulate and stay within -60..60.
    Editor pos;
    pos.Start(base);
    struct Step {
        Editor::ScrollAction action;
        int thumb;
        int want;
    };
    const Step steps[] = {
        {Editor::ScrollAction::ThumbTrack, 55, 55},   {Editor::ScrollAction::PageRight, 0, 55},
        {Editor::ScrollAction::LineRight, 0, 56},     {Editor::ScrollAction::ThumbPosition, 99, 60},
        {Editor::ScrollAction::LineRight, 0, 60},     {Editor::ScrollAction::PageLeft, 0, 50},
        {Editor::ScrollAction::ThumbTrack, -60, -60}, {Editor::ScrollAction::LineLeft, 0, -60},
        {Editor::ScrollAction::PageLeft, 0, -60},     {Editor::ScrollAction::Other, 5, -60},
    };
    for (const Step& s : steps) EXPECT_EQ(pos.Scroll(s.action, s.thumb), s.want);
}

TEST(ColorTableEditorTest, ShiftWithCoincidingPointsIsGuarded)
{
    Editor e;
    e.Start(MakeTable(
        RedRamp, [](int) { return 0; }, [](int) { return 0; }));
    // Point 1 (level 51) dragged onto level 0: points 0 and 1 share x = 50.
    ASSERT_TRUE(e.Press(QPoint(101, 600)));
    ASSERT_EQ(e.HeldPoint(), 1);
    ASSERT_TRUE(e.Move(QPoint(50, 580)));
    ASSERT_EQ(e.Points(Editor::kRed)[0].x(), e.Points(Editor::kRed)[1].x());
    const int t0 = e.Table().Red(0);
    e.ShiftLevels(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e.Table().Red(i), t0) << i;  // no slope: the ends stay level
}

TEST(ColorTableEditorTest, BmpFrameGuardsTheCursorCount)
{
    RmInfoBlock info;
    info.frameCursors = {11, 22, 33, 44, 55, 66, 77, 88};
    struct Case {
        int count, frame;
    };
    const Case cases[] = {{1, 11}, {3, 33}, {8, 88}, {0, 11}, {-4, 11}, {12, 88}};
    for (const Case& c : cases) {
        info.cursorCount = c.count;
        EXPECT_EQ(Editor::BmpFrameOf(info), c.frame) << c.count;
    }
}

}  // namespace
