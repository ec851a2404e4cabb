/*
 * Compares the waves of two pixels, previews one scaled to the other's amplitude and then applies
 * the scaling to the frames. A wave is computed first and then passed through Smooth, which yields
 * the blue or brown curve and the amplitude. Changes of point, gain, filter or threshold end in
 * Render, which redraws an off-screen picture that paintEvent copies to the window. The fix lets
 * events through while it works, so m_running keeps out a second start and m_stop ends it early.
 */
#include "processing/gui/CDlgWaveSizeFix.h"

#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"

#include "data/ImageZoom.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/NumericCast.h"
#include "platform/gui/DialogButton.h"
#include "processing/PointPickRules.h"
#include "processing/RemovalDialogRules.h"
#include "processing/WaveChartInfo.h"
#include "processing/WaveSizeFix.h"
#include "processing/gui/PickDialogParts.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

using pickdialog::Text;

namespace {

const QColor kBaseColor(0, 127, 0), kCompareColor(255, 128, 0);

// Packs red into the lowest byte, then green, then blue: the compare colour (255, 128, 0) becomes
// 0x0080FF.
std::uint32_t Colorref(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

}  // namespace

CDlgWaveSizeFix::CDlgWaveSizeFix(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent,
                      // The dialog keys stay: Return and Escape close it.
                      Options{.closedMessage = WM_WAVE_SIZE_FIX_CLOSED, .closedW = 2, .keyFilter = false})
{
    setObjectName("CDlgWaveSizeFix");
    setWindowTitle("Wave Size Fix");
    const int x = pickdialog::kPictureW + 40;
    Text(this, "(1). Drag to choose point.", QRect(x, 20, 200, 18));
    Text(this, "Base Point", QRect(x + 20, 72, 120, 18));
    Text(this, "Compare Point", QRect(x + 20, 136, 120, 18));
    Text(this, "WaveGain", QRect(x, 180, 70, 18));
    m_gainBar = new QScrollBar(Qt::Vertical, this);
    m_gainBar->setObjectName("1218");
    m_gainBar->setGeometry(x + 10, 200, 18, 120);
    m_gainEdit = new QLineEdit(this);
    m_gainEdit->setObjectName("1291");
    m_gainEdit->setReadOnly(true);
    m_gainEdit->setGeometry(x, 326, 50, 22);
    Text(this, "Filter", QRect(x + 70, 200, 50, 18));
    m_filter = new QComboBox(this);
    m_filter->setObjectName("1178");
    m_filter->addItems({"ave=3", "ave=5"});
    m_filter->setGeometry(x + 70, 220, 90, 24);
    Text(this, "(2). Threshold ", QRect(x, 360, 110, 18));
    m_threshold = new QLineEdit(this);
    m_threshold->setObjectName("1290");
    m_threshold->setGeometry(x + 110, 358, 40, 22);
    Text(this, "%", QRect(x + 154, 360, 14, 18));
    Text(this, "of base wave", QRect(x, 382, 120, 18));
    Text(this, "(3). Preview", QRect(x, 420, 120, 18));
    m_previewButton = dialogs::MakeButton(this, 1237, "Preview", QRect(x, 442, 90, 28));
    Text(this, "Red line is result.", QRect(x, 474, 160, 18));
    Text(this, "(4). Execute", QRect(x, 510, 120, 18));
    m_fixButton = dialogs::MakeButton(this, 1292, "Size Fix OK", QRect(x, 532, 110, 28));
    m_closeButton = dialogs::MakeButton(this, 2, "Close", QRect(x, 600, 90, 28));
    connect(m_previewButton, &QPushButton::clicked, this, [this] { OnPreview(); });
    // The window closes only after a completed fix; a refused threshold leaves it open so that the
    // text can be corrected.
    connect(m_fixButton, &QPushButton::clicked, this, [this] {
        if (ExecuteSizeFix())
            OnCloseButton();
    });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    // The red curve belongs to the threshold last read, so typing a new one hides it until the
    // next Preview. textEdited reports typing only; the setText in OnInitDialog does not come
    // here.
    connect(m_threshold, &QLineEdit::textEdited, this, [this] {
        m_preview = false;
        Render();
        update();
    });
    // Only the smoothing depends on the filter, so the waves themselves are not computed again. A
    // negative index falls back to 1, the 5 frame filter.
    connect(m_filter, &QComboBox::activated, this, [this](int index) {
        m_filterIndex = index < 0 ? 1 : index;
        m_preview = false;
        if (m_baseWave)
            m_base = Smooth(*m_baseWave);
        if (m_compareWave)
            m_compare = Smooth(*m_compareWave);
        Render();
        update();
    });
    // actionTriggered comes from user actions, so setting the range and value in OnInitDialog does
    // not run OnGainScroll.
    connect(m_gainBar, &QAbstractSlider::actionTriggered, this, &CDlgWaveSizeFix::OnGainScroll);
    setFixedSize(pickdialog::kPictureW + 240, pickdialog::kPictureH);
}

CDlgWaveSizeFix::~CDlgWaveSizeFix() = default;

void CDlgWaveSizeFix::accept()
{
    OnCloseButton();
}

// Starts an opening afresh, with new waves at their default points and no preview. m_sizeFactor
// and m_filterIndex are left alone, which is how they carry over from the last opening.
void CDlgWaveSizeFix::OnInitDialog()
{
    CRmData* d = GetData();
    m_preview = false;
    m_dragged = nullptr;
    m_stop = false;
    if (!d || !d->m_frames)
        return;
    setWindowTitle(QString::fromStdString("Wave Size Fix : " + d->GetName()));
    m_picture = imagefile::NewImage(pickdialog::kPictureW, pickdialog::kPictureH, QImage::Format_RGB32);
    // The gain starts at the measurement's own value. Later changes go to m_waveGain and
    // m_display, not back to the measurement.
    m_waveGain = d->m_info.waveGain;
    m_gainBar->setRange(0, 46);
    m_gainBar->setValue(GetPosForWaveGain(m_waveGain, GainLookup::Strict));
    m_gainEdit->setText(QString::asprintf("%3d", m_waveGain));
    m_filter->setCurrentIndex(m_filterIndex);
    // This changes the zoom of the measurement itself; OnClose has to restore it.
    d->FitZoomToWindow(410, 300);
    m_display = processing::PlainWaveChartInfo(d->m_info);
    m_display.waveGain = m_waveGain;
    const RmGeometry& g = d->m_geometry;
    // The base point starts in the middle of the region and the compare point 10 pixels inside its
    // far corner: (100, 50) and (190, 90) for a region of 200 x 100.
    m_baseWave = std::make_unique<CRmWave>(d->m_frames, d->m_background, QPoint(g.roiWidth / 2, g.roiHeight / 2),
                                           d->GetFrameCount(), Colorref(kBaseColor), false, g);
    m_baseWave->SetPosition(QPoint(10, 300), false);
    // Compute must come before Smooth, which reads the values it leaves in the wave.
    m_baseWave->Compute(m_display);
    m_base = Smooth(*m_baseWave);
    m_compareWave = std::make_unique<CRmWave>(d->m_frames, d->m_background,
                                              QPoint(g.roiWidth - 10, g.roiHeight - 10), d->GetFrameCount(),
                                              Colorref(kCompareColor), false, g);
    m_compareWave->SetPosition(QPoint(10, 400), false);
    m_compareWave->Compute(m_display);
    m_compare = Smooth(*m_compareWave);
    m_closeButton->setFocus();
    // Shows the kept factor as a percentage: 4 stands for 25 percent.
    m_threshold->setText(QString::number(processing::SizeFixThresholdText(m_sizeFactor)));
    Render();
}

CDlgWaveSizeFix::Smoothed CDlgWaveSizeFix::Smooth(const CRmWave& wave) const
{
    const CRmData* d = GetData();
    const auto& v = wave.GetValues();
    // An empty result has amplitude 0, which Render takes as a reason to show no scaled curve.
    if (!d || v.empty())
        return {};
    // HalfWidth counts the frames on each side: 1 gives the 3 frame average, 2 the 5 frame one.
    const auto s = processing::SmoothSizeFixWave(v.data(), int(v.size()), d->m_info.startFrame, d->m_info.endFrame,
                                                 HalfWidth());
    return Smoothed{s.values, s.amplitude};
}

bool CDlgWaveSizeFix::OnPreview()
{
    // A refused text leaves the last factor and the state of the preview as they were.
    const auto factor = processing::ReadSizeFixThreshold(m_threshold->text().toStdString());
    if (!factor)
        return false;
    m_sizeFactor = *factor;
    m_preview = true;
    Render();
    update();
    return true;
}

bool CDlgWaveSizeFix::ExecuteSizeFix()
{
    CRmData* d = GetData();
    // Events are handled during a fix, so a second call could arrive before the first has
    // returned.
    if (m_running || !d || !d->m_frames)
        return false;
    // The text is read again because it may have been edited since the last Preview, and a fix
    // does not require one.
    const auto factor = processing::ReadSizeFixThreshold(m_threshold->text().toStdString());
    if (!factor)
        return false;
    m_sizeFactor = *factor;
    // The controls stay off while the fix runs; the window keeps repainting.
    m_running = true;
    m_stop = false;
    // With these off, events handled during the fix cannot change the filter, threshold or gain,
    // or close the window by its button. Dragging is held off separately in mousePressEvent.
    for (QWidget* w : std::initializer_list<QWidget*>{m_previewButton, m_fixButton, m_closeButton, m_filter,
                                                       m_threshold, m_gainBar})
        w->setEnabled(false);
    // The callback lets the window repaint and lets OnDataRemoved set m_stop; returning false asks
    // the fix to end.
    processing::ApplyWaveSizeFix(*d, m_base.amplitude, m_sizeFactor, HalfWidth(), [this](int) {
        QApplication::processEvents();
        return !m_stop;
    });
    m_running = false;
    for (QWidget* w : std::initializer_list<QWidget*>{m_previewButton, m_fixButton, m_closeButton, m_filter,
                                                       m_threshold, m_gainBar})
        w->setEnabled(true);
    // After a stop the measurement may be on its way out, so d is not handed to m_afterFix.
    if (m_stop)
        return false;
    if (m_afterFix)
        m_afterFix(d);
    return true;
}

void CDlgWaveSizeFix::OnDataRemoved(CRmData* data)
{
    // A fix in progress stops before the measurement goes.
    m_stop = true;
    CModelessWindow::OnDataRemoved(data);
}

void CDlgWaveSizeFix::OnClose()
{
    // Undoes the zoom set in OnInitDialog, if the measurement is still there.
    if (CRmData* d = GetData())
        d->RestoreZoom();
    Free();
}

void CDlgWaveSizeFix::Free()
{
    // m_dragged points into one of the two waves, so it is cleared before they are destroyed.
    m_dragged = nullptr;
    m_baseWave.reset();
    m_compareWave.reset();
    m_base = {};
    m_compare = {};
    m_picture = QImage();
}

void CDlgWaveSizeFix::Render()
{
    CRmData* d = GetData();
    // The picture is null before the first opening and after Free, so a late call draws nothing.
    if (m_picture.isNull() || !d)
        return;
    QPainter dc(&m_picture);
    dc.fillRect(m_picture.rect(), Qt::white);
    d->DrawImageAt(dc, pickdialog::kImageAt, 0);
    dc.setPen(Qt::black);
    dc.drawText(10, 300, "Base Wave");
    // Each curve stays in its box, cut at the box's edge at a high gain.
    const int boxWidth = CRmWave::DrawnBoxWidth(m_display);
    if (m_baseWave)
        DrawWaveInBox(dc, *m_baseWave, WaveBoxPanel(m_baseWave->GetPosition(), boxWidth), 10, 10, m_display,
                      false, false, 2);
    dc.setPen(Qt::black);
    dc.drawText(10, 400, "Comp Wave");
    if (m_compareWave)
        DrawWaveInBox(dc, *m_compareWave, WaveBoxPanel(m_compareWave->GetPosition(), boxWidth), 10, 10,
                      m_display, false, false, 2);
    const int s = d->m_info.startFrame, e = d->m_info.endFrame, W = d->m_info.waveSize;
    const int N = e - s + 1;
    // Spreads the frames over W pixels from x = 10. With frames 0 to 199 and W = 400, frame 50
    // lands at 10 + 100 = 110 and the last at 408. The product is formed in 64 bits because frames
    // times width times 100 could overflow an int.
    auto X = [&](int f) { return 10 + int((static_cast<long long>(f - s) * W * 100 / N) / 100); };
    const double g = m_display.inverse ? m_waveGain : -m_waveGain;
    const bool bottom = d->m_info.unsignedDisplay != 0;
    // The axis runs through the middle of a box, or along its foot for unsigned display. The 1
    // subtracted in band keeps a foot axis in its own box: 350 and 400 both give rows 300 to 400,
    // while 450 and 500 give 400 to 500.
    const int yBase = bottom ? 400 : 350, yCompare = bottom ? 500 : 450;
    // The graph of an axis keeps to the box of the wave it belongs to.
    auto band = [&](int base) { return QRect(0, (base - 1) / 100 * 100, m_picture.width(), 101); };
    auto curve = [&](const std::vector<double>& v, int base, const QColor& color) {
        const PanelClip clip(dc, band(base));
        dc.setPen(QPen(color, 1));
        // The first line runs from the axis to the first value, both at x = 10.
        QPoint last(10, base);
        for (int f = s; f <= e && f < int(v.size()); ++f) {
            const QPoint next(X(f), TruncD(base - g * v[std::size_t(f)] * 0.03125));
            dc.drawLine(last, next);
            last = next;
        }
    };
    curve(m_base.values, yBase, QColor(0, 0, 255));
    curve(m_compare.values, yCompare, QColor(128, 60, 60));
    // A flat compare wave has amplitude 0 and cannot be scaled to the base, so neither curve nor
    // ratio is drawn.
    if (m_preview && m_compare.amplitude != 0 && m_compareWave) {
        const float ratio = processing::SizeFixRatio(m_base.amplitude, m_compare.amplitude);
        // A ratio below the factor means the amplitude is above the threshold. With a base of 100
        // and a factor of 4, an amplitude of 40 gives 2.5 and is scaled, while 20 gives 5 and gets
        // no red curve.
        if (ratio < m_sizeFactor) {
            // The red curve scales the wave's own values, not the smoothed ones drawn in brown.
            const auto& v = m_compareWave->GetValues();
            const PanelClip clip(dc, band(yCompare));
            dc.setPen(QPen(QColor(255, 0, 0), 1));
            QPoint last(10, yCompare);
            for (int f = s; f <= e && f < int(v.size()); ++f) {
                const QPoint next(
                    X(f), SubSat(yCompare, TruncD(ratio * v[std::size_t(f)] * g * 0.03125)));
                dc.drawLine(last, next);
                last = next;
            }
        }
        // The ratio is printed even when no red curve is drawn, which shows how far the pixel is
        // from the limit.
        dc.setPen(Qt::black);
        dc.drawText(10, 500, QString::asprintf("%.2f", double(ratio)));
    }
    if (bottom) {
        dc.setPen(Qt::black);
        for (int y : {400, 500}) {
            dc.drawLine(10, y, W + 10, y);
            for (int k = 0; k <= 10; ++k) dc.drawLine(10 + k * (W / 10), y - 5, 10 + k * (W / 10), y + 5);
        }
    }
}

void CDlgWaveSizeFix::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture);
    // The colour keys of the two points are painted straight on the window, so they appear even
    // without a picture.
    p.fillRect(QRect(440, 76, 8, 8), kBaseColor);
    p.setPen(QPen(kCompareColor, 2));
    p.setBrush(kCompareColor);
    p.drawRect(QRect(440, 140, 8, 8));
}

