/*
 * Runs a modal dialog that finds the heartbeat in an analog channel and low-pass filters the
 * optical waves below it. DetectEcgPeaks fills m_peaks and proposes a cut-off, OnPreview filters
 * the wave at the marker, and OnCreateNewData builds a filtered measurement, which it can do after
 * a preview. The handlers change members, call DrawPanel to redraw m_panel from them, and then
 * update() to have paintEvent copy it to the screen. m_block is the dialog's own copy of the
 * display settings. RunPulseNoiseRemoval is the entry and hands the result to its caller.
 */
#include "analysis/frequency/gui/CDlgRemovePlsNoize.h"

#include "analysis/frequency/FftFilteredData.h"
#include "analysis/frequency/gui/FrequencyPanels.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"
#include "view/gui/ScrollBarActions.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

using namespace freqpanel;

namespace {
constexpr int kPanelW = 420, kPanelH = 640;
}

CDlgRemovePlsNoize::CDlgRemovePlsNoize(CTarqoDoc& doc, CRmData& data, QWidget* parent)
    : CZoomFitDialog(parent), m_doc(doc), m_data(data), m_filter(data.GetFrameCount())
{
    setWindowTitle("Removal of a pulsating noize");
    setFixedSize(640, 650);
    const int x = 430;
    auto* l1 = new QLabel("(1). Drag a mouse to chose points.", this);
    l1->setGeometry(x, 10, 200, 18);
    auto* l2 = new QLabel("(2). Select ECG CH", this);
    l2->setGeometry(x, 40, 200, 18);
    m_channelList = new QComboBox(this);
    m_channelList->setObjectName("1715");
    m_channelList->setGeometry(x, 60, 90, 22);
    auto* l3 = new QLabel("Thres Ave x", this);
    l3->setGeometry(x, 90, 80, 18);
    m_multiplierEdit = new QLineEdit(this);
    m_multiplierEdit->setObjectName("1290");
    m_multiplierEdit->setGeometry(x + 85, 88, 60, 22);
    // Takes the multiplier as typed; it has no effect on the peaks until this button is pressed.
    connect(dialogs::MakeButton(this, 1232, "ReCalc", QRect(x, 118, 90, 24)), &QPushButton::clicked,
            this, [this] {
                DetectEcgPeaks();
                DrawPanel();
                update();
            });
    auto* l4 = new QLabel("ECG peak interval ", this);
    l4->setGeometry(x, 150, 150, 18);
    m_intervalText = new QLabel(this);
    m_intervalText->setObjectName("1716");
    m_intervalText->setAlignment(Qt::AlignCenter);
    m_intervalText->setGeometry(x, 170, 150, 54);
    auto* l5 = new QLabel("(3). Preview\n   FFT-BandPassFilter", this);
    l5->setGeometry(x, 230, 200, 36);
    auto* l6 = new QLabel("0 - ", this);
    l6->setGeometry(x, 272, 30, 18);
    m_cutoffEdit = new QLineEdit(this);
    m_cutoffEdit->setObjectName("1717");
    m_cutoffEdit->setGeometry(x + 30, 270, 60, 22);
    auto* l7 = new QLabel("Hz", this);
    l7->setGeometry(x + 95, 272, 30, 18);
    connect(dialogs::MakeButton(this, 1237, "preview", QRect(x, 300, 90, 24)), &QPushButton::clicked,
            this, &CDlgRemovePlsNoize::OnPreview);
    connect(dialogs::MakeButton(this, 1567, "Create new data", QRect(x, 340, 120, 26)),
            &QPushButton::clicked, this, &CDlgRemovePlsNoize::OnCreateNewData);
    connect(dialogs::MakeButton(this, 2, "Cancel", QRect(x, 375, 120, 26)), &QPushButton::clicked,
            this, &CDlgRemovePlsNoize::OnCancelRestoreZoom);
    auto* l8 = new QLabel("WaveGain", this);
    l8->setGeometry(x, 420, 70, 18);
    m_waveGainBar = new QScrollBar(Qt::Vertical, this);
    m_waveGainBar->setObjectName("1218");
    m_waveGainBar->setGeometry(x + 10, 440, 16, 150);
    m_waveGainBar->setRange(0, 46);
    m_waveGainLabel = new QLabel(this);
    m_waveGainLabel->setObjectName("1291");
    m_waveGainLabel->setGeometry(x, 595, 60, 18);
    auto* l9 = new QLabel("Analog\nWaveGain", this);
    l9->setGeometry(x + 90, 410, 80, 30);
    m_analogGainBar = new QScrollBar(Qt::Vertical, this);
    m_analogGainBar->setObjectName("1219");
    m_analogGainBar->setGeometry(x + 100, 440, 16, 150);
    m_analogGainBar->setRange(0, 117);
    m_analogGainLabel = new QLabel(this);
    m_analogGainLabel->setObjectName("1292");
    m_analogGainLabel->setGeometry(x + 90, 595, 60, 18);
    auto* l10 = new QLabel("Refernce Point", this);
    l10->setGeometry(x, 620, 100, 18);

    // Opening.
    m_waveGain = m_data.m_info.waveGain;
    // The bars get their values before their valueChanged handlers are connected. A handler
    // running now would call DrawPanel with no panel image and an unset m_block.
    m_waveGainBar->setValue(GetPosForWaveGain(m_waveGain));
    m_waveGainLabel->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    m_analogGain = m_data.m_info.analogGain;
    m_analogGainBar->setValue(GetPosForAnalogGain(m_analogGain));
    // The analog gain is kept in tenths: a stored 25 is shown as 2.5.
    m_analogGainLabel->setText(QString::fromStdString(text::FormatC("%.1f", m_analogGain / 10.0)));
    m_multiplierEdit->setText(QString::fromStdString(text::FormatC("%.1f", double(m_multiplier))));
    for (int c = 0; c < m_data.m_analogLayout.channelCount; ++c)
        m_channelList->addItem(QString("CH%1").arg(c + 1));
    // The preset channel may not exist in this measurement; the choice then falls back to the
    // first one.
    if (m_channel >= m_data.m_analogLayout.channelCount)
        m_channel = 0;
    m_channelList->setCurrentIndex(m_channel);
    // activated comes from the user's choice, so the setCurrentIndex above does not start a
    // detection before the wave and panel exist.
    connect(m_channelList, &QComboBox::activated, this, [this](int sel) {
        m_channel = sel;
        DetectEcgPeaks();
        DrawPanel();
        update();
    });
    // The gain bars page by 10 only from above 10 and from below their top
    // less 10 (never onto an end); arrows and the thumb move as usual.
    const auto pageRule = [](QScrollBar* bar, view::control::Bar which) {
        // When this signal arrives the slider position has moved but value() is still the old one.
        // Setting the position here overrides Qt's step, and valueChanged then follows with the
        // corrected position.
        connect(bar, &QScrollBar::actionTriggered, bar, [bar, which](int action) {
            bar->setSliderPosition(view::control::ScrollVertical(
                which, bar->value(), view::control::CodeOfAction(action), bar->sliderPosition()));
        });
    };
    pageRule(m_waveGainBar, view::control::Bar::WaveGain);
    pageRule(m_analogGainBar, view::control::Bar::AnalogGain);
    // The gain goes into m_block for the wave and into m_waveGain for the preview curve, so both
    // are redrawn at the new size. The filter itself is not run again.
    connect(m_waveGainBar, &QScrollBar::valueChanged, this, [this](int pos) {
        m_waveGain = GetWaveGainForPos(pos);
        m_block.waveGain = m_waveGain;
        m_waveGainLabel->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
        if (m_wave)
            m_wave->Compute(m_block);
        DrawPanel();
        update();
    });
    // The analog gain affects the drawing scale and the reading of threshold clicks, not the
    // detected peaks, so a redraw is enough.
    connect(m_analogGainBar, &QScrollBar::valueChanged, this, [this](int pos) {
        m_analogGain = GetAnalogGainForPos(pos);
        m_analogGainLabel->setText(
            QString::fromStdString(text::FormatC("%.1f", m_analogGain / 10.0)));
        DrawPanel();
        update();
    });
    // Must come before m_info is copied, so that m_block is taken from the fitted state.
    FitZoom(m_data, 410, 300);
    // A copy, so the settings overwritten below apply to this dialog's wave and leave the
    // measurement's own m_info alone.
    m_block = m_data.m_info;
    m_block.spatialRadius = 0;
    m_block.waveFilterTime = 1;
    m_block.circle = 0;
    m_block.softCubic = 0;
    m_block.zero = 0;
    m_block.divFlags = 0;
    m_block.waveGain = m_waveGain;
    const RmGeometry& g = m_data.m_geometry;
    m_wave = std::make_unique<CRmWave>(m_data.m_frames, m_data.m_background,
                                       QPoint(g.roiWidth / 2, g.roiHeight / 2), m_data.GetFrameCount(),
                                       WAVE_COLORS[3], false, g);
    m_wave->BindInfo(m_block);
    m_wave->SetPosition(QPoint(10, 300), false);
    m_wave->Compute(m_block);
    // DrawPanel paints into this image, so it has to exist before the first call. The peaks are
    // found before that call so that the first picture already shows them.
    m_panel = imagefile::NewImage(kPanelW, kPanelH, QImage::Format_RGB32);
    DetectEcgPeaks();
    DrawPanel();
}

