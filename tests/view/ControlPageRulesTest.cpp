// The Control page's rules: repairs and labels of ShowDataSettings, the
// vertical gain bars, the frame bars and edits, Start/End, zoom and step
// items, and the tab-scale arithmetic of the side-panel sheet.
#include "view/ControlPageRules.h"

#include "data/RmRecords.h"
#include "view/TabFontScale.h"

#include <gtest/gtest.h>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace controlpagerulestest {

namespace {

using namespace view::control;

// A neutral record cut down to 40 frames, so 39 is the last valid frame in the tests that use it.
// The two assignments must follow MakeNeutralRecord, which sets both fields itself, to 128 and
// 511.
struct Records {
    RmInfoBlock r;
    RmGeometry g;
    Records()
    {
        MakeNeutralRecord(r, g);
        g.frameCount = 40;
        r.endFrame = 39;
    }
};

TEST(ControlPageRules, ShowDataSettingsRepairsTheRecord)
{
    // Frame step, zoom, wave box and personal mark out of their sets are
    // repaired in the record (what the page shows is what the record holds).
    struct Case {
        const char* what;
        std::int16_t step;
        std::int32_t zoom;
        std::int16_t box;
        std::uint16_t pm;
        std::int16_t wantStep;
        int stepItem;
        std::int32_t wantZoom;
        int zoomItem;
        bool interpolationEnabled;
        std::int16_t wantBox;
        int boxItem;
        std::uint16_t wantPm;
        const char* pmLabel;
    };
    // Steps 1 to 10 are items 0 to 9 and 100 is item 10, so step 50 has no item and becomes 100,
    // while 0 becomes 1. Zoom 5 falls back to 2, wave box 250 to 400, and mark 40 to 0, because
    // with 40 frames the last one is 39.
    const Case cases[] = {
        {"step 50", 50, 2, 400, 0, 100, 10, 2, 1, true, 400, 3, 0, " "},
        {"step 0", 0, 2, 150, 5, 1, 0, 2, 1, true, 150, 0, 5, "PM=5 frm"},
        {"step 7", 7, 1, 300, 39, 7, 6, 1, 0, true, 300, 2, 39, "PM=39 frm"},
        {"zoom 5", 1, 5, 200, 0, 1, 0, 2, 1, true, 200, 1, 0, " "},
        {"zoom 6", 1, 6, 250, 40, 1, 0, 6, 4, false, 400, 3, 0, " "},
        {"zoom 8, quarter", 1, 8, 400, 0, 1, 0, 8, 5, false, 400, 3, 0, " "},
        {"zoom -4", 1, -4, 400, 0, 1, 0, -4, 7, true, 400, 3, 0, " "},
    };
    for (const Case& c : cases) {
        Records x;
        x.r.movieStep = c.step;
        x.r.zoom = c.zoom;
        x.r.waveSize = c.box;
        // Starts switched on, so the rows with zoom 6 and 8 show that disabling interpolation also
        // clears it in the record.
        x.r.interpolation = 1;
        x.g.personalMarkFrame = c.pm;
        const PageState s = ShowDataSettings(x.r, x.g);
        EXPECT_EQ(x.r.movieStep, c.wantStep) << c.what;
        EXPECT_EQ(s.stepItem, c.stepItem) << c.what;
        EXPECT_EQ(x.r.zoom, c.wantZoom) << c.what;
        EXPECT_EQ(s.zoomItem, c.zoomItem) << c.what;
        EXPECT_EQ(s.interpolationEnabled, c.interpolationEnabled) << c.what;
        EXPECT_EQ(x.r.interpolation, c.interpolationEnabled ? 1 : 0) << c.what;
        EXPECT_EQ(x.r.waveSize, c.wantBox) << c.what;
        EXPECT_EQ(s.waveSizeItem, c.boxItem) << c.what;
        EXPECT_EQ(x.g.personalMarkFrame, c.wantPm) << c.what;
        EXPECT_EQ(s.personalMarkLabel, c.pmLabel) << c.what;
    }
}

TEST(ControlPageRules, ShowDataSettingsBarsAndLabels)
{
    Records x;
    x.r.monitorGain = 10;
    x.r.analogGain = 0;
    x.r.imageGain = 50;
    x.r.threshold = 20;
    x.r.waveFilterTime = 3;
    x.r.spatialRadius = 2;
    x.r.cursorCount = 9;  // out of 1..4: becomes 1
    // Eight slots, with -1 for one not in use; such a slot gets a blank label. The 55 lies past
    // the last frame, 39, on purpose: only the bar is limited, while the label and the record keep
    // 55.
    x.r.frameCursors = {55, -1, 7, -1, -1, -1, -1, -1};
    x.r.startFrame = 3;
    x.r.endFrame = 60;
    x.r.regionFrame = -1;
    PageState s = ShowDataSettings(x.r, x.g);
    EXPECT_EQ(s.monitorGainLabel, "1.0");
    EXPECT_EQ(s.monitorGainPos, 54);
    EXPECT_EQ(s.analogGainLabel, "0.0");
    EXPECT_EQ(s.analogGainPos, 58);
    EXPECT_EQ(s.imageGainPos, 30);
    EXPECT_EQ(s.imageGainLabel, " 50");
    EXPECT_EQ(s.thresholdPos, 108);
    EXPECT_EQ(s.timeConstantPos, 8);
    // The bar runs opposite to the radius: 2 sits at 23, and ApplyVertical reads 24 as 1. The
    // label gives the side of the square, 2 x 2 + 1 = 5, until circle is set and it shows the
    // radius itself.
    EXPECT_EQ(s.spatialPos, 23);
    EXPECT_EQ(s.spatialLabel, "5x5");
    EXPECT_EQ(x.r.cursorCount, 1);
    EXPECT_EQ(s.cursorPos, 39);  // 55 shown at the last frame; the record keeps it
    EXPECT_EQ(x.r.frameCursors[0], 55);
    EXPECT_EQ(s.endPos, 39);
    EXPECT_EQ(s.startPos, 3);
    EXPECT_EQ(s.cursorLabels[0], " 55");
    EXPECT_EQ(s.cursorLabels[1], " ");
    EXPECT_EQ(s.cursorLabels[2], "  7");
    EXPECT_EQ(s.regionButton, "region Set");
    EXPECT_EQ(s.regionLabel, std::string(11, ' '));
    x.r.circle = 1;
    x.r.regionFrame = 12;
    s = ShowDataSettings(x.r, x.g);
    EXPECT_EQ(s.spatialLabel, "r=2");
    EXPECT_EQ(s.regionButton, "clear");
    EXPECT_EQ(s.regionLabel, "12 frm");

    // One frame: every frame bar spans 0..0.
    x.g.frameCount = 1;
    s = ShowDataSettings(x.r, x.g);
    EXPECT_EQ(s.barMax, 0);
    EXPECT_EQ(s.cursorPos, 0);
    EXPECT_EQ(s.endPos, 0);
}

TEST(ControlPageRules, DisplayFlagsEnableTheGainsAndEnd)
{
    struct Case {
        std::int16_t flags;
        bool image, wave, end;
    };
    // Bit 4 (16) disables both gains and bit 1 (2) disables End, independently of each other; 19
    // sets both together with bit 0.
    const Case cases[] = {
        {0, true, true, true},
        {1, true, true, true},  // bit 0 alone is undone by bit 4's rule
        {2, true, true, false},
        {16, false, false, true},
        {19, false, false, false},
    };
    for (const Case& c : cases) {
        Records x;
        x.r.divFlags = c.flags;
        const PageState s = ShowDataSettings(x.r, x.g);
        EXPECT_EQ(s.imageGainEnabled, c.image) << c.flags;
        EXPECT_EQ(s.waveGainEnabled, c.wave) << c.flags;
        EXPECT_EQ(s.endEnabled, c.end) << c.flags;
    }
}

// A page step is ten positions and is made only when the result stays strictly inside the range.
// MonitorGain ends at 55, so 44 goes to 54 but 45 stays, and 11 goes to 1 but 10 stays.
// TimeConstant runs only from 1 to 10, too short for a page step, so paging never moves it.
TEST(ControlPageRules, VerticalBarsNeverPageToAnEnd)
{
    struct Case {
        Bar bar;
        int pos;
        ScrollCode code;
        int expected;
    };
    const Case cases[] = {
        {Bar::MonitorGain, 0, ScrollCode::LineUp, 0},
        {Bar::MonitorGain, 55, ScrollCode::LineDown, 55},
        {Bar::MonitorGain, 10, ScrollCode::PageUp, 10},  // not above 10
        {Bar::MonitorGain, 11, ScrollCode::PageUp, 1},
        {Bar::MonitorGain, 44, ScrollCode::PageDown, 54},
        {Bar::MonitorGain, 45, ScrollCode::PageDown, 45},
        {Bar::Threshold, 118, ScrollCode::PageDown, 118},
        {Bar::Threshold, 117, ScrollCode::PageDown, 127},
        {Bar::ImageGain, 36, ScrollCode::PageDown, 36},
        {Bar::Spatial, 25, ScrollCode::LineDown, 25},
        {Bar::TimeConstant, 1, ScrollCode::LineUp, 1},
        {Bar::TimeConstant, 2, ScrollCode::LineUp, 1},
        {Bar::TimeConstant, 10, ScrollCode::LineDown, 10},
        {Bar::TimeConstant, 5, ScrollCode::PageUp, 5},
        {Bar::TimeConstant, 5, ScrollCode::PageDown, 5},
        {Bar::AnalogGain, 107, ScrollCode::PageDown, 107},
        {Bar::AnalogGain, 58, ScrollCode::ThumbTrack, 77},
        {Bar::AnalogGain, 58, ScrollCode::Other, 58},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollVertical(c.bar, c.pos, c.code, 77), c.expected)
            << int(c.bar) << " " << c.pos << " " << int(c.code);
}

TEST(ControlPageRules, VerticalBarsWriteTheirField)
{
    // Each call turns a bar position into the stored value, writes it to the bar's field and
    // returns the label. This is no exact inverse of ShowDataSettings: a monitor gain of 10 is
    // shown at 54, but scrolling to 54 stores 12.
    RmInfoBlock r;
    EXPECT_EQ(ApplyVertical(Bar::MonitorGain, 54, r), "1.2");
    EXPECT_EQ(r.monitorGain, 12);
    EXPECT_EQ(ApplyVertical(Bar::AnalogGain, 58, r), "0.1");  // "%g" after a scroll
    EXPECT_EQ(r.analogGain, 1);
    // The gain is held in tenths, and %g drops a zero fraction, so the top position reads 200 and
    // not 200.0.
    EXPECT_EQ(ApplyVertical(Bar::AnalogGain, 0, r), "200");
    EXPECT_EQ(ApplyVertical(Bar::Threshold, 108, r), " 20");
    EXPECT_EQ(r.threshold, 20);
    EXPECT_EQ(ApplyVertical(Bar::ImageGain, 30, r), " 50");
    EXPECT_EQ(ApplyVertical(Bar::WaveGain, 0, r), "9000");
    EXPECT_EQ(r.waveGain, 9000);
    EXPECT_EQ(ApplyVertical(Bar::TimeConstant, 10, r), "  1");
    r.circle = 0;
    EXPECT_EQ(ApplyVertical(Bar::Spatial, 24, r), "3x3");
    EXPECT_EQ(r.spatialRadius, 1);
}

TEST(ControlPageRules, FrameBarsAndEdits)
{
    const int n = 30;
    EXPECT_EQ(ScrollFrame(27, ScrollCode::LineDown, 0, n), 28);
    EXPECT_EQ(ScrollFrame(28, ScrollCode::LineDown, 0, n), 28);  // the arrow stops at N - 2
    EXPECT_EQ(ScrollFrame(5, ScrollCode::ThumbTrack, 29, n), 29);  // the thumb reaches N - 1
    EXPECT_EQ(ScrollFrame(5, ScrollCode::ThumbPosition, 90, n), 29);
    EXPECT_EQ(ScrollFrame(10, ScrollCode::PageUp, 0, n), 10);
    EXPECT_EQ(ScrollFrame(11, ScrollCode::PageUp, 0, n), 1);
    EXPECT_EQ(ScrollFrame(18, ScrollCode::PageDown, 0, n), 28);
    EXPECT_EQ(ScrollFrame(19, ScrollCode::PageDown, 0, n), 19);
    EXPECT_EQ(ScrollFrame(0, ScrollCode::LineUp, 0, n), 0);
    // With one frame the arrow's limit N - 2 is -1, so the result must be held at 0 for each code.
    for (ScrollCode code : {ScrollCode::LineUp, ScrollCode::LineDown, ScrollCode::PageUp,
                            ScrollCode::PageDown, ScrollCode::ThumbTrack})
        EXPECT_EQ(ScrollFrame(0, code, 0, 1), 0) << int(code);

    struct Edit {
        const char* text;
        int expected;
    };
    // Frames 0 to 29 are accepted, with blanks and line ends around them ignored. Anything else
    // gives 0, not the nearest frame: 30 becomes 0, and 4x is refused as a whole rather than read
    // as 4.
    const Edit edits[] = {{"12", 12}, {" 29\r\n", 29}, {"30", 0},  {"-1", 0},
                          {"abc", 0}, {"", 0},         {"4x", 0}, {"99999999999999", 0}};
    for (const Edit& e : edits) EXPECT_EQ(ParseFrameEdit(e.text, n), e.expected) << e.text;
    bool ok = true;
    EXPECT_EQ(ParseOffset("-250", &ok), -250);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ParseOffset("x", &ok), 0);
    EXPECT_FALSE(ok);
}

