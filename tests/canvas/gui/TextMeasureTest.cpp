#include "canvas/TextMeasure.h"

#include "canvas/DrawingObjects.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A font made for a device of `dpi`, as a painter on it hands it out.
QFont AtDpi(QFont font, int dpi)
{
    QImage device(1, 1, QImage::Format_RGB32);
    const int perMeter = int(std::lround(dpi / 0.0254));
    device.setDotsPerMeterX(perMeter);
    device.setDotsPerMeterY(perMeter);
    return QFont(font, &device);
}

// Measures asked for in turn equal fresh ones of the font, while the text,
// a property that shapes it (size, letter spacing, weight) or the resolution
// changes, a measure asked for again comes from the kept ones, and a text
// pushed out by many others is measured anew.
TEST(TextMeasure, KeptMeasuresEqualFreshOnes)
{
    QFont base;
    base.setPointSize(11);
    QFont spaced = base;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    QFont bold = base;
    bold.setBold(true);
    struct Ask {
        const char* text;
        QFont font;
        bool ink;
    };
    const Ask asks[] = {
        {"frame 12", AtDpi(base, 96), false},   {"frame 12", AtDpi(base, 96), true},
        {"frame 123", AtDpi(base, 96), true},   {"frame 12", AtDpi(spaced, 96), true},
        {"frame 12", AtDpi(bold, 96), true},    {"frame 12", AtDpi(base, 192), true},
        {"frame 12", AtDpi(base, 96), false},   {"0.25 ms/div", AtDpi(base, 120), true},
        {"frame 123", AtDpi(base, 96), true},
    };
    auto check = [](const QFont& font, const QString& text, bool ink) {
        const TextMeasure m = MeasureText(font, text, ink);
        const QFontMetrics fresh(font);
        EXPECT_EQ(m.text, text);
        EXPECT_EQ(m.advance, fresh.horizontalAdvance(text));
        EXPECT_EQ(m.ascent, fresh.ascent());
        EXPECT_EQ(m.descent, fresh.descent());
        EXPECT_EQ(m.height, fresh.height());
        if (ink) {
            EXPECT_TRUE(m.hasInk);
            EXPECT_EQ(m.ink, fresh.boundingRect(text));
        }
    };
    for (const Ask& a : asks) {
        SCOPED_TRACE(a.text);
        check(a.font, QString::fromLatin1(a.text), a.ink);
    }
    // The first text again after more other texts than are kept.
    for (int i = 0; i < 100; ++i) MeasureText(AtDpi(base, 96), QString::number(i), true);
    check(AtDpi(base, 120), QStringLiteral("0.25 ms/div"), true);
    EXPECT_NE(MeasureText(AtDpi(base, 96), QStringLiteral("frame 12"), false).advance,
              MeasureText(AtDpi(base, 192), QStringLiteral("frame 12"), false).advance);
}

// Every pixel gdi::Text paints lies inside the measured ink at the text's
// place, for each alignment, in a plain and an italic font.
TEST(TextMeasure, InkAtHoldsEveryPixelTheTextPaints)
{
    QFont italic;
    italic.setPixelSize(19);
    italic.setItalic(true);
    for (const QFont& font : {QFont(), italic}) {
        for (const gdi::HAlign h : {gdi::AlignLeft, gdi::AlignRight, gdi::AlignCenter}) {
            for (const gdi::VAlign v : {gdi::AlignTop, gdi::AlignBottom, gdi::AlignBaseline}) {
                SCOPED_TRACE(testing::Message() << "italic " << font.italic() << " h " << int(h)
                                                << " v " << int(v));
                QImage img(200, 120, QImage::Format_RGB32);
                img.fill(Qt::white);
                QRect ink;
                {
                    QPainter p(&img);
                    p.setFont(font);
                    const QString text = QStringLiteral("fjg|%/div 0.125");
                    gdi::Text(p, 100, 60, text, h, v);
                    ink = MeasureText(p.font(), text, true).InkAt(100, 60, h, v);
                }
                int painted = 0, outside = 0;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x) {
                        if (img.pixel(x, y) == qRgb(255, 255, 255))
                            continue;
                        ++painted;
                        outside += ink.contains(x, y) ? 0 : 1;
                    }
                EXPECT_GT(painted, 0);
                EXPECT_EQ(outside, 0);
            }
        }
    }
}

}  // namespace