CDlgRemovePlsNoize::~CDlgRemovePlsNoize() = default;

// Gives the new measurement away. It is null if none was created, and null again on a second call.
std::unique_ptr<CRmData> CDlgRemovePlsNoize::TakeResult()
{
    return std::move(m_result);
}

// Reads the multiplier and finds the peaks of the chosen channel. Text that is not a number
// changes nothing: the former multiplier and peaks stay. It does not redraw, so callers follow it
// with DrawPanel.
void CDlgRemovePlsNoize::DetectEcgPeaks()
{
    const auto m = text::ParseDoubleC(m_multiplierEdit->text().toStdString());
    if (!m)
        return;
    m_multiplier = float(*m);
    // The :: selects the free function rather than this member.
    m_peaks = ::DetectEcgPeaks(m_data.m_analogData, m_channel, m_data.GetFrameCount(),
                               m_data.m_analogLayout.samplesPerFrame, m_data.m_info.inverse != 0,
                               m_multiplier, m_data.m_geometry.samplingTime);
    if (m_peaks.hasInterval) {
        m_intervalText->setText(QString::fromStdString(m_peaks.intervalText));
        // A new cut-off overwrites whatever the user typed; an empty proposal leaves the field as
        // it is.
        if (!m_peaks.cutoffText.empty())
            m_cutoffEdit->setText(QString::fromStdString(m_peaks.cutoffText));
    } else {
        // No interval without two peaks: the text is cleared, the cut-off kept.
        m_intervalText->clear();
    }
}

