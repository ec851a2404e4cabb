/*
 * Models the drift as K times a saturating exponential raised to the power D, and subtracts a
 * scaled copy from the preview wave. Average, model and preview are kept as doubles in wave units;
 * Render converts them for display, so the gain does not enter the fit. OnOpen sizes the three
 * vectors, and the other methods take their lengths from them. FitModel replaces K and tau, while
 * dragging or setting D only recomputes the line through ComputeModelLine. On OK the settings are
 * turned into the history text, and RemoveDrift2WithDialog runs the removal from that text.
 */
#include "processing/gui/CDlgDrift2.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/DialogKeys.h"
#include "processing/PointPickRules.h"
#include "processing/RemovalDialogRules.h"
#include "processing/RemovalSteps.h"
#include "processing/gui/PickDialogParts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using processing::ScrollCode;
using pickdialog::Text;

CDlgDrift2::CDlgDrift2(CRmData* data, QWidget* parent)
    : CPointPickDialog(data, "CDlgDrift2", "Drift Remove2", parent)
{
    // In a QDialog the Enter key can press a button, which would end the dialog while a value for
    // D is being typed.
    dialogs::IgnoreEnterEsc(*this);
    const int x = pickdialog::kPictureW + 10;
    Text(this, "(1). Drag a mouse to chose points.", QRect(x, 20, 200, 34));
    Text(this, "F(t)= K*(1-1/exp(At) )", QRect(x, 160, 200, 18));
    Text(this, "(2).Create drift line.\nDrag a max line\n&& time line", QRect(x, 180, 200, 50));
    m_tcText = Text(this, "", QRect(x, 232, 200, 34), "1434");
    Text(this, "Dim of F(t)", QRect(x, 270, 80, 18));
    m_dEdit = new QLineEdit(this);
    m_dEdit->setObjectName("1562");
    m_dEdit->setGeometry(x + 80, 268, 50, 22);
    QPushButton* set = dialogs::MakeButton(this, 1028, "Set", QRect(x + 135, 268, 40, 22));
    m_dBar = new QScrollBar(Qt::Vertical, this);
    m_dBar->setObjectName("1563");
    m_dBar->setGeometry(x + 180, 240, 18, 120);
    m_fitting = new QCheckBox("(3)Fitting", this);
    m_fitting->setObjectName("1253");
    m_fitting->setGeometry(x, 300, 120, 20);
    Text(this, "Drag the mouse. ", QRect(x + 20, 322, 150, 18), "1252");
    Text(this, "use the ratio of background intensity.", QRect(x + 20, 342, 150, 34), "1437");
    Text(this, "WaveGain", QRect(x, 380, 70, 18));
    MakeWaveGainBar(QRect(x + 10, 400, 18, 120), QRect(x, 525, 50, 22));
    MakeActionButtons(QRect(x, 560, 90, 28), "Drift OK", QRect(x, 600, 90, 28), QRect(x + 100, 600, 90, 28));
    connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
    // The two notes have no member pointers and are found by the object names given to Text above,
    // so those names must stay in step.
    connect(m_fitting, &QCheckBox::clicked, this, [this] {
        // The drag note belongs to the fitting, the ratio note to its absence.
        if (auto* drag = findChild<QLabel*>("1252"))
            drag->setEnabled(Fitting());
        if (auto* ratio = findChild<QLabel*>("1437"))
            ratio->setEnabled(!Fitting());
        Render();
        update();
    });
    // actionTriggered follows scroll actions, not setValue, so OnOpen and OnSet can place the bar
    // without running OnDScroll and losing a typed D.
    connect(m_dBar, &QAbstractSlider::actionTriggered, this, &CDlgDrift2::OnDScroll);
    setFixedSize(pickdialog::kPictureW + 230, pickdialog::kPictureH);
}

CDlgDrift2::~CDlgDrift2() = default;

bool CDlgDrift2::Fitting() const
{
    return m_fitting->isChecked();
}

