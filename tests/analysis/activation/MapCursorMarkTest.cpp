// The cursor mark rule of the map windows.
#include "analysis/activation/CursorMark.h"

#include <gtest/gtest.h>

namespace {

// Checks the shape and exact box of the cursor mark for one cursor pixel over zoom, radius and
// filter settings.
TEST(MapCursorMark, ShapeTable)
{
    struct Case {
        const char* what;
        int z, r;
        bool circle, soft;
        CursorMarkShape want;
    };
    // At zoom 2 this pixel starts at (20, 34); circle radius 2 adds 2 * 2 + 2 on each side: 14 ..
    // 28, 28 .. 42.
    const QPoint o(10, 20), c(5, 7);
    for (const Case& k : {
             Case{"soft-cubic first", 2, 3, true, true, {false, 17, 31, 23, 37}},
             Case{"radius 0", 2, 0, true, false, {false, 17, 31, 24, 38}},
             Case{"radius 0 at zoom 1", 1, 0, false, false, {false, 12, 24, 18, 30}},
             Case{"circle", 2, 2, true, false, {true, 14, 28, 28, 42}},
             Case{"square", 3, 1, false, false, {false, 20, 36, 33, 49}},
         })
        EXPECT_EQ(CursorMarkBox(o, c, k.z, k.r, k.circle, k.soft), k.want) << k.what;
}

}  // namespace
