// Measuring and drawing text annotations (needs fonts: the GUI test program).
#include "canvas/CRmText.h"

#include "canvas/CanvasSize.h"
#include "canvas/FontFromLogFont.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The rows that hold dark pixels.
std::vector<int> InkRows(const QImage& img)
{
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                // A row is recorded once, at its first dark pixel, so the list stays in ascending
                // order and its front and back are the top and bottom of the ink.
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST(CRmTextDrawTest, TwoLinesOnePitchApart)
{
    canvas::SetCanvasSize(QSize(1024, 2400));
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    CRmText two(QPoint(20, 30), "Hx\r\nHx");
    const QRect r = two.Measure(p);
    EXPECT_EQ(two.GetLineCount(), 2);
    // The text was given no font, so the expected sizes come from the metrics of the stock system
    // font instead of fixed numbers.
    const QFontMetrics fm(FontFromLogFont(RmLogFont::SystemFont()));
    const int height = fm.height();
    const int width = fm.horizontalAdvance("Hx");
    EXPECT_EQ(two.GetLineSize(), QSize(width, height));
    EXPECT_EQ(two.GetMaxLineWidth(), width);
    // Measure returns the text rectangle grown by 5 pixels on each side: (20, 30) becomes (15,
    // 25), and width and height gain 10. GetRect leaves that margin out. Each line takes the font
    // height plus 3.
    EXPECT_EQ(r, QRect(15, 25, width + 10, (height + 3) * 2 + 10));
    EXPECT_EQ(two.GetRect(), QRect(20, 30, width, (height + 3) * 2));

    two.Draw(p);
    p.end();
    const auto rows = InkRows(img);
    ASSERT_FALSE(rows.empty());
    // The second line is the first moved down by one line pitch.
    const QImage first = img.copy(0, 30, 300, height);
    // Both strips are one font height tall, so the 3 spacing rows below each line are not
    // compared.
    const QImage second = img.copy(0, 30 + height + 3, 300, height);
    EXPECT_EQ(first, second);
    EXPECT_GE(rows.front(), 30);
    EXPECT_LT(rows.back(), 30 + (height + 3) * 2);
}

TEST(CRmTextDrawTest, TrailingBreakAndEmptyText)
{
    QImage img(100, 100, QImage::Format_RGB32);
    QPainter p(&img);
    // A break at the very end closes the line without opening a second, empty one.
    CRmText one(QPoint(0, 0), "only\r\n");
    one.Measure(p);
    EXPECT_EQ(one.GetLineCount(), 1);

    CRmText empty(QPoint(40, 50), "");
    // With no lines only the margin is left: a 0 x 0 text at (40, 50) gives 10 x 10 at (35, 45).
    EXPECT_EQ(empty.Measure(p), QRect(35, 45, 10, 10));
    EXPECT_EQ(empty.GetLineCount(), 0);

    // The colour of the text is the annotation's.
    img.fill(Qt::white);
    CRmText red(QPoint(10, 10), "W");
    red.SetColor(0x0000FF);  // red in COLORREF order
    red.Draw(p);
    p.end();
    // Smoothed glyph edges blend with the white ground, so one pixel of pure red is enough.
    bool sawRed = false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) sawRed = sawRed || img.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(sawRed);
}

TEST(CRmTextDrawTest, FontConversionRoundTrip)
{
    QFont f("DejaVu Sans");
    f.setPixelSize(20);
    f.setItalic(true);
    f.setWeight(QFont::Bold);
    const RmLogFont lf = LogFontFromFont(f);
    // In a LOGFONT a negative height is the character height, which matches the pixel size; a
    // positive one is the cell height.
    EXPECT_EQ(lf.Height(), -20);
    EXPECT_EQ(lf.Weight(), 700);
    EXPECT_EQ(lf.FaceName(), "DejaVu Sans");
    const QFont back = FontFromLogFont(lf);
    EXPECT_EQ(back.pixelSize(), 20);
    EXPECT_TRUE(back.italic());
    EXPECT_EQ(back.weight(), QFont::Bold);
    // The stock "System" font (cell height 16) is the suite font.
    const QFont system = FontFromLogFont(RmLogFont::SystemFont());
    EXPECT_EQ(system.family(), "DejaVu Sans");
    EXPECT_EQ(system.pixelSize(), 14);
}

}  // namespace
