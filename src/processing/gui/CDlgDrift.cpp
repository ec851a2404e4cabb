/*
 * Fits a drift line through the average of the first four waves and tries it on the fifth before a
 * removal may run. Moving a point or changing the gain rebuilds m_average and then the line fitted
 * to it, in that order; Render draws from both. OnPreview checks the settings, fills the preview
 * members and enables m_ok, without which accept does nothing. RemoveDriftWithDialog seeds the
 * public members from the data, runs the dialog, writes them back and performs the removal.
 * InstallDriftRemoveHandler turns its return code into a history entry and refreshes the page.
 */
#include "processing/gui/CDlgDrift.h"

#include "canvas/WaveInBox.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "processing/DriftDialogRules.h"
#include "processing/PointPickRules.h"
#include "processing/RemovalDialogRules.h"
#include "processing/RemovalSteps.h"
#include "processing/gui/CCalcView.h"
#include "processing/gui/PickDialogParts.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using pickdialog::Text;

namespace {

// Reported by OnPreview and accept for the exponential line without fitting: the ratio divides by
// this mean, so 0 gives no usable result.
const char* const kNoBackground =
    "Error[CALC 0442]: the mean reference background is 0; the background ratio cannot be used!";
const char* const kShortExp =
    "Error[CALC 0449]: the exponential drift estimate needs at least 6 frames!";

}  // namespace

CDlgDrift::CDlgDrift(CRmData* data, QWidget* parent)
    : CPointPickDialog(data, "CDlgDrift", "Drift Remove", parent)
{
    const int x = pickdialog::kPictureW + 30;
    Text(this, "(1). Drag a mouse to chose points.", QRect(x, 20, 200, 34));
    Text(this, "(2).Select dimension of drift line.", QRect(x, 160, 200, 34));
    m_dimLabel = Text(this, "Dim", QRect(x, 198, 30, 20), "1433");
    m_degreeBox = new QComboBox(this);
    m_degreeBox->setObjectName("1147");
    m_degreeBox->setGeometry(x + 35, 196, 60, 24);
    // Degree i sits at index i - 1, so degree 2 is index 1; the handler below adds the 1 back.
    for (int i = 1; i <= 6; ++i) m_degreeBox->addItem(QString::asprintf(" %d", i));
    m_expBox = new QCheckBox("1-1/exp(At)", this);
    m_expBox->setObjectName("1418");
    m_expBox->setGeometry(x, 226, 140, 20);
    m_tcText = Text(this, "", QRect(x, 248, 200, 34), "1434");
    m_fitting = new QCheckBox("(3)Fitting", this);
    m_fitting->setObjectName("1253");
    m_fitting->setGeometry(x, 290, 120, 20);
    m_dragNote = Text(this, "Drag the mouse. ", QRect(x + 20, 312, 150, 18), "1252");
    m_ratioNote = Text(this, "use the ratio of background intensity.", QRect(x + 20, 332, 170, 34), "1437");
    auto* scaling = new QCheckBox("Scaling", this);
    scaling->setObjectName("1419");
    scaling->hide();
    Text(this, "WaveGain", QRect(x, 372, 70, 18));
    MakeWaveGainBar(QRect(x + 10, 392, 18, 110), QRect(x, 506, 50, 22));
    Text(this, "(4).Push [Preview] button to confirm a result.", QRect(x + 60, 392, 150, 50));
    Text(this, "black line:\n  original wave\nred line:\n after removal", QRect(x + 60, 446, 150, 70));
    m_backText = Text(this, " ", QRect(x, 532, 210, 20), "1417");
    m_ok = MakeActionButtons(QRect(x, 560, 90, 28), "Drift OK", QRect(x, 600, 90, 28),
                             QRect(x + 100, 600, 90, 28));
    // Before the dialog is open there is no average to fit, so earlier index changes are dropped.
    // Qt reports index -1 when nothing is selected, which would otherwise become degree 0.
    connect(m_degreeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Opened() || index < 0)
            return;
        m_degree = index + 1;
        FitLine();
        Render();
        update();
    });
    connect(m_expBox, &QCheckBox::clicked, this, [this] { OnModeChanged(); });
    // The drift line does not depend on this box, so the picture is redrawn without a refit.
    connect(m_fitting, &QCheckBox::clicked, this, [this] {
        m_dragNote->setEnabled(Fitting());
        UpdateRatioNote();
        Render();
        update();
    });
    setFixedSize(pickdialog::kPictureW + 250, pickdialog::kPictureH);
}