TEST(ControlPageRules, StartAndEndKeepTheirOrder)
{
    Records x;
    x.r.startFrame = 2;
    x.r.endFrame = 3;
    EXPECT_TRUE(SetStart(x.r, x.g, 5, false));  // Start 5 with End 3: both 5
    EXPECT_EQ(x.r.startFrame, 5);
    EXPECT_EQ(x.r.endFrame, 5);
    // The return value is true when the other limit had to move too, as End 1 pulling Start down
    // from 5 does; End 20 leaves Start alone and gives false.
    EXPECT_TRUE(SetEnd(x.r, 1));
    EXPECT_EQ(x.r.startFrame, 1);
    EXPECT_EQ(x.r.endFrame, 1);
    EXPECT_FALSE(SetEnd(x.r, 20));
    EXPECT_EQ(x.r.startFrame, 1);

    // A fixed time span: end = start + trunc(span x 10 / sampling), at most N - 1.
    x.r.divFlags = 2;
    x.r.divTime = 1.25f;
    x.g.samplingTime = 2.0f;
    // The span adds trunc(1.25 x 10 / 2.0) = trunc(6.25) = 6 frames. From 35 that would be 41,
    // past the last frame, so End stops at 39.
    SetStart(x.r, x.g, 4, true);
    EXPECT_EQ(x.r.endFrame, 4 + 6);
    SetStart(x.r, x.g, 35, true);
    EXPECT_EQ(x.r.endFrame, 39);
    x.g.samplingTime = 0;  // no sampling time: the span adds nothing
    SetStart(x.r, x.g, 7, true);
    EXPECT_EQ(x.r.endFrame, 7);
}

