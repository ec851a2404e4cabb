// The suite's font draws the Japanese texts: half-width katakana and kanji
// come from the Japanese family it falls back to, never as empty boxes.
#include "platform/gui/SuiteFont.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// The glyph runs of `text` laid out in `font` (one line).
QList<QGlyphRun> Runs(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

}  // namespace

TEST(SuiteFont, JapaneseTextsAreDrawnByTheFallbackFamily)
{
    platform::InstallSuiteFont();
    const QStringList fallback = QFont::substitutes(platform::SuiteFontFamily());
    ASSERT_FALSE(fallback.isEmpty());
    const QString texts[] = {
        QString::fromUtf8("全ﾌｧｲﾙ (*.*)"), QString::fromUtf8("CSVﾌｧｲﾙ (*.csv)"),
        QString::fromUtf8("gsdﾌｧｲﾙ (*.gsd)"), QString::fromUtf8("Falvora ヘルプ 心臓光学マッピング"),
    };
    // The suite font and a font of a stored record that names the family.
    QFont named(platform::SuiteFontFamily());
    named.setPixelSize(16);
    for (const QFont& font : {platform::SuiteFont(12), named})
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            int japanese = 0;
            for (const QGlyphRun& run : Runs(text, font)) {
                // No glyph is the font's "missing" one.
                for (quint32 g : run.glyphIndexes()) EXPECT_NE(g, 0u);
                const QString family = run.rawFont().familyName();
                if (family == platform::SuiteFontFamily())
                    continue;
                EXPECT_TRUE(fallback.contains(family, Qt::CaseInsensitive)) << family.toStdString();
                ++japanese;
            }
            EXPECT_GT(japanese, 0);
        }
}
