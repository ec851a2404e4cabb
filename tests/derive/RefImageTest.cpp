// Reference image substitution: the camera path (whole frames rebuilt, pixel
// replication, the paste offset table, the result's ROI and point scale),
// the plain resampled path, the refusal of frames of different multiples,
// and the measurements used themselves getting their own ROI back.
#include "derive/RefImage.h"

#include "DeriveFixture.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

namespace {

using derivefx::At;
using derivefx::Make;
using derivefx::DataShape;

// A cropped camera recording saved at its ROI size (frame = ROI).
DataShape Camera(const char* name, int w, int h, int base)
{
    DataShape s;
    s.name = name;
    s.path = std::string("/tmp/derive/") + name + ".gsd";
    s.width = w;
    s.height = h;
    s.frames = 2;
    s.value = [base](int k, int x, int y) {
        return std::int16_t(k < 0 ? base + x + 1000 * (y % 7) : base + 3 * x + 5 * y + k);
    };
    return s;
}

}  // namespace

TEST(RefImage, CameraPathSameSize)
{
    auto c = Make(Camera("C", 376, 252, 100));
    auto d = Make(Camera("D", 376, 252, 20000));
    ASSERT_TRUE(c && d);
    auto made = derive::SubstituteRefImageWithOffset(*c, *d, 0, 0, {});
    ASSERT_TRUE(made);
    const RmGeometry& g = made->m_geometry;
    EXPECT_EQ(g.width, 384);
    EXPECT_EQ(g.height, 256);
    EXPECT_EQ(QRect(g.roiX, g.roiY, g.roiWidth, g.roiHeight), QRect(5, 2, 376, 252));
    EXPECT_EQ(made->m_info.pointScale, 1);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{100, 50}, std::pair{375, 251}}) {
        EXPECT_EQ(At(*made, -1, x + 5, y + 2), At(*d, -1, x, y)) << x << "," << y;
        EXPECT_EQ(At(*made, 1, x + 5, y + 2), At(*c, 1, x, y)) << x << "," << y;
    }
    EXPECT_NE(made->GetName().find("C(ref)D"), std::string::npos);
}

TEST(RefImage, CameraPathReplicatesThePairOfSizes)
{
    auto c = Make(Camera("C", 184, 124, 100));
    auto d = Make(Camera("D", 376, 252, 20000));
    ASSERT_TRUE(c && d);
    auto made = derive::SubstituteRefImageWithOffset(*c, *d, 0, 0, {});
    ASSERT_TRUE(made);
    const RmGeometry& g = made->m_geometry;
    EXPECT_EQ(QRect(g.roiX, g.roiY, g.roiWidth, g.roiHeight), QRect(10, 4, 368, 248));
    EXPECT_EQ(made->m_info.pointScale, 2);
    // Frames: C's pixel (x, y) sits at (x + 5, y + 2) of its rebuilt frame,
    // replicated 2 x 2.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{50, 60}, std::pair{183, 123}})
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                ASSERT_EQ(At(*made, 1, 2 * (x + 5) + dx, 2 * (y + 2) + dy), At(*c, 1, x, y));
    // Background: the chosen one's rebuilt frame pasted with x - 6.
    for (auto [x, y] : {std::pair{6, 0}, std::pair{200, 100}, std::pair{383, 255}})
        EXPECT_EQ(At(*made, -1, x, y), x - 6 - 5 >= 0 && x - 6 - 5 < 376 && y - 2 >= 0 && y - 2 < 252
                                           ? At(*d, -1, x - 6 - 5, y - 2)
                                           : 0)
            << x << "," << y;
}

TEST(RefImage, DifferentMultiplesAreRefusedAndOwnRoisComeBack)
{
    // Whole camera frames (multiples of 48) are used themselves.
    DataShape cs = Camera("C", 192, 128, 100);
    cs.roiX = 5;
    cs.roiY = 2;
    cs.roiWidth = 184;
    cs.roiHeight = 124;
    DataShape ds = Camera("D", 384, 128, 200);  // twice as wide, as high
    ds.roiX = 7;
    ds.roiY = 1;
    ds.roiWidth = 376;
    ds.roiHeight = 124;
    auto c = Make(cs);
    auto d = Make(ds);
    ASSERT_TRUE(c && d);
    msg::ScopedMessageCapture capture;
    EXPECT_FALSE(derive::SubstituteRefImageWithOffset(*c, *d, 0, 0, {}));
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_NE(capture.Messages()[0].find("Error[VIEW 0179]: can not change ref image"),
              std::string::npos);
    EXPECT_EQ(QRect(c->m_geometry.roiX, c->m_geometry.roiY, c->m_geometry.roiWidth,
                    c->m_geometry.roiHeight),
              QRect(5, 2, 184, 124));
    EXPECT_EQ(QRect(d->m_geometry.roiX, d->m_geometry.roiY, d->m_geometry.roiWidth,
                    d->m_geometry.roiHeight),
              QRect(7, 1, 376, 124));
}

TEST(RefImage, OffsetTable)
{
    struct Case {
        int qw, qh, pw, ph, x, y;
    };
    const Case cases[] = {{384, 256, 192, 128, -6, 0}, {384, 256, 96, 64, 8, 2},
                          {192, 128, 96, 64, 6, 0},    {192, 128, 48, 32, 4, 0},
                          {384, 256, 384, 256, 0, 0},  {96, 64, 48, 32, 0, 0}};
    for (const Case& c : cases) {
        std::int32_t x = 99, y = 99;
        derive::CameraPasteOffset(c.qw, c.qh, c.pw, c.ph, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(RefImage, SmallerChosenBackgroundIsResampled)
{
    DataShape cs = Camera("C", 20, 16, 100);
    DataShape ds = Camera("D", 10, 8, 3000);
    ds.value = [](int k, int, int) { return std::int16_t(k < 0 ? 3000 : 0); };
    auto c = Make(cs);
    auto d = Make(ds);
    ASSERT_TRUE(c && d);
    auto made = derive::SubstituteRefImage(*c, *d, {});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->m_geometry.width, 20);  // nothing enlarged
    EXPECT_EQ(At(*made, -1, 10, 8), 3000);  // a flat background stays flat
    EXPECT_EQ(At(*made, 1, 3, 4), At(*c, 1, 3, 4));
}
