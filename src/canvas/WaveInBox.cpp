#include "canvas/WaveInBox.h"

#include "canvas/CRmWave.h"

#include <QPainter>

void DrawWaveInBox(QPainter& dc, CRmWave& wave, const QRect& box, std::int32_t imageX,
                   std::int32_t imageY, RmInfoBlock& info, bool firstWave, bool fmaxReference,
                   std::int32_t mode)
{
    // The curve, under the box. Draw sets the image origin and the display
    // block the marker rectangle is taken from.
    dc.save();
    dc.setClipRect(box, Qt::IntersectClip);
    wave.Draw(dc, imageX, imageY, info, firstWave, fmaxReference, mode);
    dc.restore();
    // The marker, under its own rectangle. Pixels that both passes reach get
    // the same drawing twice, which leaves them as one drawing does (copy
    // and merge raster operations).
    const QRect marker = wave.GetMarkerRect();
    if (marker.isEmpty())
        return;
    dc.save();
    dc.setClipRect(marker, Qt::IntersectClip);
    wave.Draw(dc, imageX, imageY, info, firstWave, fmaxReference, mode);
    dc.restore();
}
