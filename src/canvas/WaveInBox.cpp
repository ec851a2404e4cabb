#include "canvas/WaveInBox.h"

#include "canvas/CRmWave.h"
#include "canvas/DrawingObjects.h"
#include "canvas/TextMeasure.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <optional>

void DrawWaveInBox(QPainter& dc, CRmWave& wave, const QRect& box, std::int32_t imageX,
                   std::int32_t imageY, RmInfoBlock& info, bool firstWave, bool fmaxReference,
                   std::int32_t mode)
{
    // The curve, under the box. Draw sets the image origin and the display
    // block the marker rectangle is taken from.
    {
        PanelClip clip(dc, box);
        wave.Draw(dc, imageX, imageY, info, firstWave, fmaxReference, mode);
        if (const std::optional<CRmWave::ScaleLabel> label = wave.TimeScaleLabel(info, firstWave)) {
            const TextMeasure m = MeasureText(wave.GetFont(), label->text, false);
            const QPoint at = label->topRight;
            dc.fillRect(QRect(at.x() - m.advance, at.y(), m.advance, m.ascent + m.descent), Qt::white);
            dc.save();
            dc.setFont(wave.GetFont());
            gdi::Text(dc, at.x(), at.y(), label->text, gdi::AlignRight, gdi::AlignTop);
            dc.restore();
        }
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

namespace {

// Where DrawTextInRoom puts a text `advance` wide: its left end, its drawn
// width and the narrowing that width takes.
struct RoomPlace {
    int x0 = 0, width = 0;
    double scale = 1.0;
};
RoomPlace PlaceInRoom(int advance, int x, int left, int right, Qt::Alignment align)
{
    // The room from the anchor in the text's direction.
    int room;
    if (align & Qt::AlignRight)
        room = x - left;
    else if (align & Qt::AlignHCenter)
        room = 2 * std::min(x - left, right - x);
    else
        room = right - x;
    room = std::max(room, 1);
    RoomPlace r;
    r.scale = advance > room ? double(room) / advance : 1.0;
    r.width = int(advance * r.scale);
    r.x0 = align & Qt::AlignRight ? x - r.width : align & Qt::AlignHCenter ? x - r.width / 2 : x;
    return r;
}

}  // namespace

std::pair<int, int> DrawTextInRoom(QPainter& dc, int x, int y, const QString& text, int left, int right,
                                   Qt::Alignment align)
{
    const RoomPlace r = PlaceInRoom(QFontMetrics(dc.font()).horizontalAdvance(text), x, left, right, align);
    if (r.scale == 1.0) {
        dc.drawText(QPoint(r.x0, y), text);
    } else {
        dc.save();
        dc.translate(r.x0, y);
        dc.scale(r.scale, 1.0);
        dc.drawText(QPoint(0, 0), text);
        dc.restore();
    }
    return {r.x0, r.x0 + r.width};
}

std::pair<int, int> DrawTextClear(QPainter& dc, int x, int y, const QString& text, int left, int right,
                                  Qt::Alignment align)
{
    const QFontMetrics fm(dc.font());
    const RoomPlace r = PlaceInRoom(fm.horizontalAdvance(text), x, left, right, align);
    dc.fillRect(QRect(r.x0, y - fm.ascent(), r.width, fm.ascent() + fm.descent()), Qt::white);
    return DrawTextInRoom(dc, x, y, text, left, right, align);
}
