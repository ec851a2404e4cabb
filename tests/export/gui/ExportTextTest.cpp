// The time text of export frames (fonts need the application object).
#include "export/ExportFrameImage.h"

#include <gtest/gtest.h>

#include <QFont>

using namespace exporting;

// Stamps the same text into each of the four corners of an evenly grey 200 x 100 image and counts
// changed pixels by quarter: some must change in the text's own quarter, none outside it.
TEST(ExportFrameImage, TimeTextStandsInItsCornerOnly)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        ExportFrameImage img(QSize(200, 100), 8);
        // The ground 100 differs from 0 and 255, the two values a text pixel may take.
        std::fill(img.bytes.begin(), img.bytes.end(), std::uint8_t(100));
        StampExportText(img, "3.50ms", corner, font);
        const bool right = corner >= 2, bottom = corner == 1 || corner == 3;
        int changedInside = 0, changedOutside = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                // Row counts from the bottom: y = 0 reads Row(99).
                const bool changed = img.Row(99 - y)[x] != 100;
                const bool inCorner = (right ? x >= 100 : x < 100) && (bottom ? y >= 50 : y < 50);
                (inCorner ? changedInside : changedOutside) += changed;
                if (changed) {
                    EXPECT_TRUE(img.Row(99 - y)[x] == 0 || img.Row(99 - y)[x] == 255);
                }
            }
        EXPECT_GT(changedInside, 0);
        EXPECT_EQ(changedOutside, 0);
    }
}