CDlgDrift::~CDlgDrift() = default;

bool CDlgDrift::Fitting() const
{
    return m_fitting->isChecked();
}

int CDlgDrift::Sign() const
{
    return Display().inverse ? 1 : -1;
}

bool CDlgDrift::OnOpen()
{
    CRmData* d = Data();
    {
        // The stored degree is shown, not refitted: nothing is computed yet.
        const QSignalBlocker quiet(m_degreeBox);
        // The clamp keeps the index inside the six entries: a degree of 0 shows as 1, a degree of
        // 9 as 6. m_degree itself is not altered.
        m_degreeBox->setCurrentIndex(std::clamp(m_degree, 1, 6) - 1);
    }
    // Stays disabled until OnPreview gets through its checks, so a removal cannot be confirmed
    // before a preview.
    m_ok->setEnabled(false);
    m_expBox->setChecked(m_exponential != 0);
    m_degreeBox->setEnabled(!m_exponential);
    m_dimLabel->setEnabled(!m_exponential);
    m_tcText->setEnabled(m_exponential != 0);
    m_fitting->setChecked(false);
    m_dragNote->setEnabled(false);
    UpdateRatioNote();
    // Without frames the dialog still opens, but with no average and no line.
    if (!d || !d->m_frames)
        return true;
    m_previewDone = false;
    return OpenRemoval(m_points, [this] {
        AverageReferenceWaves();
        FitLine();
    });
}

// Hands DriftAverage pointers to the value vectors of the first four waves, so no samples are
// copied here; the wave at index 4 is the preview wave and stays out. The result is in display
// units and so depends on the inversion and the gain.
void CDlgDrift::AverageReferenceWaves()
{
    std::vector<const std::vector<double>*> waves;
    for (std::size_t i = 0; i < 4 && i < Waves().size(); ++i) waves.push_back(&Waves()[i]->GetValues());
    m_average = processing::DriftAverage(waves, Data() ? Data()->GetFrameCount() : 0, Display().inverse != 0,
                                         WaveGain());
}

// Refits for the current mode from m_average, which must be up to date. The line is given the
// average's length first, so both still match when FitExponential returns early for a short
// record.
void CDlgDrift::FitLine()
{
    if (m_line.size() != m_average.size())
        m_line.assign(m_average.size(), 0);
    if (m_exponential)
        FitExponential();
    else
        processing::FitDriftPolynomialLine(m_degree, m_average, m_line, &m_coefficients);
}

// Estimates amplitude, time constant and rate from the average and rebuilds the line from them.
// With fewer than 6 frames it leaves the earlier values alone; OnPreview and accept report that
// case to the user.
void CDlgDrift::FitExponential()
{
    CRmData* d = Data();
    if (!d || m_average.size() < 6)
        return;
    const processing::DriftExpEstimate e = processing::EstimateDriftExp(m_average);
    m_amplitude = e.amplitude;
    m_tau = e.tau;
    m_rate = e.rate;
    m_line = processing::DriftExpLine(int(m_average.size()), m_amplitude, m_rate);
    ShowTimeConstant();
    // The amplitude was estimated in display units, while RemoveDriftWithDialog divides it by a
    // background intensity, so it is converted back with the same sign and gain.
    m_rawAmplitude = processing::DisplayToRaw(*d, m_amplitude, Sign(), WaveGain());
    m_meanBackground = ReferenceBackground();
}

void CDlgDrift::ShowTimeConstant()
{
    // m_tau counts frames, so the sampling time turns it into a time: 50 frames at 0.5 give 25.
    // Without data the factor is 1.
    const double t = Data() ? double(Data()->m_geometry.samplingTime) : 1.0;
    m_tcText->setText(pickdialog::TimeConstantText(double(m_tau) * t, m_rate));
}

