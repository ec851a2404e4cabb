// Drawing line annotations with their arrow heads.
#include "canvas/CRmLine.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

bool Ink(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y) != QColor(Qt::white);
}

TEST(CRmLineDrawTest, ArrowHeadAtTheEnd)
{
    QImage img(140, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    CRmLine line(QPoint(10, 10), QPoint(110, 10));
    line.SetArrows(LINE_ARROW_AT_END);
    line.SetColor(0x00FF0000);  // blue
    line.Draw(p);
    p.end();
    EXPECT_EQ(img.pixelColor(60, 10), QColor(0, 0, 255));
    EXPECT_TRUE(Ink(img, 96, 7));
    EXPECT_TRUE(Ink(img, 96, 13));
    EXPECT_TRUE(Ink(img, 103, 8));  // on the upper arm
    EXPECT_FALSE(Ink(img, 12, 7));  // no head at the start
}

TEST(CRmLineDrawTest, BothHeadsAndStyles)
{
    QImage img(40, 140, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    CRmLine line(QPoint(20, 20), QPoint(20, 120));
    line.SetArrows(LINE_ARROW_AT_END | LINE_ARROW_AT_START);
    line.SetPenStyle(LINE_PEN_DOT);
    line.Draw(p);
    p.end();
    // Heads at both ends (solid whatever the style).
    EXPECT_TRUE(Ink(img, 17, 34));
    EXPECT_TRUE(Ink(img, 23, 34));
    EXPECT_TRUE(Ink(img, 17, 106));
    EXPECT_TRUE(Ink(img, 23, 106));
    // Dotted: some pixels of the line stay white.
    int gaps = 0;
    for (int y = 40; y < 100; ++y) gaps += !Ink(img, 20, y);
    EXPECT_GT(gaps, 10);

    // From width 2 on, the pen is solid.
    img.fill(Qt::white);
    QPainter q(&img);
    line.SetArrows(0);
    line.SetLineWidth(2);
    line.Draw(q);
    q.end();
    for (int y = 40; y < 100; ++y)
        ASSERT_TRUE(Ink(img, 20, y) || Ink(img, 19, y) || Ink(img, 21, y)) << y;
}

TEST(CRmLineDrawTest, ZeroLengthLineHasNoHead)
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    CRmLine dot(QPoint(20, 20), QPoint(20, 20));
    dot.SetArrows(3);
    dot.Draw(p);  // must not crash or draw strokes
    p.end();
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) inked += Ink(img, x, y);
    EXPECT_LE(inked, 4);
}

}  // namespace