// Filters the wave at the marker's present point with the typed cut-off in Hz. Dragging the marker
// afterwards does not rerun the filter, so the preview curve stays that of the earlier point until
// the button is pressed again.
void CDlgRemovePlsNoize::OnPreview()
{
    const auto c = text::ParseDoubleC(m_cutoffEdit->text().toStdString());
    if (!c || !m_wave)
        return;
    m_filter.RunPreview(m_wave->GetValues(), m_data.m_info.startFrame, float(*c),
                        m_data.m_geometry.samplingTime);
    DrawPanel();
    update();
}

void CDlgRemovePlsNoize::OnCreateNewData()
{
    // The low-pass mask exists only after a preview.
    if (!m_filter.HasPreview())
        return;
    // The zoom fitted for this dialog is undone before CreateData gets the source measurement.
    RestoreZoom();
    const std::string base = FftFilterDataName(m_data.GetName(), 0);
    std::vector<std::string> paths, names, shown;
    // Collects the names already in use by the open measurements. Paths and display names go into
    // forming the derived name, mapping names into forming the mapping name.
    for (const auto& other : m_doc.GetDataList()) {
        paths.push_back(other->GetPath());
        names.push_back(other->m_info.mappingName);
        shown.push_back(other->GetName());
    }
    std::unique_ptr<CRmData> data;
    {
        dialogs::WaitCursor wait;
        // Title, display name and mapping name are the whole name, its count
        // included.
        const std::string name = view::MakeDerivedName(base, paths, shown);
        data = m_filter.CreateData(m_data, name, view::MakeWholeMappingName(name, names));
    }
    if (!data)
        return;  // the message was shown; the dialog stays open
    // The result must be stored before accept(), which ends exec(); RunPulseNoiseRemoval then
    // takes it from the member.
    m_result = std::move(data);
    accept();
}