void CDlgDrift::UpdateRatioNote()
{
    // The background ratio takes part only in the exponential mode without fitting; with fitting
    // the amplitude comes from the window instead.
    m_ratioNote->setEnabled(m_exponential && !Fitting());
}

void CDlgDrift::OnModeChanged()
{
    m_exponential = m_expBox->isChecked() ? 1 : 0;
    m_dimLabel->setEnabled(!m_exponential);
    m_degreeBox->setEnabled(!m_exponential);
    m_tcText->setEnabled(m_exponential != 0);
    UpdateRatioNote();
    FitLine();
    Render();
    update();
}

// The index is ignored, so the line is refitted whichever point has moved.
void CDlgDrift::OnPointMoved(int)
{
    // A hand-set time constant gives way to the estimate.
    AverageReferenceWaves();
    FitLine();
}

// The average and all that is fitted to it are in display units, so a new gain makes them stale,
// the amplitude included.
void CDlgDrift::OnWaveGainChanged()
{
    AverageReferenceWaves();
    FitLine();
}

// Runs the removal on a copy of the preview wave and keeps the result for Render. Each refusal
// returns before a member is changed, so an earlier preview and the state of the OK button survive
// it.
void CDlgDrift::OnPreview()
{
    CRmData* d = Data();
    if (!d || Waves().size() < 5)
        return;
    const int n = d->GetFrameCount();
    // The scaling window spans ten frames, and a record of fewer than 11 is refused before it is
    // used.
    if (Fitting() && n < 11) {
        msg::Report(processing::DriftWindowRefusal(*d, 1));
        return;
    }
    if (m_exponential && n < 6) {
        msg::Report(kShortExp);
        return;
    }
    if (m_exponential && !Fitting() && m_meanBackground == 0) {
        msg::Report(kNoBackground);
        return;
    }
    processing::DriftPreviewInput in;
    const auto& v = Waves()[4]->GetValues();
    // The preview has one value per frame; a wave shorter than the record is filled up with 0
    // instead of being read past its end.
    in.values.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        in.values[std::size_t(i)] =
            processing::DisplayValue(i < int(v.size()) ? v[std::size_t(i)] : 0.0, Display().inverse != 0, WaveGain());
    in.line = m_line;
    in.exponential = m_exponential != 0;
    in.fitting = Fitting();
    in.degree = m_degree;
    in.window = m_baseline;
    in.rate = m_rate;
    in.amplitude = m_amplitude;
    // This is the background at the preview pixel itself. Against m_meanBackground it tells how
    // strongly the reference drift applies there.
    in.background = BackgroundAt(Waves()[4]->GetPoint());
    in.meanBackground = m_meanBackground;
    const processing::DriftPreviewResult r = processing::DriftPreview(in);
    m_preview = r.values;
    m_scaled = r.scaled;
    m_previewAmplitude = r.amplitude;
    m_previewBackground = in.background;
    m_previewDone = true;
    Render();
    update();
    m_backText->setText(m_exponential && !Fitting()
                            ? QString::asprintf("ref_pt_back = %d, prev_pt_back = %d", m_meanBackground,
                                                m_previewBackground)
                            : QString(" "));
    m_ok->setEnabled(true);
}

// Checks the settings again, because the mode, the window or a point may have changed since the
// preview that enabled OK. The members are left ready for RemoveDriftWithDialog to read.
void CDlgDrift::accept()
{
    CRmData* d = Data();
    // Also stops calls that do not come from a click on the button, such as the Enter key.
    if (!m_ok->isEnabled())
        return;
    if (d) {
        // Settings the removal would refuse keep the dialog open.
        std::string refusal;
        if (m_exponential && d->GetFrameCount() < 6)
            refusal = kShortExp;
        else if (Fitting())
            refusal = processing::DriftWindowRefusal(*d, m_baseline == 0 ? 1 : m_baseline);
        else if (m_exponential && m_meanBackground == 0)
            refusal = kNoBackground;
        if (!refusal.empty()) {
            msg::Report(refusal);
            return;
        }
    }
    TakeWavePoints(m_points);
    // Without fitting no window applies, and 0 is what the launcher then stores as the baseline
    // frame.
    if (!Fitting())
        m_baseline = 0;
    CPointPickDialog::accept();
}