// Starts with D at 1, the plain exponential, and with fitting off. Without frames the dialog opens
// with no average and no model.
bool CDlgDrift2::OnOpen()
{
    CRmData* d = Data();
    m_D = 1.0;
    m_fitting->setChecked(false);
    // A new run opens with every control enabled, the two notes included.
    for (const char* id : {"1252", "1437"})
        if (auto* note = findChild<QLabel*>(id))
            note->setEnabled(true);
    m_dBar->setRange(1, 20);
    m_dBar->setValue(processing::Drift2DPosition(m_D));
    m_dEdit->setText(QString::asprintf("%.2f", m_D));
    if (!d || !d->m_frames)
        return true;
    // A negative frame count must not reach the unsigned size, where it would become a huge
    // allocation.
    const std::size_t n = std::size_t(std::max(0, d->GetFrameCount()));
    m_average.assign(n, 0);
    m_model.assign(n, 0);
    m_preview.assign(n, 0);
    m_previewDone = false;
    return OpenRemoval(m_points, [this] {
        AverageReferenceWaves();
        FitModel();
    });
}

int CDlgDrift2::Sg() const
{
    return (Display().inverse ? 1 : -1) * WaveGain();
}

// Averages the waves frame by frame in their own units. A wave that ends early adds 0 for the
// rest, and the divisor stays 4: 100, 104, 96 and 100 give 100.
void CDlgDrift2::AverageReferenceWaves()
{
    for (std::size_t j = 0; j < m_average.size(); ++j) {
        double sum = 0;
        for (std::size_t w = 0; w < 4 && w < Waves().size(); ++w) {
            const auto& v = Waves()[w]->GetValues();
            sum += j < v.size() ? v[j] : 0.0;
        }
        m_average[j] = sum / 4;
    }
}

// Estimates K and tau anew, which discards values dragged by hand; D is kept and applied by
// ComputeModelLine.
void CDlgDrift2::FitModel()
{
    const auto m = processing::FitDrift2Model(m_average, Display().inverse != 0);
    m_K = m.K;
    m_tau = m.tau;
    ComputeModelLine();
}

// Rebuilds the model from K, tau and D, and refreshes the mean background and the time constant
// text with it. With K = 200 and tau = 50, frame 50 holds about 126 for D = 1 and about 80 for D =
// 2.
void CDlgDrift2::ComputeModelLine()
{
    // The lower limit of 1 keeps a tau of 0 from dividing by zero.
    const double A = 1.0 / double(std::max(1, m_tau));
    for (std::size_t k = 0; k < m_model.size(); ++k)
        m_model[k] = std::pow(1.0 - 1.0 / std::exp(double(k) * A), m_D) * m_K;
    m_meanBackground = ReferenceBackground();
    ShowTimeConstant();
}

void CDlgDrift2::ShowTimeConstant()
{
    const double t = Data() ? double(Data()->m_geometry.samplingTime) : 1.0;
    m_tcText->setText(pickdialog::TimeConstantText(double(m_tau) * t, 1.0 / double(std::max(1, m_tau))));
}

void CDlgDrift2::OnPointMoved(int index)
{
    // Index 4 is the preview point. It has no part in the average, so moving it keeps a K and tau
    // set by hand.
    if (index < 4) {
        AverageReferenceWaves();
        FitModel();
    }
}

