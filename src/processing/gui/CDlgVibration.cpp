/*
 * Builds a vibration wave from the first four picked points, fits it to the wave of the fifth and
 * subtracts the fit there for the user to judge. Opening, a moved reference point and a new gain
 * go through ComputeAverage, and OnPreview then works from that average. RemoveVibrationWithDialog
 * wraps the whole run: it checks the measurement, lends the dialog its stored points, and after OK
 * converts the average to frame units and changes the frames.
 */
#include "processing/gui/CDlgVibration.h"

#include "canvas/WaveInBox.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "processing/PointPickRules.h"
#include "processing/RemovalDialogRules.h"
#include "processing/RemovalSteps.h"
#include "processing/gui/PickDialogParts.h"

#include <QPainter>
#include <QPushButton>

#include <cmath>

using pickdialog::Text;

CDlgVibration::CDlgVibration(CRmData* data, QWidget* parent)
    : CPointPickDialog(data, "CDlgVibration", "Vibration Remove", parent)
{
    const int x = pickdialog::kPictureW + 10;
    Text(this, "(1). Drag a mouse to chose points.", QRect(x, 20, 200, 34));
    Text(this, "Refernce Point", QRect(x + 20, 72, 120, 16));
    Text(this, "Preview Point", QRect(x + 20, 136, 120, 16));
    Text(this, "(2).Push [Preview] button to confirm a result.", QRect(x, 170, 200, 34));
    Text(this, "WaveGain", QRect(x, 210, 70, 18));
    MakeWaveGainBar(QRect(x + 10, 230, 18, 160), QRect(x, 395, 50, 22), GainLookup::Strict);
    Text(this, "black line:\n  original wave\r\nred line:\n after removal.", QRect(x, 430, 200, 70));
    m_ok = MakeActionButtons(QRect(x, 520, 90, 28), "Vibration OK", QRect(x, 600, 90, 28),
                             QRect(x + 100, 600, 90, 28));
    setFixedSize(pickdialog::kPictureW + 230, pickdialog::kPictureH);
}

CDlgVibration::~CDlgVibration() = default;

bool CDlgVibration::OnOpen()
{
    CRmData* d = Data();
    // OK stays off until OnPreview has shown a result, so each opening needs its own preview.
    m_ok->setEnabled(false);
    if (!d || !d->m_frames)
        return true;
    // A negative frame count becomes 0 here; cast directly to an unsigned size it would turn into
    // a huge allocation.
    const std::size_t n = std::size_t(std::max(0, d->GetFrameCount()));
    // ComputeAverage and OnPreview take their lengths from these two vectors, so they must be
    // sized before either runs.
    m_average.assign(n, 0);
    m_preview.assign(n, 0);
    m_previewDone = false;
    return OpenRemoval(m_points, [this] { ComputeAverage(); });
}

void CDlgVibration::ComputeAverage()
{
    // Summed in 64 bits: four saturated values cannot wrap, and their mean
    // fits in 32 bits again.
    std::vector<std::int64_t> sum(m_average.size(), 0);
    int added = 0;
    // The divisor counts the waves that exist, so with only three waves the sum is divided by 3.
    for (std::size_t w = 0; w < 4 && w < Waves().size(); ++w, ++added) {
        const auto& v = Waves()[w]->GetValues();
        for (std::size_t i = 0; i < sum.size() && i < v.size(); ++i)
            sum[i] += processing::DisplayValue(v[i], Display().inverse != 0, WaveGain());
    }
    // The integer division drops the fraction towards zero: a sum of -7 over four waves gives -1.
    // Without waves the average is 0.
    for (std::size_t i = 0; i < m_average.size(); ++i)
        m_average[i] = added ? std::int32_t(sum[i] / added) : 0;
}

void CDlgVibration::OnPointMoved(int index)
{
    // Index 4 is the preview point, which has no part in the average.
    if (index < 4)
        ComputeAverage();
}

void CDlgVibration::OnPreview()
{
    if (Waves().size() < 5)
        return;
    const auto& v = Waves()[4]->GetValues();
    const int n = int(m_preview.size());
    // Frames beyond the end of the wave stay 0, so the fit gets two arrays of the same length n.
    std::vector<std::int32_t> T(m_preview.size(), 0);
    for (int i = 0; i < n && i < int(v.size()); ++i)
        T[std::size_t(i)] = processing::DisplayValue(v[std::size_t(i)], Display().inverse != 0, WaveGain());
    const processing::VibrationFit fit = processing::FitVibration(n, m_average.data(), T.data());
    // Each frame loses the scaled and shifted reference: a value of 100 with scale 0.5 and a
    // reference of 40 leaves 80.
    for (int k = 0; k < n; ++k)
        m_preview[std::size_t(k)] =
            TruncD(double(T[std::size_t(k)]) - fit.scale * double(processing::ShiftedReference(
                                                               n, m_average.data(), k, fit.shift)));
    // Must be set before Render, which draws the red curve only when this flag is on.
    m_previewDone = true;
    Render();
    update();
    m_ok->setEnabled(true);
}

void CDlgVibration::Render()
{
    QPainter dc(&MutablePicture());
    if (!DrawImageAndWaves(dc, {{300, "Reference Point"}, {400, "Average Vibration"}}))
        return;
    const RmInfoBlock& info = Data()->m_info;
    const auto x = [this](int f) { return FrameX(f, false); };
    // Unsigned display puts both axes 50 pixels lower: 500 instead of 450 here, 600 instead of 550
    // for the preview.
    DrawPreviewCurve(dc, info.unsignedDisplay ? 500 : 450, m_average, info.startFrame, info.endFrame, x, 2);
    // The preview's label stands at the foot of the average graph: after it.
    dc.setPen(Qt::black);
    DrawTextClear(dc, 10, 500, "PreView Point", 0, Picture().width());
    if (m_previewDone)
        DrawPreviewCurve(dc, info.unsignedDisplay ? 600 : 550, m_preview, info.startFrame, info.endFrame, x);
}

void CDlgVibration::DrawLegend(QPainter& dc)
{
    DrawPointLegend(dc, 4);
}

void CDlgVibration::accept()
{
    // The points are taken before the base class ends the dialog, because the caller reads
    // m_points afterwards.
    TakeWavePoints(m_points);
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
    // Cancel returns before anything is written, so the measurement keeps its former reference
    // points too.
    if (RunPickDialog(dialog, run) != QDialog::Accepted)
        return 0;
    data.m_referencePoints = dialog.m_points;
    // The average in frame units at the measurement's own gain.
    const int sign = data.m_info.inverse ? 1 : -1;
    std::vector<std::int32_t> R(dialog.Average().size());
    for (std::size_t i = 0; i < R.size(); ++i)
        R[i] = processing::DisplayToRaw(data, dialog.Average()[i], sign, data.m_info.waveGain);
    return processing::RemoveVibration(data, R);
}
