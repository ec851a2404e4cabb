/*
 * Paints the fixed plot box of the frequency panels and converts colours and coordinates. The
 * line-drawing helpers work on the caller's painter and leave their last pen set, so a caller
 * picks its own pen afterwards. Positions are literal pixels, so the grid, tick and zero-line
 * helpers must change together.
 */
#include "analysis/frequency/gui/FrequencyPanels.h"

#include "canvas/NewImage.h"
#include "platform/gui/SuiteFont.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace freqpanel {

QImage NewPanel()
{
    QImage img = imagefile::NewImage(kPanelWidth, kPanelHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void DrawGridAndFrame(QPainter& p)
{
    p.setPen(QPen(QColor(255, 255, 128), 1));
    for (int x = 140; x <= 460; x += 40)
        p.drawLine(x, 250, x, 50);
    for (int y = 250; y >= 50; y -= 50)
        p.drawLine(100, y, 500, y);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(100, 50, 399, 199);  // the box (100, 50)-(500, 250), right and bottom edges excluded
}

void DrawXTicks(QPainter& p, int y0, int y1)
{
    p.setPen(QPen(Qt::black, 1));
    for (int x = 140; x <= 460; x += 40)
        p.drawLine(x, y0, x, y1);
}

void DrawZeroLine(QPainter& p, int y)
{
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(100, y, 500, y);
    DrawXTicks(p, y - 5, y + 5);
}

void DrawYTicks(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1));
    for (int y = 250; y >= 50; y -= 50)
        p.drawLine(95, y, 105, y);
}

void Text(QPainter& p, int x, int y, const std::string& text, Align align, bool baseline)
{
    const QString s = QString::fromStdString(text);
    const QFontMetrics fm(p.font());
    int left = x;
    if (align == Align::Right)
        left = x - fm.horizontalAdvance(s);
    else if (align == Align::Center)
        left = x - fm.horizontalAdvance(s) / 2;
    // drawText takes the baseline, so a top position is first moved down by the font's ascent.
    p.drawText(left, baseline ? y : y + fm.ascent(), s);
}

QColor FromColorRef(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int ClampCoord(double v)
{
    // A NaN passes through std::clamp unchanged, and converting it to int is undefined; infinities
    // end at the limits.
    if (std::isnan(v))
        return 0;
    return int(std::clamp(std::trunc(v), -30000.0, 30000.0));
}

}  // namespace freqpanel
