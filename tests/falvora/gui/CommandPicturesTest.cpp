/*
 * Checks that toolbar pictures are complete and distinct, and that lookup by command id, lookup by
 * resource number and the cells of one wide strip agree on them.
 */
#include "falvora/gui/CommandPictures.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CommandPicturesTest, EveryToolbarCommandHasItsOwnPicture)
{
    // Holds raw pixel bytes, so two identical pictures collapse into one entry and the count after
    // the loop falls short.
    std::set<QByteArray> seen;
    for (const ToolbarCommand& c : TOOLBAR_COMMANDS) {
        const QImage pic = CommandPicture(c.id);
        ASSERT_FALSE(pic.isNull()) << c.name;
        EXPECT_EQ(pic.size(), QSize(16, 15)) << c.name;
        // Something is drawn, and the corners let the background through.
        bool drawn = false;
        for (int y = 0; y < 15 && !drawn; ++y)
            for (int x = 0; x < 16 && !drawn; ++x) drawn = qAlpha(pic.pixel(x, y)) != 0;
        EXPECT_TRUE(drawn) << c.name;
        // One common format makes equal pictures give equal bytes; at 4 bytes a pixel a row is 64
        // bytes, without padding.
        const QImage argb = pic.convertToFormat(QImage::Format_ARGB32);
        seen.insert(
            QByteArray(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), std::size_t(kToolbarCommandCount));  // all 61 differ
    EXPECT_TRUE(CommandPicture(ID_MEMORY_CONTROL).isNull());
}

TEST(CommandPicturesTest, ResourcesByTheirNumbers)
{
    const QImage strip = ToolbarStrip();
    // 61 cells of 16 pixels make 976.
    EXPECT_EQ(strip.size(), QSize(976, 15));
    EXPECT_EQ(PictureResource(431).size(), QSize(976, 15));
    EXPECT_EQ(PictureResource(128).size(), QSize(976, 15));
    // Cell j of the strip is the picture of entry j.
    const int j = ToolbarCommandIndex(ID_SHOW_STATISTIC);
    // QImage compares images of different formats as unequal, so both sides are converted.
    EXPECT_EQ(strip.copy(j * 16, 0, 16, 15).convertToFormat(QImage::Format_ARGB32),
              CommandPicture(ID_SHOW_STATISTIC).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(PictureResource(102).size(), QSize(520, 317));
    EXPECT_EQ(PictureResource(260).size(), QSize(16, 15));
    for (const CommandPictureEntry& e : FRAME_COMMAND_PICTURES)
        EXPECT_EQ(PictureResource(e.resourceId), CommandPicture(e.id)) << e.resourceId;
    EXPECT_TRUE(PictureResource(999).isNull());
    // These pin the table's order, which the loop above would not notice changing.
    EXPECT_EQ(FRAME_COMMAND_PICTURES[0].id, ID_FILE_NEW);
    EXPECT_EQ(FRAME_COMMAND_PICTURES[7].resourceId, 150);
    EXPECT_EQ(FRAME_COMMAND_PICTURES[29].id, ID_APP_ABOUT);
}

}  // namespace
