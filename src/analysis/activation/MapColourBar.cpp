/*
 * Fills the bar row by row through PutMapColour, so bar and map pixels share one colour rule, and
 * measures how far labels overrun their column.
 */
#include "analysis/activation/MapColourBar.h"

#include "canvas/DibBuffer.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cstdint>

void RenderMapColourBar(bool colour, const ColorTable& palette, DibBuffer& out)
{
    out.Resize(20, 256);
    for (int k = 0; k < 256; ++k)
        for (int x = 0; x < 20; ++x) PutMapColour(out.Pixel(x, k), k, colour, palette);
}

int BarLabelOverflow(const QFont& font, std::initializer_list<std::string> labels, int room)
{
    const QFontMetrics fm(font);
    int widest = 0;
    for (const std::string& label : labels)
        widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(label)));
    // Widest label 50 with room 40 gives 50 + 4 - 40 = 14 extra pixels.
    return std::max(0, widest + kBarLabelGap - room);
}
