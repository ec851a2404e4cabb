#include "view/gui/ColorEditorLinks.h"

#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>

namespace coloreditor {

void DrawHistogram(QPainter& painter, const std::array<std::int32_t, 256>& histogram,
                   const ColorTable& table)
{
    const std::int32_t highest = *std::max_element(histogram.begin(), histogram.end());
    if (highest <= 0)
        return;
    painter.save();
    const float scale = 100.0f / float(highest);
    for (int i = 0; i < 256; ++i) {
        if (histogram[std::size_t(i)] <= 0)
            continue;
        const int h = int(std::trunc(float(histogram[std::size_t(i)]) * scale));
        if (h <= 0)
            continue;
        QPen pen(QColor(table.Red(i), table.Green(i), table.Blue(i)));
        pen.setWidth(1);
        painter.setPen(pen);
        // The end point is not drawn (as a line to it never was).
        painter.drawLine(50 + i, 400, 50 + i, 400 - h + 1);
    }
    painter.restore();
}

void DrawColorBar(QPainter& painter, const ColorTable& table, DibBuffer& bar)
{
    if (bar.Width() != 256 || bar.Height() != 20)
        return;
    for (int row = 0; row < 20; ++row)
        for (int i = 0; i < 256; ++i) {
            std::uint8_t* px = bar.Pixel(i, row);
            const std::uint8_t* e = table.Entry(i);
            px[0] = e[0];
            px[1] = e[1];
            px[2] = e[2];
        }
    painter.drawImage(QPoint(50, 400), bar.ToQImage());
}

void DrawTextAt(QPainter& painter, int x, int y, const QString& text, TextAlign align,
                bool baseline)
{
    const QFontMetrics fm = painter.fontMetrics();
    const int w = fm.horizontalAdvance(text);
    int left = x;
    if (align == TextAlign::Right)
        left = x - w;
    else if (align == TextAlign::Center)
        left = x - w / 2;
    // The text is kept whole inside the picture: the suite's font is wider
    // than the one the axes were laid out for ("value " right of x 40).
    if (const QPaintDevice* device = painter.device())
        left = std::max(0, std::min(left, device->width() - w));
    const int base = baseline ? y : y + fm.ascent();
    painter.drawText(QPoint(left, base), text);
}

}  // namespace coloreditor
