#include "canvas/WaveInBox.h"

#include "canvas/CRmWave.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

void DrawWaveInBox(QPainter& dc, CRmWave& wave, const QRect& box, std::int32_t imageX,
                   std::int32_t imageY, RmInfoBlock& info, bool firstWave, bool fmaxReference,
                   std::int32_t mode)
{
    // The curve, under the box. Draw sets the image origin and the display
    // block the marker rectangle is taken from.
    {
        PanelClip clip(dc, box);
        wave.Draw(dc, imageX, imageY, info, firstWave, fmaxReference, mode);
    }
    // The marker, under its own rectangle. Pixels that both passes reach get
    // the same drawing twice, which leaves them as one drawing does (copy
    // and merge raster operations).
    const QRect marker = wave.GetMarkerRect();
    if (marker.isEmpty())
        return;
    PanelClip clip(dc, marker);
    wave.Draw(dc, imageX, imageY, info, firstWave, fmaxReference, mode);
}

QRect WaveBoxPanel(QPoint topLeft, std::int32_t width)
{
    return QRect(topLeft, QSize(std::max<std::int32_t>(width, 0) + 1, 101));
}

std::pair<int, int> DrawTextInRoom(QPainter& dc, int x, int y, const QString& text, int left, int right,
                                   Qt::Alignment align)
{
    const int advance = QFontMetrics(dc.font()).horizontalAdvance(text);
    // The room from the anchor in the text's direction.
    int room;
    if (align & Qt::AlignRight)
        room = x - left;
    else if (align & Qt::AlignHCenter)
        room = 2 * std::min(x - left, right - x);
    else
        room = right - x;
    room = std::max(room, 1);
    const double scale = advance > room ? double(room) / advance : 1.0;
    const int width = int(advance * scale);
    const int x0 = align & Qt::AlignRight ? x - width : align & Qt::AlignHCenter ? x - width / 2 : x;
    if (scale == 1.0) {
        dc.drawText(QPoint(x0, y), text);
    } else {
        dc.save();
        dc.translate(x0, y);
        dc.scale(scale, 1.0);
        dc.drawText(QPoint(0, 0), text);
        dc.restore();
    }
    return {x0, x0 + width};
}
