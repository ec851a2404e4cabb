// The wave panel rules of the single-beat APD window.
#include "analysis/activation/ApdWavePanel.h"

#include <gtest/gtest.h>

namespace {

using processing::ScrollCode;

TEST(ApdWavePanel, FramesMarkersAndBands)
{
    // Frames a .. e = 10 .. 210 on a 400-pixel box.
    EXPECT_EQ(ApdPanelX(10, 10, 210, 400), 20);
    EXPECT_EQ(ApdPanelX(210, 10, 210, 400), 420);
    EXPECT_EQ(ApdPanelX(11, 10, 210, 400), 22);
    EXPECT_EQ(ApdPanelX(5, 10, 210, 400), 10);  // before a: left of the box
    EXPECT_EQ(ApdPanelX(50, 50, 50, 400), 20);  // empty range
    // Bands are cut to the box.
    EXPECT_EQ(ApdPanelBand(0, 300, 10, 210, 400), std::make_pair(20, 420));
    EXPECT_EQ(ApdPanelBand(60, 110, 10, 210, 400), std::make_pair(120, 220));
    // Markers at x = 20 and 20 + w give the snapshot's start and end frames.
    EXPECT_EQ(ApdMarkerFrame(20, 10, 210, 400, 300), 10);
    EXPECT_EQ(ApdMarkerFrame(420, 10, 210, 400, 300), 210);
    EXPECT_EQ(ApdMarkerFrame(100, 10, 210, 400, 300), 50);
    // Dragged past the frames: kept within 0 .. T - 1.
    EXPECT_EQ(ApdMarkerFrame(-500, 10, 210, 400, 300), 0);
    EXPECT_EQ(ApdMarkerFrame(900, 10, 210, 400, 220), 219);
    EXPECT_EQ(ApdMarkerFrame(300, 10, 210, 0, 300), 10);
}

TEST(ApdWavePanel, PixelsScrollsAndPoints)
{
    // Zoom 2: a drag to (70, 50) moves the wave to pixel (30, 20).
    EXPECT_EQ(ApdPanelPixel(QPoint(70, 50), 2), QPoint(30, 20));
    EXPECT_EQ(ApdPanelPixel(QPoint(50, 30), 2), QPoint(20, 10));
    EXPECT_EQ(ApdPanelPixel(QPoint(20, 15), -2), QPoint(20, 10));
    EXPECT_EQ(ApdPanelPixel(QPoint(20, 15), 1), QPoint(10, 5));
    struct Case {
        int level;
        ScrollCode code;
        int thumb, want;
    };
    const Case cases[] = {
        {11, ScrollCode::PageUp, 0, 11},   {12, ScrollCode::PageUp, 0, 2},
        {90, ScrollCode::PageDown, 0, 90}, {89, ScrollCode::PageDown, 0, 99},
        {1, ScrollCode::LineUp, 0, 1},     {100, ScrollCode::LineDown, 0, 100},
        {50, ScrollCode::LineUp, 0, 49},   {50, ScrollCode::ThumbTrack, 77, 77},
        {50, ScrollCode::Other, 77, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepLevelScroll(c.level, c.code, c.thumb), c.want) << c.level;
    const auto p = ApdDefaultWavePoints(64, 48);
    EXPECT_EQ(p[0], QPoint(22, 14));
    EXPECT_EQ(p[3], QPoint(42, 34));
}

}  // namespace