int CDlgDrift::X(int frame) const
{
    return FrameX(frame, false);
}

void CDlgDrift::Render()
{
    QPainter dc(&MutablePicture());
    // A one-frame display range has no graph (FrameAxisX guards the axis).
    const int y0 = BeginDriftPicture(dc, m_average, m_line);
    if (y0 == 0)
        return;
    const int W = Data()->m_info.waveSize;
    const QColor magenta(255, 0, 255);
    if (m_exponential) {
        dc.setPen(QPen(magenta, 1, Qt::DotLine));
        {
            // The levels belong to the average graph and stay in its band.
            const PanelClip clip(dc, QRect(10, GraphPanel(y0).top(), 401, 101));
            // SubSat subtracts because screen y grows downwards: a positive amplitude lies above
            // y0.
            dc.drawLine(10, SubSat(y0, m_amplitude), 410, SubSat(y0, m_amplitude));
            // After one time constant the curve has reached 1 - 1/e, about 63% of its amplitude.
            // With an amplitude of 200 this line lies 126 above y0, and the vertical line at m_tau
            // meets the curve there.
            const int y63 = SubSat(y0, TruncD(0.63 * m_amplitude));
            dc.drawLine(10, y63, 410, y63);
        }
        dc.drawLine(X(m_tau), y0 + 50, X(m_tau), y0 - 100);
    }
    // A null pointer stands for "no preview yet", so no stale or empty curve is drawn.
    DrawDriftPreview(dc, y0, m_line, m_previewDone ? &m_preview : nullptr);
    if (m_previewDone) {
        // The lower graph has its zero line at y 550. The fitted polynomial shows the scaled line
        // from the preview; the exponential is computed again from the amplitude found for the
        // preview pixel.
        if (!m_exponential && Fitting()) {
            dc.setPen(Qt::black);
            dc.drawLine(10, 550, W + 10, 550);
            DrawDriftCurve(dc, 550, m_scaled, QPen(magenta, 1, Qt::DotLine));
        } else if (m_exponential) {
            dc.setPen(Qt::black);
            dc.drawLine(10, 550, W + 10, 550);
            std::vector<std::int32_t> c(m_preview.size());
            // Starts at 0 in frame 0 and approaches the preview amplitude: with a rate of 0.02 and
            // an amplitude of 200, frame 50 gives about 126.
            for (std::size_t f = 0; f < c.size(); ++f)
                c[f] = TruncD((1.0 - 1.0 / std::exp(double(f) * m_rate)) * m_previewAmplitude);
            DrawDriftCurve(dc, 550, c, QPen(magenta, 1, Qt::DotLine));
        }
    }
    if (Fitting())
        DrawBaselineWindow(dc, m_baseline);
}

void CDlgDrift::DrawLegend(QPainter& dc)
{
    DrawPointLegend(dc, 4);
}

// Returns the handle number that OnGraphDrag expects, or 0 for none. A line is caught from 10
// pixels left of it to 9 pixels right. The two y bands do not overlap, so the order of the tests
// does not matter.
int CDlgDrift::GraphHandleAt(QPoint p)
{
    // The handles are hit on the axis that counts the end frame.
    const int xv = FrameX(m_baseline, true);
    if (Fitting() && p.x() >= xv - 10 && p.x() < xv + 10 && p.y() >= 500 && p.y() < 600)
        return 1;
    const int xt = FrameX(m_tau, true);
    if (m_exponential && p.x() >= xt - 10 && p.x() < xt + 10 && p.y() >= 350 && p.y() < 500)
        return 2;
    return 0;
}

void CDlgDrift::OnGraphDrag(int handle, QPoint p)
{
    // The callback serves the time line and changes the rate only: the amplitude stays as
    // estimated. A tau of 50 gives a rate of 0.02. A refused drag returns false before the rate
    // and the line are touched.
    DragDriftHandle(handle == 1, p, m_baseline, [&] {
        if (!DragTimeLine(p, m_tau))
            return false;
        m_rate = 1.0 / double(m_tau);
        m_line = processing::DriftExpLine(Data()->GetFrameCount(), m_amplitude, m_rate);
        ShowTimeConstant();
        return true;
    });
}

