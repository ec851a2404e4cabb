#include "analysis/propagation/gui/PixelPanel.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/ImageZoom.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace pixelpanel {

namespace {

// Asks for the panel's whole size, as its least too (a plain scroll area
// asks for far less, and a window's first size is bounded by less than the
// screen): the window is as tall as the panel, and where the screen is lower
// the screen's rules shrink the window and the area scrolls.
class PanelArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return widget() ? widget()->size() : QScrollArea::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

QWidget* Scrolling(QWidget* panel)
{
    auto* area = new PanelArea(panel->parentWidget());
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    area->setWidget(panel);
    // The bar's room is kept, so the controls beside it never move.
    area->setFixedWidth(panel->width() + area->verticalScrollBar()->sizeHint().width());
    return area;
}

QPoint OpeningPixel(const CRmData& d)
{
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
    wave.SetPoint(pixel);
    wave.Compute(display);
    wave.Draw(p, 10, 10, display, true, false, WAVE_DRAW_NORMAL);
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
    if (!at)
        return false;
    pixel = *at;
    return true;
}

}  // namespace pixelpanel