// Takes the amplitude of the drift at the preview pixel from the window or from the background
// ratio, then subtracts the model scaled to it. A K of 0 returns at once, since the scaling
// divides by K.
void CDlgDrift2::OnPreview()
{
    CRmData* d = Data();
    if (!d || Waves().size() < 5 || m_K == 0)
        return;
    const auto& v = Waves()[4]->GetValues();
    const int n = int(m_preview.size());
    // Copied afresh from the wave on each run; otherwise a second preview would subtract the drift
    // twice.
    for (int i = 0; i < n; ++i) m_preview[std::size_t(i)] = i < int(v.size()) ? v[std::size_t(i)] : 0.0;
    double amplitude = 0;
    if (Fitting()) {
        if (n < 11)
            return;
        // The loop reads frames V to V + 9, so the start has to leave ten frames before the end of
        // the record.
        const int V = processing::DriftWindowStart(std::max(0, m_baseline), n);
        for (int k = 0; k < 10; ++k) amplitude += m_preview[std::size_t(V + k)];
        amplitude /= 10;
    } else {
        if (m_meanBackground == 0)
            return;
        const double b = BackgroundAt(Waves()[4]->GetPoint());
        // Scales K by the pixel's share of the mean background: K = 200 with 900 against 1000
        // gives 180.
        amplitude = b * m_K / m_meanBackground;
    }
    // Dividing by K reduces the model to its shape: a model value of 100 at K = 200 and an
    // amplitude of 180 takes away 90.
    for (int i = 0; i < n; ++i) m_preview[std::size_t(i)] -= m_model[std::size_t(i)] * amplitude / m_K;
    m_previewDone = true;
    Render();
    update();
}

// Takes D as typed; text that is not a number resets it to 1. The bar is moved to the matching
// position, but m_D keeps the typed value and not the bar's step.
void CDlgDrift2::OnSet()
{
    const auto v = text::ParseDoubleC(m_dEdit->text().trimmed().toStdString());
    if (!v) {
        m_dEdit->setText("1.0");
        m_D = 1.0;
    } else {
        m_D = *v;
    }
    m_dBar->setValue(processing::Drift2DPosition(m_D));
    ComputeModelLine();
    Render();
    update();
}

void CDlgDrift2::OnDScroll(int action)
{
    // Starts from the position that belongs to m_D, so a typed value is left for the bar's own
    // steps with the first scroll.
    int pos = processing::Drift2DPosition(m_D);
    switch (view::control::CodeOfAction(action)) {
        case ScrollCode::LineUp: if (pos > 1) --pos; break;
        case ScrollCode::LineDown: if (pos <= 19) ++pos; break;
        // Page steps are taken whole or not at all, which keeps the position within 1 to 20: 12
        // goes to 2 and 9 to 19, while 11 stays on page up and 10 on page down.
        case ScrollCode::PageUp: if (pos > 11) pos -= 10; break;
        case ScrollCode::PageDown: if (pos < 10) pos += 10; break;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack: pos = std::clamp(m_dBar->sliderPosition(), 1, 20); break;
        case ScrollCode::Other: break;
    }
    // Qt has already moved the slider by its own step when this slot runs; setting the position
    // here overrides that step before it becomes the bar's value.
    m_dBar->setSliderPosition(pos);
    m_D = processing::Drift2DFromPosition(pos);
    m_dEdit->setText(QString::asprintf("%.2f", m_D));
    ComputeModelLine();
    Render();
    update();
}

int CDlgDrift2::X(int frame) const
{
    return FrameX(frame, false);
}

void CDlgDrift2::Render()
{
    // The model and the waves are drawn in display units.
    const bool inv = Display().inverse != 0;
    // Builds a converted copy, so the stored vectors keep their units and a gain change needs no
    // new fit.
    const auto shown = [&](const std::vector<double>& values) {
        std::vector<std::int32_t> v(values.size());
        for (std::size_t f = 0; f < v.size(); ++f) v[f] = processing::DisplayValue(values[f], inv, WaveGain());
        return v;
    };
    const std::vector<std::int32_t> model = shown(m_model), preview = shown(m_preview);
    QPainter dc(&MutablePicture());
    const int y0 = BeginDriftPicture(dc, shown(m_average), model);
    if (y0 == 0)
        return;
    dc.setPen(QPen(QColor(255, 0, 255), 1, Qt::DotLine));
    const int yK = y0 - processing::DisplayValue(m_K, inv, WaveGain());
    dc.drawLine(10, yK, 410, yK);
    dc.drawLine(X(m_tau), y0 + 50, X(m_tau), y0 - 100);
    DrawDriftPreview(dc, y0, model, m_previewDone ? &preview : nullptr);
    if (Fitting())
        DrawBaselineWindow(dc, m_baseline);
}