TEST(ControlPageRules, StepItemsZoomAndNextFrame)
{
    EXPECT_EQ(StepOfItem(0), 1);
    EXPECT_EQ(StepOfItem(9), 10);
    EXPECT_EQ(StepOfItem(10), 100);
    bool warn = false;
    EXPECT_EQ(ZoomOfItem(3, 299, &warn), 4);
    EXPECT_FALSE(warn);
    // The second argument decides: at 300 item 3 falls back from 4 to 2 and raises the warning.
    // The next call, item 6 at 400, keeps its -2 and also shows that the flag is written back to
    // false.
    EXPECT_EQ(ZoomOfItem(3, 300, &warn), 2);
    EXPECT_TRUE(warn);
    EXPECT_EQ(ZoomOfItem(6, 400, &warn), -2);
    EXPECT_FALSE(warn);

    RmInfoBlock r;
    r.startFrame = 10;
    r.endFrame = 20;
    r.movieStep = 3;
    EXPECT_EQ(NextStepFrame(19, r), 10);  // 22 is past the end
    // From 17 the step lands exactly on End, which still counts as inside; one that passes End
    // wraps to Start.
    EXPECT_EQ(NextStepFrame(17, r), 20);
}

TEST(ControlPageRules, NeutralRecord)
{
    RmInfoBlock r;
    RmGeometry g;
    // Set beforehand so that the check proves the name is cleared, not merely empty by default.
    r.displayName = "x";
    MakeNeutralRecord(r, g);
    EXPECT_EQ(r.displayName, "");
    EXPECT_EQ(r.cursorCount, 1);
    EXPECT_EQ(r.frameCursors[0], 1);
    EXPECT_EQ(r.frameCursors[7], -1);
    EXPECT_EQ(r.endFrame, 511);
    EXPECT_EQ(r.monitorGain, 10);
    EXPECT_EQ(r.filterMode, 2);
    EXPECT_EQ(r.regionFrame, -1);
    EXPECT_EQ(g.frameCount, 128);
}

