/*
 * Checks how changed canvas areas are collected and handed over. Add compares a new rectangle with
 * the newest entry only: it grows that entry to the union if they share a pixel, otherwise the
 * rectangle becomes the new head. TakeClipped returns the entries newest first, cut to the canvas,
 * and leaves the queue empty.
 */
#include "view/DirtyRectQueue.h"

#include <gtest/gtest.h>

namespace {

using view::DirtyRectQueue;

TEST(DirtyRectQueue, OverlappingChangesMergeIntoTheHead)
{
    DirtyRectQueue q;
    q.Add(QRect(0, 0, 100, 100));
    q.Add(QRect(50, 50, 100, 100));
    ASSERT_EQ(q.Size(), 1u);
    EXPECT_EQ(q.Rects()[0], QRect(0, 0, 150, 150));
}

TEST(DirtyRectQueue, OnlyTheHeadIsCompared)
{
    DirtyRectQueue q;
    q.Add(QRect(0, 0, 100, 100));
    q.Add(QRect(50, 50, 100, 100));  // merged: (0,0)-(150,150)
    q.Add(QRect(500, 500, 10, 10));  // disjoint: new head
    q.Add(QRect(10, 10, 10, 10));    // meets the old union, not the head: added again
    const std::vector<QRect> rects = q.Rects();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], QRect(10, 10, 10, 10));
    EXPECT_EQ(rects[1], QRect(500, 500, 10, 10));
    EXPECT_EQ(rects[2], QRect(0, 0, 150, 150));
}

TEST(DirtyRectQueue, RectanglesThatOnlyTouchStayApart)
{
    DirtyRectQueue q;
    q.Add(QRect(0, 0, 100, 100));
    q.Add(QRect(100, 0, 100, 100));  // shares the edge x 100 but no pixel
    EXPECT_EQ(q.Size(), 2u);
    // The head's last pixel is (199, 99). The union runs to 203 across and 103 down, hence 104 by
    // 104 from (100, 0).
    q.Add(QRect(199, 99, 5, 5));  // shares one pixel with the head
    ASSERT_EQ(q.Size(), 2u);
    EXPECT_EQ(q.Rects()[0], QRect(100, 0, 104, 104));
}

TEST(DirtyRectQueue, TakeClipsToTheCanvasHeadFirstAndEmpties)
{
    DirtyRectQueue q;
    q.Add(QRect(-20, -20, 60, 60));
    // Only 1024 - 1000 = 24 columns and 800 - 790 = 10 rows lie on the canvas.
    q.Add(QRect(1000, 790, 100, 100));
    q.Add(QRect(5000, 5000, 10, 10));  // outside the canvas
    const std::vector<QRect> rects = q.TakeClipped(1024, 800);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], QRect(1000, 790, 24, 10));
    EXPECT_EQ(rects[1], QRect(0, 0, 40, 40));
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.TakeClipped(1024, 800).empty());
}

}  // namespace