void CDlgRemovePlsNoize::keyPressEvent(QKeyEvent* event)
{
    // Enter does not end the dialog (no result would come of it).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Other keys keep the usual dialog behaviour; Escape, for one, rejects the dialog.
    QDialog::keyPressEvent(event);
}

// Pixels per analog unit, signed for use as 450 - value * scale. The sign is negative unless the
// block is inverted, so positive values normally run downwards: gain 410 with a rate factor of 1
// gives -41 / 41 = -1, and a value of 5 lies at y 455. A rate factor of 0 gives 0, a flat line
// instead of a division by zero.
double CDlgRemovePlsNoize::AnalogScale() const
{
    double g = m_analogGain / -10.0;
    if (m_block.inverse)
        g = -g;
    const double r = m_data.m_analogLayout.rateFactor;
    return r != 0 ? g / (r * 41) : 0.0;
}

// Redraws everything from the members without computing peaks or filter. The ECG has its baseline
// at y 450 and the preview at y 550. The screen changes once the caller calls update().
void CDlgRemovePlsNoize::DrawPanel()
{
    m_panel.fill(Qt::white);
    QPainter p(&m_panel);
    p.setFont(platform::SuiteFont(14));
    m_data.DrawImageAt(p, QPoint(10, 10), 0);
    if (m_wave) {
        m_wave->Draw(p, 10, 10, m_block, true, false, 0);
        p.setPen(Qt::black);
        Text(p, 10, 300, text::FormatC("(%d,%d)", m_wave->GetPoint().x(), m_wave->GetPoint().y()));
    }
    const int width = m_block.waveSize;
    const int F = m_data.GetFrameCount();
    p.setPen(Qt::black);
    Text(p, 10, 400, "ECG");
    p.drawLine(10, 450, 10 + width, 450);
    const double scale = AnalogScale();
    if (F > 0 && !m_peaks.values.empty()) {
        p.setPen(QPen(FromColorRef(WAVE_COLORS[2]), 1));
        QPolygon ecg;
        // The curve starts on the baseline, so it opens with a vertical stroke to the first value.
        ecg << QPoint(10, 450);
        // One value per frame, spread over the wave's width: with 400 pixels and 1000 frames,
        // frame 500 is at x 210 and the last one at 409. The F > 0 check above protects the
        // division.
        for (int i = 0; i < F; ++i)
            ecg << QPoint(10 + width * i / F, ClampCoord(450 - m_peaks.values[std::size_t(i)] * scale));
        p.drawPolyline(ecg);
        p.setPen(QPen(QColor(255, 0, 255), 1));
        // The threshold is the multiplier times the mean: 1.5 times a mean of 20 is 30, which a
        // scale of -1 puts at y 480.
        const int y = ClampCoord(450 - double(m_multiplier) * m_peaks.mean * scale);
        p.drawLine(10, y, 10 + width, y);
    }
    p.setPen(Qt::black);
    Text(p, 10, 500, "Preview");
    p.drawLine(10, 550, 10 + width, 550);
    if (m_filter.HasPreview() && F > 0) {
        // Here positive values run upwards unless inverted, opposite to the ECG curve's sign. The
        // factor 0.03125 is 1/32: gain 100 and a value of 8 give 550 - 25 = 525.
        const double h = m_block.inverse ? -m_waveGain : m_waveGain;
        p.setPen(QPen(QColor(255, 0, 0), 1));
        QPolygon line;
        const auto& v = m_filter.Preview();
        for (int i = 0; i < F; ++i)
            line << QPoint(10 + width * i / F, ClampCoord(550 - h * v[std::size_t(i)] * 0.03125));
        p.drawPolyline(line);
    }
}

