/*
 * Lets the user choose a high-pass or low-pass filter and its weight while watching the effect on
 * four pixels. OnOpen places the reference waves, and ComputePreview filters the series of each
 * one into m_preview with the current weight and mode. Render draws the waves and lays the
 * filtered curves over them in red. Changes of mode or weight run ComputePreview before Render,
 * because Render only reads m_preview. The code here filters no frame: the choice is left in
 * m_mode and m_weight.
 */
#include "processing/gui/CDlgLPF.h"

#include "canvas/CRmWave.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "platform/NumericCast.h"
#include "platform/gui/DialogButton.h"
#include "processing/PointPickRules.h"
#include "view/GainScales.h"

#include <QLabel>
#include <QLineEdit>
#include "processing/gui/PickDialogParts.h"

#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <cmath>

using processing::ScrollCode;

namespace {

using pickdialog::Text;

// This dialog's picture is larger than the others': four graphs below the image.
constexpr int kLpfPictureW = 430, kLpfPictureH = 720;



}  // namespace

CDlgLPF::CDlgLPF(CRmData* data, QWidget* parent)
    : CPointPickDialog(data, QSize(kLpfPictureW, kLpfPictureH), QSize(420, 300), parent)
{
    setObjectName("CDlgLPF");
    setWindowTitle("HighPassFilter / LowPassFilter");
    const int x = kLpfPictureW + 10;
    Text(this, "(1). Drag and set reference points.( wave  of raw data )", QRect(x, 100, 200, 34));
    Text(this, "(2).HPF or LPF", QRect(x, 140, 200, 18));
    m_hpf = new QRadioButton("HPF", this);
    m_hpf->setObjectName("1375");
    m_hpf->setGeometry(x + 10, 160, 60, 20);
    m_lpf = new QRadioButton("LPF", this);
    m_lpf->setObjectName("1376");
    m_lpf->setGeometry(x + 80, 160, 60, 20);
    Text(this, "(3).Set WaveGain and Parameter.", QRect(x, 190, 200, 18));
    Text(this, "WaveGain", QRect(x, 212, 70, 18));
    MakeWaveGainBar(QRect(x + 10, 232, 18, 200), QRect(x, 440, 50, 22));
    Text(this, "Parameter", QRect(x + 90, 212, 80, 18));
    // A vertical scroll bar has its minimum at the top, so weight 1 lies beside 0.99 and weight 99
    // beside 0.01.
    Text(this, "0.99", QRect(x + 120, 232, 40, 16));
    m_weightBar = new QScrollBar(Qt::Vertical, this);
    m_weightBar->setObjectName("1377");
    m_weightBar->setGeometry(x + 100, 232, 18, 200);
    Text(this, "0.01", QRect(x + 120, 416, 40, 16));
    m_ratio = Text(this, "", QRect(x + 90, 440, 80, 18), "1373");
    Text(this, "Time Constant", QRect(x, 470, 110, 18));
    m_timeConstant = Text(this, "", QRect(x + 110, 470, 90, 18), "1372");
    // The question marks stand until ShowWeightTexts fills in the value.
    m_cutOff = Text(this, "??????", QRect(x + 110, 492, 100, 18), "1646");
    Text(this, "(4).Check preview result\n( red line ).", QRect(x, 520, 200, 34));
    Text(this, "(5).Click [OK] or [Cancel]", QRect(x, 560, 200, 18));
    QPushButton* ok = dialogs::MakeButton(this, 1, "OK", QRect(x, 590, 90, 28));
    QPushButton* cancel = dialogs::MakeButton(this, 2, "Cancel", QRect(x + 100, 590, 90, 28));
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Mode 1 is the high-pass and 0 the low-pass filter. Both handlers read their button's state,
    // so a click on the button already chosen keeps the mode.
    connect(m_hpf, &QRadioButton::clicked, this, [this] { SetMode(m_hpf->isChecked() ? 1 : 0); });
    connect(m_lpf, &QRadioButton::clicked, this, [this] { SetMode(m_lpf->isChecked() ? 0 : 1); });
    connect(m_weightBar, &QAbstractSlider::actionTriggered, this, &CDlgLPF::OnWeightScroll);
    setFixedSize(kLpfPictureW + 230, kLpfPictureH);
}

CDlgLPF::~CDlgLPF() = default;

// Starts with the low-pass filter but keeps the weight already in m_weight. The texts are filled
// before the check for frames, so they also show when there is nothing to preview.
bool CDlgLPF::OnOpen()
{
    m_mode = 0;
    m_lpf->setChecked(true);
    CRmData* d = Data();
    m_weightBar->setRange(1, 99);
    m_weightBar->setValue(m_weight);
    ShowWeightTexts();
    if (!d || !d->m_frames)
        return true;
    Start();
    SetDisplayWaveGain(WaveGain());
    // The four pixels around the centre, replaced in order by the points of
    // the measurement's first optical waves inside the region.
    const int cx = d->m_geometry.roiWidth / 2, cy = d->m_geometry.roiHeight / 2;
    std::array<QPoint, 4> points = {QPoint(cx - 10, cy - 10), QPoint(cx - 10, cy + 10),
                                    QPoint(cx + 10, cy - 10), QPoint(cx + 10, cy + 10)};
    // Counts the defaults replaced so far: with two suitable waves, the first two points are
    // theirs and the last two stay beside the centre.
    std::size_t taken = 0;
    for (const auto& w : d->m_waves) {
        if (taken == 4)
            break;
        if (w->IsAnalog())
            continue;
        const QPoint p = w->GetPoint();
        if (p.x() >= 0 && p.y() >= 0 && p.x() < d->m_geometry.roiWidth && p.y() < d->m_geometry.roiHeight)
            points[taken++] = p;
    }
    // The boxes start at y 300, 400, 500 and 600, and the colours at index 3; Render and
    // DrawLegend count on the same numbers.
    for (int i = 0; i < 4; ++i) AddReferenceWave(points[std::size_t(i)], 3 + i, QPoint(20, 300 + 100 * i));
    // Must follow the loop above, since the curves are computed for the waves that exist.
    ComputePreview();
    Render();
    return true;
}

