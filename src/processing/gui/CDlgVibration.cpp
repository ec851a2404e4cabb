#include "processing/gui/CDlgVibration.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/gui/DialogButton.h"
#include "processing/PointPickRules.h"
#include "processing/RemovalDialogRules.h"
#include "processing/RemovalSteps.h"
#include "view/GainScales.h"

#include <QLabel>
#include <QLineEdit>
#include "processing/gui/PickDialogParts.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

using processing::ScrollCode;

namespace {

using pickdialog::CodeOf;
using pickdialog::Text;
using pickdialog::ColorOf;

constexpr int kPictureW = 420, kPictureH = 650;




}  // namespace

CDlgVibration::CDlgVibration(CRmData* data, QWidget* parent)
    : CPointPickDialog(data, QSize(kPictureW, kPictureH), QSize(410, 300), parent)
{
    setObjectName("CDlgVibration");
    setWindowTitle("Vibration Remove");
    const int x = kPictureW + 10;
    Text(this, "(1). Drag a mouse to chose points.", QRect(x, 20, 200, 34));
    Text(this, "Refernce Point", QRect(x + 20, 72, 120, 16));
    Text(this, "Preview Point", QRect(x + 20, 136, 120, 16));
    Text(this, "(2).Push [Preview] button to confirm a result.", QRect(x, 170, 200, 34));
    Text(this, "WaveGain", QRect(x, 210, 70, 18));
    MakeWaveGainBar(QRect(x + 10, 230, 18, 160), QRect(x, 395, 50, 22));
    Text(this, "black line:\n  original wave\r\nred line:\n after removal.", QRect(x, 430, 200, 70));
    QPushButton* preview = dialogs::MakeButton(this, 1237, "Preview", QRect(x, 520, 90, 28));
    m_ok = dialogs::MakeButton(this, 1, "Vibration OK", QRect(x, 600, 90, 28));
    QPushButton* cancel = dialogs::MakeButton(this, 2, "Cancel", QRect(x + 100, 600, 90, 28));
    m_ok->setDefault(true);
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(kPictureW + 230, kPictureH);
}

CDlgVibration::~CDlgVibration() = default;

bool CDlgVibration::OnOpen()
{
    CRmData* d = Data();
    m_ok->setEnabled(false);
    if (!d || !d->m_frames)
        return true;
    const std::size_t n = std::size_t(std::max(0, d->GetFrameCount()));
    m_average.assign(n, 0);
    m_preview.assign(n, 0);
    Start();
    SetDisplayWaveGain(WaveGain());
    if (m_points[4] == QPoint(0, 0))
        m_points = processing::DefaultRemovalPoints(d->m_geometry.roiWidth, d->m_geometry.roiHeight);
    for (int i = 0; i < 4; ++i) AddReferenceWave(m_points[std::size_t(i)], 3 + i, QPoint(10, 300));
    ComputeAverage();
    AddReferenceWave(m_points[4], 0, QPoint(10, 500));
    m_previewDone = false;
    Render();
    return true;
}

void CDlgVibration::ComputeAverage()
{
    std::fill(m_average.begin(), m_average.end(), 0);
    int added = 0;
    for (std::size_t w = 0; w < 4 && w < Waves().size(); ++w, ++added) {
        const auto& v = Waves()[w]->GetValues();
        for (std::size_t i = 0; i < m_average.size() && i < v.size(); ++i)
            m_average[i] += processing::DisplayValue(v[i], Display().inverse != 0, WaveGain());
    }
    if (added)
        for (auto& a : m_average) a /= added;
}

void CDlgVibration::OnPointMoved(int index)
{
    if (index < 4)
        ComputeAverage();
}

void CDlgVibration::OnPreview()
{
    if (Waves().size() < 5)
        return;
    const auto& v = Waves()[4]->GetValues();
    const int n = int(m_preview.size());
    std::vector<std::int32_t> T(m_preview.size(), 0);
    for (int i = 0; i < n && i < int(v.size()); ++i)
        T[std::size_t(i)] = processing::DisplayValue(v[std::size_t(i)], Display().inverse != 0, WaveGain());
    const processing::VibrationFit fit = processing::FitVibration(n, m_average.data(), T.data());
    for (int k = 0; k < n; ++k)
        m_preview[std::size_t(k)] = std::int32_t(std::trunc(
            double(T[std::size_t(k)]) - fit.scale * double(processing::ShiftedReference(n, m_average.data(), k, fit.shift))));
    m_previewDone = true;
    Render();
    update();
    m_ok->setEnabled(true);
}

void CDlgVibration::Render()
{
    QImage& pic = MutablePicture();
    QPainter dc(&pic);
    DrawBaseImage(dc);
    CRmData* d = Data();
    if (!d)
        return;
    dc.setPen(Qt::black);
    dc.drawText(10, 300, "Reference Point");
    dc.drawText(10, 400, "Average Vibration");
    dc.drawText(10, 500, "PreView Point");
    RmInfoBlock& display = MutableDisplay();
    for (const auto& w : Waves()) w->Draw(dc, 10, 10, display, false, false, 2);
    const int s = d->m_info.startFrame, e = d->m_info.endFrame, box = d->m_info.waveSize;
    auto curve = [&](const std::vector<std::int32_t>& values, int y0, std::uint32_t color) {
        dc.setPen(Qt::black);
        dc.drawLine(10, y0, box + 10, y0);
        dc.setPen(QPen(ColorOf(color), 1));
        QPoint last(10, y0);
        for (int f = s; f < e && f < int(values.size()); ++f) {
            const QPoint next(processing::FrameAxisX(box, f, s, e - s), y0 - values[std::size_t(f)]);
            dc.drawLine(last, next);
            last = next;
        }
    };
    curve(m_average, d->m_info.unsignedDisplay ? 500 : 450, WAVE_COLORS[2]);
    if (m_previewDone)
        curve(m_preview, d->m_info.unsignedDisplay ? 600 : 550, WAVE_COLORS[1]);
}

void CDlgVibration::DrawLegend(QPainter& dc)
{
    for (int i = 0; i < 4; ++i) {
        const QColor c = ColorOf(WAVE_COLORS[std::size_t(3 + i)]);
        dc.setPen(c);
        dc.setBrush(c);
        dc.drawRect(440, 76 + 10 * i, 8, 8);
    }
    dc.setPen(QPen(Qt::black, 2));
    dc.setBrush(Qt::black);
    dc.drawRect(440, 140, 8, 8);
}

void CDlgVibration::accept()
{
    for (std::size_t i = 0; i < Waves().size() && i < m_points.size(); ++i) m_points[i] = Waves()[i]->GetPoint();
    CPointPickDialog::accept();
}

void CDlgVibration::OnWaveGainChanged()
{
    ComputeAverage();
}

int RemoveVibrationWithDialog(CRmData& data, const std::function<int(CDlgVibration&)>& run)
{
    // Refused before the dialog opens: nothing the user picks could run.
    const std::string refusal = processing::VibrationRefusal(data);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return 0;
    }
    CDlgVibration dialog(&data);
    dialog.m_points = data.m_referencePoints;
    const int result = run ? run(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return 0;
    data.m_referencePoints = dialog.m_points;
    // The average in frame units at the measurement's own gain.
    const int sign = data.m_info.inverse ? 1 : -1;
    std::vector<std::int32_t> R(dialog.Average().size());
    for (std::size_t i = 0; i < R.size(); ++i)
        R[i] = processing::DisplayToRaw(data, dialog.Average()[i], sign, data.m_info.waveGain);
    return processing::RemoveVibration(data, R);
}
