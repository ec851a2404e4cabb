/*
 * The functions share one fixed layout: the image at (10, 10), the wave box at (20, 300).
 * MarkerDrag holds only whether a drag is on; the caller keeps the pixel it yields and hands it to
 * DrawImageAndWave, which recomputes the wave there at the next paint.
 */
#include "analysis/propagation/gui/PixelPanel.h"

#include "canvas/CRmWave.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "data/ImageZoom.h"

#include <QPainter>

namespace pixelpanel {

QPoint OpeningPixel(const CRmData& d)
{
    // Empty slots and analog waves are passed over.
    for (const auto& w : d.m_waves)
        if (w && !w->IsAnalog())
            return w->GetPoint();
    return QPoint(d.m_geometry.roiWidth / 2, d.m_geometry.roiHeight / 2);
}

std::unique_ptr<CRmWave> MakeWave(const CRmData& d, QPoint pixel, const RmInfoBlock& display)
{
    auto wave = std::make_unique<CRmWave>(d.m_frames, d.m_background, pixel, d.GetFrameCount(), WAVE_COLORS[1],
                                          false, d.m_geometry);
    wave->BindInfo(display);
    wave->SetPosition(QPoint(20, 300), false);
    wave->Compute(display);
    return wave;
}

std::optional<QPoint> ImagePixelAt(const CRmData& d, QPoint p)
{
    const QRect image(QPoint(10, 10), d.GetImageRect().size());
    if (!image.contains(p))
        return std::nullopt;
    // The margin comes off first, so panel point (10, 10) reaches ToImage as (0, 0).
    return imagezoom::ToImage(p - QPoint(10, 10), d.GetZoom());
}

void DrawWaveAxis(QPainter& p, int y)
{
    p.drawLine(20, y, 20, y + 100);
    for (int k = 0; k <= 4; ++k) p.drawLine(15, y + 25 * k, 25, y + 25 * k);
}

void DrawImageAndWave(QPainter& p, CRmData& d, CRmWave& wave, QPoint pixel, RmInfoBlock& display)
{
    d.DrawImageAt(p, QPoint(10, 10), 0);
    // The pixel must be set before Compute, or the wave drawn would still be that of the old one.
    wave.SetPoint(pixel);
    wave.Compute(display);
    DrawWaveInBox(p, wave, WaveBoxPanel(wave.GetPosition(), CRmWave::DrawnBoxWidth(display)), 10, 10, display, true, false, WAVE_DRAW_NORMAL);
    p.setPen(Qt::black);
    DrawWaveAxis(p, 300);
}

void MarkerDrag::Press(const CRmWave* wave, QPoint p)
{
    if (wave && wave->GetMarkerRect().contains(p))
        m_dragging = true;
}

bool MarkerDrag::Move(const CRmData* d, QPoint p, QPoint& pixel) const
{
    if (!d || !m_dragging)
        return false;
    const std::optional<QPoint> at = ImagePixelAt(*d, p);
    // Off the image `pixel` stays untouched and the drag goes on, so it resumes when the mouse
    // returns.
    if (!at)
        return false;
    pixel = *at;
    return true;
}

}  // namespace pixelpanel