// Runs the dialog on the stored points, window and mode, then the removal. The return value
// doubles as the choice of history entry, which works because a polynomial degree is at least 1.
int RemoveDriftWithDialog(CRmData& data, double& p1, double& p2, const std::function<int(CDlgDrift&)>& run)
{
    CDlgDrift dialog(&data);
    dialog.m_points = data.m_referencePoints;
    dialog.m_baseline = data.m_baselineFrame;
    dialog.m_exponential = data.m_driftMethod != 0 ? 1 : 0;
    if (RunPickDialog(dialog, run) != QDialog::Accepted)
        return -1;
    data.m_referencePoints = dialog.m_points;
    data.m_baselineFrame = dialog.m_baseline;
    data.m_driftMethod = dialog.m_exponential;
    if (dialog.m_exponential) {
        // The entry keeps A and the ratio as 32-bit floats: the run uses
        // what a replay of the entry uses.
        const float A = float(dialog.m_rate);
        // A raw amplitude of 300 over a mean background of 1500 gives 0.2. accept lets a
        // background of 0 through only while fitting, and the ratio is then 0.
        const float ratio =
            dialog.m_meanBackground != 0 ? float(double(dialog.m_rawAmplitude) / double(dialog.m_meanBackground)) : 0.0f;
        if (processing::RemoveDriftExp(data, A, ratio) != 1)
            return -1;
        p1 = A;
        p2 = ratio;
        return 0;
    }
    std::array<double, 10> coefficients = dialog.m_coefficients;
    // With equal gains the dialog's coefficients already fit the measurement and are used as they
    // are.
    if (dialog.WaveGain() != data.m_info.waveGain) {
        // The line was fitted in the dialog's display units; the removal and
        // its replay convert with the measurement's gain: fit it there.
        std::vector<const std::vector<double>*> waves;
        for (std::size_t i = 0; i < 4 && i < dialog.Waves().size(); ++i) waves.push_back(&dialog.Waves()[i]->GetValues());
        const auto average =
            processing::DriftAverage(waves, data.GetFrameCount(), data.m_info.inverse != 0, data.m_info.waveGain);
        std::vector<std::int32_t> line;
        if (!processing::FitDriftPolynomialLine(dialog.m_degree, average, line, &coefficients))
            return -1;
    }
    // RemoveDriftStored is given just the data and the degree, so the coefficients must be in the
    // data before the call. The old ones are put back if it fails.
    const auto savedCoefficients = data.m_driftCoefficients;
    data.m_driftCoefficients = coefficients;
    if (processing::RemoveDriftStored(data, dialog.m_degree) != 1) {
        data.m_driftCoefficients = savedCoefficients;
        return -1;
    }
    p1 = 1.0;
    return dialog.m_degree;
}

void InstallDriftRemoveHandler(CCalcView& page, CTarqoDoc& doc, std::function<void(CRmData*)> afterStep,
                               std::function<int(CDlgDrift&)> run)
{
    // The page and the document are captured by reference and must outlive the handler; the two
    // callbacks are copied.
    page.SetButtonHandler(1146, [&page, &doc, afterStep, run] {
        CRmData* c = doc.GetCurrentData();
        if (!c)
            return;
        double p1 = 0, p2 = 0;
        const int r = RemoveDriftWithDialog(*c, p1, p2, run);
        if (r < 0)
            return;
        // p1 and p2 were widened from floats, so narrowing them here gives exactly the values the
        // removal ran with.
        if (r == 0)
            c->AddHistory(HIST_DRIFT_REMOVE_EXP, float(p1), float(p2), std::string());
        else
            c->AddHistory(HIST_DRIFT_REMOVE, float(r), 0, std::string());
        doc.SetCurrentData(c);
        if (afterStep)
            afterStep(c);
        page.ShowHistory(c);
    });
}