// A press in the band above the ECG baseline sets the threshold. Elsewhere a press starts a drag
// if it hits the wave's marker inside the image.
void CDlgRemovePlsNoize::PanelPress(QPoint pt)
{
    const int width = m_block.waveSize;
    // Built from two corner points, both of which belong to the rectangle: y runs from 350 to 449,
    // just above the baseline.
    if (QRect(QPoint(10, 350), QPoint(10 + width - 1, 449)).contains(pt)) {
        const auto m = ThresholdFromClick(m_data.m_analogLayout.rateFactor, pt.y(), m_analogGain,
                                          m_block.inverse != 0, m_peaks.mean);
        if (!m)
            return;  // no scale to set a threshold by
        // The multiplier passes through the text field, and DetectEcgPeaks reads it back from
        // there. The value used is therefore the rounded one on display: 1.26 becomes 1.3.
        m_multiplierEdit->setText(QString::fromStdString(text::FormatC("%.1f", double(*m))));
        DetectEcgPeaks();
        DrawPanel();
        update();
        return;
    }
    if (m_wave) {
        const QRect image = m_data.GetImageRect();
        const QRect area(10, 10, image.width(), image.height());
        if (area.contains(pt) && m_wave->GetMarkerRect().contains(pt))
            m_dragging = true;
    }
}

// Moves the marker during a drag and recomputes the wave there. Positions outside the image are
// skipped, so the marker stays at its last point while the drag goes on.
void CDlgRemovePlsNoize::PanelMove(QPoint pt)
{
    if (!m_dragging || !m_wave)
        return;
    const QRect image = m_data.GetImageRect();
    if (!QRect(10, 10, image.width(), image.height()).contains(pt))
        return;
    const int z = m_data.GetZoom();
    // At zoom 2 the position (50,30) gives pixel (20,10); at zoom -2, where the image is shrunk,
    // it gives (80,40).
    const QPoint point = z > 0 ? QPoint((pt.x() - 10) / z, (pt.y() - 10) / z)
                               : QPoint(-z * (pt.x() - 10), -z * (pt.y() - 10));
    m_wave->SetPoint(point);
    m_wave->Compute(m_block);
    DrawPanel();
    update();
}

void CDlgRemovePlsNoize::PanelRelease()
{
    m_dragging = false;
}

void CDlgRemovePlsNoize::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.drawImage(0, 0, m_panel);
    // The colour sample beside the reference point label, in the same colour as the dialog's wave.
    p.fillRect(QRect(540, 620, 20, 16), FromColorRef(WAVE_COLORS[3]));
}

void CDlgRemovePlsNoize::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        PanelPress(e->position().toPoint());
}

void CDlgRemovePlsNoize::mouseMoveEvent(QMouseEvent* e)
{
    // The position is passed on whether or not a drag is running; PanelMove checks m_dragging
    // itself.
    PanelMove(e->position().toPoint());
}

void CDlgRemovePlsNoize::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        PanelRelease();
}

// Shows the dialog and blocks until it ends. The caller owns the returned measurement and gets
// null when the dialog was not accepted.
std::unique_ptr<CRmData> RunPulseNoiseRemoval(CTarqoDoc& doc, CRmData& data, QWidget* parent)
{
    CDlgRemovePlsNoize dlg(doc, data, parent);
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    // The dialog is a local object, so the result has to be moved out before it is destroyed on
    // return.
    return dlg.TakeResult();
}