// Filters the whole pixel series, not just the displayed frames, so the filter's state at the
// first visible frame includes what came before. Clearing first means that a pixel without a
// series shows no curve from its former position; Render skips empty entries.
void CDlgLPF::ComputePreview()
{
    CRmData* d = Data();
    for (std::size_t i = 0; i < m_preview.size(); ++i) {
        m_preview[i].clear();
        if (!d || i >= Waves().size())
            continue;
        // A reference pixel outside the region (the default ones of a
        // region under 20 pixels) has no preview curve, as its wave is not
        // drawn.
        const std::vector<std::int16_t> series = PixelSeries(Waves()[i]->GetPoint());
        if (!series.empty())
            m_preview[i] = processing::LpfPreview(series, m_weight, m_mode);
    }
}

void CDlgLPF::Render()
{
    QImage& pic = MutablePicture();
    QPainter dc(&pic);
    DrawBaseImage(dc);
    CRmData* d = Data();
    if (!d)
        return;
    RmInfoBlock& display = MutableDisplay();
    for (std::size_t i = 0; i < Waves().size(); ++i) {
        // The curve stays in its box, cut at the box's edge at a high gain.
        DrawWaveInBox(dc, *Waves()[i],
                      WaveBoxPanel(Waves()[i]->GetPosition(), CRmWave::DrawnBoxWidth(display)), 10, 10, display,
                      false, false, 2);
        // Each box has a vertical axis 100 pixels high with a tick every 25.
        const int top = 300 + 100 * int(i);
        dc.setPen(Qt::black);
        dc.drawLine(20, top, 20, top + 100);
        for (int t = 0; t <= 4; ++t) dc.drawLine(15, top + 25 * t, 25, top + 25 * t);
    }
    // The preview curves in red.
    const int s = d->m_info.startFrame, e = d->m_info.endFrame;
    const int box = d->m_info.waveSize;
    // The sign sets the direction: the height is subtracted from y0, so positive values rise when
    // the display is inverted and fall otherwise.
    const double g = double(display.inverse ? WaveGain() : -WaveGain());
    const double scale = double(d->m_geometry.averaging) * 32.0 * double(d->m_geometry.valueScale);
    dc.setPen(QPen(QColor(255, 0, 0), 1));
    for (std::size_t i = 0; i < m_preview.size(); ++i) {
        const auto& p = m_preview[i];
        // Guards the indexing below, which reads frames s to e, and the division by the scale.
        if (p.empty() || s < 0 || e < s || std::size_t(e) >= p.size() || scale == 0)
            continue;
        // At a high gain a curve can leave its box; the clip keeps it out of the neighbouring
        // graphs.
        const PanelClip clip(dc, QRect(0, 300 + 100 * int(i), pic.width(), 101));
        // Zero lies in the middle of the box, at 350 for the first one, or at its bottom edge,
        // 400, for an unsigned display.
        const int y0 = 350 + 100 * int(i) + (d->m_info.unsignedDisplay ? 50 : 0);
        QPoint last(20, SubSat(y0, TruncD(g * p[std::size_t(s)] / scale)));
        for (int j = 1; j <= e - s; ++j) {
            // Spreads the frames over the box width in integers. With a width of 400 and 200
            // frames, j = 100 gives x = 220 and the last frame, j = 199, gives 418.
            const QPoint next(20 + ((j * box * 100) / (e - s + 1)) / 100,
                              SubSat(y0, TruncD(g * p[std::size_t(s + j)] / scale)));
            dc.drawLine(last, next);
            last = next;
        }
    }
}

void CDlgLPF::DrawLegend(QPainter& dc)
{
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t c = WAVE_COLORS[std::size_t(3 + i)];
        // The colour value holds red in its lowest byte, then green, then blue.
        const QColor color(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
        dc.setPen(color);
        dc.setBrush(color);
        // The squares are 8 wide and 15 apart, so they start at x 460, 475, 490 and 505.
        dc.drawRect(460 + 15 * i, 75, 8, 8);
    }
}

void CDlgLPF::OnPointMoved(int)
{
    ComputePreview();
}

// The mode is an input of the filter, so the curves are computed again before the redraw.
void CDlgLPF::SetMode(int mode)
{
    m_mode = mode;
    ComputePreview();
    Render();
    update();
}

void CDlgLPF::OnWaveGainChanged()
{
    ComputePreview();
}

void CDlgLPF::OnWeightScroll(int action)
{
    // The step is worked out from the old weight; the slider position is passed along for drags of
    // the thumb.
    m_weight = processing::StepLpfWeightScroll(m_weight, view::control::CodeOfAction(action), m_weightBar->sliderPosition());
    // Replaces the step Qt has already made, so the bar and m_weight agree.
    m_weightBar->setSliderPosition(m_weight);
    ShowWeightTexts();
    ComputePreview();
    Render();
    update();
}

void CDlgLPF::ShowWeightTexts()
{
    // Without data the texts are computed for a sampling time of 1.
    const float t = Data() ? Data()->m_geometry.samplingTime : 1.0f;
    const auto texts = processing::LpfTexts(m_weight, t);
    m_ratio->setText(QString::fromStdString(texts.ratio));
    m_timeConstant->setText(QString::fromStdString(texts.timeConstant));
    m_cutOff->setText(QString::fromStdString(texts.cutOff));
}
