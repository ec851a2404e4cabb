// The typed region of the ROI monitor (checks and error texts) and the
// handles that drag it on the live image.
#include "acquisition/AcqRoiMonitor.h"

#include <gtest/gtest.h>

#include <array>

TEST(AcqRoiMonitor, TypedRectanglesAndCirclesAreCheckedInOrder)
{
    struct Rect {
        const char *l, *t, *r, *b, *error;
    };
    for (const Rect c : {Rect{"10", "20", "5", "8", ""}, Rect{"96", "0", "1", "1", "Error:Left-Top(X)"},
                         Rect{"-1", "0", "1", "1", "Error:Left-Top(X)"},
                         Rect{"0", "64", "1", "1", "Error:Left-Top(Y)"},
                         Rect{"0", "0", "x", "1", "Error:Right-Bottom(X)"},
                         Rect{"0", "0", "1", "", "Error:Right-Bottom(Y)"}}) {
        SCOPED_TRACE(c.error);
        AcqRoi roi;
        EXPECT_EQ(SetRoiRectangle(roi, 96, 64, c.l, c.t, c.r, c.b), c.error);
        if (!*c.error) {  // stored with its corners in order
            EXPECT_EQ((std::array{roi.x1, roi.y1, roi.x2, roi.y2}), (std::array{5, 8, 10, 20}));
        }
    }
    struct Circle {
        const char *x, *y, *r, *error;
    };
    for (const Circle c : {Circle{"48", "32", "25", ""}, Circle{"20", "20", "25", "Error:Raduis(0-25)"},
                           Circle{"48", "32", "26", "Error:Raduis(0-25)"},
                           Circle{"70", "32", "26", "Error:Raduis(0-25)"},
                           Circle{"96", "32", "1", "Error:Center(X)"},
                           Circle{"5", "-3", "1", "Error:Center(Y)"}}) {
        SCOPED_TRACE(c.error);
        AcqRoi roi;
        EXPECT_EQ(SetRoiCircle(roi, 96, 64, c.x, c.y, c.r), c.error);
    }
    EXPECT_EQ(ReadUnsignedText("  12abc"), 12);
    EXPECT_FALSE(ReadUnsignedText("+3"));
}

TEST(AcqRoiMonitor, HandlesPickAndDragTheRegionOnTheImage)
{
    AcqImageGeometry g;  // 96 x 64 shown in 384 x 256: 4 client pixels a pixel
    AcqRoi circle;
    circle.Centre(96, 64);  // centre (48, 32), radius 16
    EXPECT_EQ(PickRoiHandle(circle, g, 48 * 4 + 5, 32 * 4 - 5), 3);
    EXPECT_EQ(PickRoiHandle(circle, g, 48 * 4 + 6, 32 * 4), 0);
    EXPECT_TRUE(DragRoiHandle(circle, g, 3, 30 * 4, 20 * 4));
    EXPECT_EQ((std::array{circle.cx, circle.cy}), (std::array{30, 20}));
    // The circle's square would leave the image: the centre stays.
    EXPECT_FALSE(DragRoiHandle(circle, g, 3, 10 * 4, 20 * 4));
    EXPECT_EQ(circle.cx, 30);

    AcqRoi rect;
    rect.kind = 0;
    rect.x1 = 10;
    rect.y1 = 10;
    rect.x2 = 20;
    rect.y2 = 30;
    EXPECT_EQ(PickRoiHandle(rect, g, 40 + 4, 40 - 4), 1);
    EXPECT_EQ(PickRoiHandle(rect, g, 80, 120), 2);
    // Dragging the first corner past the second swaps them; the handle stays.
    EXPECT_TRUE(DragRoiHandle(rect, g, 1, 25 * 4, 40 * 4));
    EXPECT_EQ((std::array{rect.x1, rect.y1, rect.x2, rect.y2}), (std::array{20, 30, 25, 40}));
    EXPECT_FALSE(DragRoiHandle(rect, g, 2, 500, 10));  // outside the displayed image
}
