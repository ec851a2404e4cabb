/*
 * Measures texts through a per-thread list ordered by last use. MeasureText looks for an entry,
 * adds one on a miss and brings the one used to the front, so a full list drops its oldest use
 * from the back.
 */
#include "canvas/TextMeasure.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <vector>

namespace {

struct Kept {
    QFont font;
    qreal dpi = 0;
    TextMeasure measure;
};

// Enough for the titles, captions and labels of a canvas of many
// measurements; the one used last first.
constexpr std::size_t kKept = 64;

}  // namespace

QRect TextMeasure::InkAt(int x, int y, gdi::HAlign h, gdi::VAlign v) const
{
    const QPoint origin = gdi::TextOrigin(x, y, advance, ascent, descent, h, v);
    return ink.translated(origin).adjusted(-1, -1, 1, 1);
}

TextMeasure MeasureText(const QFont& font, const QString& text, bool withInk)
{
    thread_local std::vector<Kept> kept;
    const QFontMetrics metrics(font);
    const qreal dpi = metrics.fontDpi();
    auto at = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
        return k.measure.text == text && k.dpi == dpi && k.font == font;
    });
    if (at == kept.end()) {
        Kept k{font, dpi, {}};
        k.measure.text = text;
        k.measure.ascent = metrics.ascent();
        k.measure.descent = metrics.descent();
        k.measure.height = metrics.height();
        k.measure.advance = metrics.horizontalAdvance(text);
        if (kept.size() >= kKept)
            kept.pop_back();
        kept.insert(kept.begin(), std::move(k));
        at = kept.begin();
    } else if (at != kept.begin()) {
        // Brings the hit to the front and moves those before it back by one: A B C with a hit on C
        // becomes C A B.
        std::rotate(kept.begin(), at, at + 1);
        at = kept.begin();
    }
    // An entry first made without ink gains it on the first call that asks.
    if (withInk && !at->measure.hasInk) {
        at->measure.ink = metrics.boundingRect(text);
        at->measure.hasInk = true;
    }
    return at->measure;
}