TEST(TabFontScale, DivisorAndScaling)
{
    struct Case {
        const char* tabPrm;
        int engMode;
        double expected;
    };
    // A number above 0 is the divisor itself. Otherwise engMode 1 gives 4.5 and engMode 0 the
    // page's own value, the 6.0 passed as last argument.
    const Case cases[] = {
        {"0", 1, 4.5}, {"0", 0, 6.0}, {"5.25", 0, 5.25}, {"3", 1, 3.0},
        {"-2", 1, 4.5},  // not above 0: taken as "0"
        {"abc", 0, 6.0}, {"", 1, 4.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(view::TabDivisor(c.tabPrm, c.engMode, 6.0), c.expected) << c.tabPrm;
    // "EngMode" 0 with the page's own font keeps the width.
    EXPECT_EQ(view::ScaleHorizontal(233, 6.0, view::TabDivisor("0", 0, 6.0)), 233);
    EXPECT_EQ(view::ScaleHorizontal(100, 6.0, 4.5), 133);
    EXPECT_EQ(view::ScaleVertical(574, 15, 15), 574);
    // 10 x 3 / 4 = 7.5: the fraction is dropped, not rounded up.
    EXPECT_EQ(view::ScaleVertical(10, 3, 4), 7);
    EXPECT_TRUE(view::IsTabParameterNumber("4.5"));
    EXPECT_FALSE(view::IsTabParameterNumber("four"));
}

}  // namespace

}  // namespace controlpagerulestest