// Tests the time line before the max line, so the time line is taken where the two cross. The
// window can be caught only while fitting.
int CDlgDrift2::GraphHandleAt(QPoint p)
{
    const int yK = 450 - processing::DisplayValue(m_K, Display().inverse != 0, WaveGain());
    if (p.x() >= X(m_tau) - 10 && p.x() < X(m_tau) + 10 && p.y() >= 400 && p.y() < 500)
        return 1;
    if (p.x() >= 10 && p.x() < 410 && p.y() >= yK - 10 && p.y() < yK + 10)
        return 2;
    if (Fitting() && p.x() >= X(m_baseline) - 10 && p.x() < X(m_baseline) + 10 && p.y() >= 500 && p.y() < 600)
        return 3;
    return 0;
}

void CDlgDrift2::OnGraphDrag(int handle, QPoint p)
{
    DragDriftHandle(handle == 3, p, m_baseline, [&] {
        // The time line (1) and the max line (2) move on the average graph.
        int tau = m_tau;
        // Both lines go through DragTimeLine, which can refuse the position. It works on a copy of
        // tau, so dragging the max line leaves m_tau unchanged.
        if (!DragTimeLine(p, tau))
            return false;
        if (handle == 1)
            m_tau = tau;
        else
            m_K = processing::Drift2KFromY(p.y(), Display().inverse != 0, WaveGain());
        ComputeModelLine();
        return true;
    });
}

void CDlgDrift2::accept()
{
    // Settings the removal would refuse (as the history text rounds them)
    // keep the dialog open.
    if (Data()) {
        // The window start is not among the five values of the text, so it is lent to the data for
        // the check. It is put back before the refusal is handled, so a dialog that stays open or
        // is cancelled leaves the data unchanged.
        const int saved = Data()->m_baselineFrame;
        Data()->m_baselineFrame = m_baseline;
        std::vector<double> v;
        // Writing and reading the text back yields tau, K, D, the fitting flag and the mean
        // background as rounded there; a small K may become 0 only at this point.
        processing::ScanHistoryText(processing::Drift2Text(m_tau, m_K, m_D, Fitting() ? 1 : 0, m_meanBackground),
                                    "%d, %f, %f, %d, %d", v);
        const std::string refusal =
            v.size() == 5 ? processing::Drift2Refusal(*Data(), int(v[0]), v[1], v[2], int(v[3]), int(v[4])) : "";
        Data()->m_baselineFrame = saved;
        if (!refusal.empty()) {
            msg::Report(refusal);
            return;
        }
    }
    TakeWavePoints(m_points);
    CPointPickDialog::accept();
}

// The points and the window start are stored before the removal, because the text does not carry
// them. `text` is also filled when the removal is then refused, so a caller should use it only on
// a return of 1.
int RemoveDrift2WithDialog(CRmData& data, std::string& text, const std::function<int(CDlgDrift2&)>& run)
{
    CDlgDrift2 dialog(&data);
    dialog.m_points = data.m_referencePoints;
    dialog.m_baseline = data.m_baselineFrame;
    if (RunPickDialog(dialog, run) != QDialog::Accepted)
        return 0;
    data.m_referencePoints = dialog.m_points;
    data.m_baselineFrame = dialog.m_baseline;
    // The history text carries K and D to three decimals: run what a replay runs.
    text = processing::Drift2Text(dialog.m_tau, dialog.m_K, dialog.m_D, dialog.Fitting() ? 1 : 0,
                                  dialog.m_meanBackground);
    if (!processing::RemoveDrift2FromText(data, text))
        return 0;
    return 1;
}