void CDlgWaveSizeFix::mousePressEvent(QMouseEvent* event)
{
    CRmData* d = GetData();
    const QPoint p = event->position().toPoint();
    if (d && !m_running && QRect(pickdialog::kImageAt, d->GetImageRect().size()).contains(p)) {
        // The base wave is tested first, so it is the one picked up where the two markers overlap.
        for (CRmWave* w : {m_baseWave.get(), m_compareWave.get()})
            if (w && w->GetMarkerRect().contains(p)) {
                m_dragged = w;
                return;
            }
    }
    CModelessWindow::mousePressEvent(event);
}

void CDlgWaveSizeFix::mouseMoveEvent(QMouseEvent* event)
{
    CRmData* d = GetData();
    const QPoint p = event->position().toPoint();
    // Outside the image the wave keeps its last point, but the drag goes on and resumes when the
    // mouse comes back.
    if (!m_dragged || !d || !QRect(pickdialog::kImageAt, d->GetImageRect().size()).contains(p))
        return;
    // The image's offset in the window is taken off before the zoom is undone. The new point then
    // needs Compute and Smooth, in that order. m_preview is not touched, so a visible red curve
    // follows the drag with a new ratio.
    m_dragged->SetPoint(imagezoom::ToImage(p - QPoint(10, 10), d->GetZoom()));
    m_dragged->Compute(m_display);
    (m_dragged == m_baseWave.get() ? m_base : m_compare) = Smooth(*m_dragged);
    Render();
    update();
}

void CDlgWaveSizeFix::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragged = nullptr;
    CModelessWindow::mouseReleaseEvent(event);
}

void CDlgWaveSizeFix::OnGainScroll(int action)
{
    const int pos = processing::StepGainScroll(m_gainBar->value(), view::control::CodeOfAction(action), m_gainBar->sliderPosition());
    // Qt takes the slider position as the new value once this slot returns, so the step chosen
    // here replaces the bar's own.
    m_gainBar->setSliderPosition(pos);
    m_waveGain = GetWaveGainForPos(pos);
    m_gainEdit->setText(QString::asprintf("%3d", m_waveGain));
    m_display.waveGain = m_waveGain;
    // Both waves are computed at the new gain before they are smoothed, so curves and amplitudes
    // belong to the same gain.
    for (CRmWave* w : {m_baseWave.get(), m_compareWave.get()})
        if (w)
            w->Compute(m_display);
    if (m_baseWave)
        m_base = Smooth(*m_baseWave);
    if (m_compareWave)
        m_compare = Smooth(*m_compareWave);
    Render();
    update();
}
