#include "processing/gui/CPointPickDialog.h"

#include "data/ImageZoom.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "processing/PointPickRules.h"
#include "processing/gui/PickDialogParts.h"
#include "view/GainScales.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr QPoint kImageAt(10, 10);
}

CPointPickDialog::CPointPickDialog(CRmData* data, QSize pictureSize, QSize fit, QWidget* parent)
    : QDialog(parent), m_data(data), m_fit(fit), m_picture(pictureSize, QImage::Format_RGB32)
{
    m_picture.fill(Qt::white);
    if (m_data)
        m_display = processing::ReferenceDisplay(m_data->m_info);
}

CPointPickDialog::~CPointPickDialog() = default;

void CPointPickDialog::Start()
{
    if (!m_data || m_started)
        return;
    m_started = true;
    m_data->FitZoomToWindow(m_fit.width(), m_fit.height());
    m_display = processing::ReferenceDisplay(m_data->m_info);
}

void CPointPickDialog::done(int result)
{
    if (m_data && m_started) {
        m_data->RestoreZoom();
        m_started = false;
    }
    QDialog::done(result);
}

bool CPointPickDialog::OnInitDialog()
{
    if (m_opened)
        return true;
    m_opened = true;
    m_waveGain = m_data ? m_data->m_info.waveGain : 50;
    if (m_gainBar) {
        m_gainBar->setRange(0, 46);
        m_gainBar->setValue(GetPosForWaveGain(m_waveGain));
        m_gainEdit->setText(QString::asprintf("%3d", m_waveGain));
    }
    return OnOpen();
}

void CPointPickDialog::showEvent(QShowEvent* event)
{
    if (!m_opened)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CPointPickDialog::MakeWaveGainBar(QRect bar, QRect value)
{
    m_gainBar = new QScrollBar(Qt::Vertical, this);
    m_gainBar->setObjectName("1218");
    m_gainBar->setGeometry(bar);
    m_gainEdit = new QLineEdit(this);
    m_gainEdit->setObjectName("1291");
    m_gainEdit->setReadOnly(true);
    m_gainEdit->setGeometry(value);
    connect(m_gainBar, &QAbstractSlider::actionTriggered, this, &CPointPickDialog::OnGainScroll);
}

void CPointPickDialog::OnGainScroll(int action)
{
    const int pos = processing::StepGainScroll(m_gainBar->value(), pickdialog::CodeOf(action),
                                               m_gainBar->sliderPosition());
    m_gainBar->setSliderPosition(pos);
    m_waveGain = GetWaveGainForPos(pos);
    m_gainEdit->setText(QString::asprintf("%3d", m_waveGain));
    SetDisplayWaveGain(m_waveGain);
    RecomputeWaves();
    OnWaveGainChanged();
    Render();
    update();
}

CRmWave* CPointPickDialog::AddReferenceWave(QPoint pixel, int colorIndex, QPoint box)
{
    if (!m_data || !m_data->m_frames)
        return nullptr;
    auto w = std::make_unique<CRmWave>(m_data->m_frames, m_data->m_background, pixel,
                                       m_data->GetFrameCount(), WAVE_COLORS[std::size_t(colorIndex) % 7],
                                       false, m_data->m_geometry);
    w->SetPosition(box, false);
    w->Compute(m_display);
    m_waves.push_back(std::move(w));
    return m_waves.back().get();
}

void CPointPickDialog::RecomputeWaves()
{
    for (const auto& w : m_waves) w->Compute(m_display);
}

void CPointPickDialog::SetDisplayWaveGain(std::int32_t gain)
{
    m_display.waveGain = gain;
}

QPoint CPointPickDialog::PixelAt(QPoint p) const
{
    return imagezoom::ToImage(p - kImageAt, m_data ? m_data->GetZoom() : 1);
}

bool CPointPickDialog::InImage(QPoint p) const
{
    if (!m_data)
        return false;
    const QRect r = m_data->GetImageRect();
    return QRect(kImageAt, r.size()).contains(p);
}

void CPointPickDialog::DrawBaseImage(QPainter& dc)
{
    dc.fillRect(m_picture.rect(), Qt::white);
    if (m_data)
        m_data->DrawImageAt(dc, kImageAt, 0);
}

void CPointPickDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
    DrawLegend(p);
}

void CPointPickDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (InImage(p)) {
        for (int i = int(m_waves.size()) - 1; i >= 0; --i) {
            if (m_waves[std::size_t(i)]->IsAnalog())
                continue;
            if (m_waves[std::size_t(i)]->GetMarkerRect().contains(p)) {
                m_dragged = i;
                return;
            }
        }
    }
    QDialog::mousePressEvent(event);
}

void CPointPickDialog::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_dragged < 0 || !InImage(p))
        return;
    CRmWave* w = m_waves[std::size_t(m_dragged)].get();
    w->SetPoint(PixelAt(p));
    w->Compute(m_display);
    OnPointMoved(m_dragged);
    Render();
    update();
}

void CPointPickDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragged = -1;
    QDialog::mouseReleaseEvent(event);
}
