/*
 * Works out the rise times of the beats in each usable pixel of a measurement and shows their mean
 * and standard deviation as two colour maps, with a panel that explains one chosen pixel by its
 * wave, derivative, overlaid beats and histogram. Compute fills m_state from the frames, m_display
 * and m_percent; the panel and the maps only read it. Limits are set between computing and
 * drawing, either from the results or from the four edits. The map window keeps its own copy of
 * the picture, so a new drawing reaches it through RefreshMapWindow, while ShowMapWindow also
 * passes zoom, cursor and pointers to the results.
 */
#include "analysis/propagation/gui/CDlgTRiseMap.h"
#include "analysis/activation/gui/MapColorFile.h"

#include "canvas/ImageFile.h"
#include "analysis/activation/ApdMultiPanel.h"
#include "analysis/activation/ApdMultiPicture.h"
#include "analysis/activation/MapColourBar.h"
#include "analysis/propagation/MapWindowRules.h"
#include "analysis/activation/gui/MapFileSave.h"
#include "analysis/propagation/gui/MapOptionBox.h"
#include "analysis/activation/gui/PanelScrolling.h"
#include "analysis/propagation/gui/PixelPanel.h"
#include "analysis/activation/gui/StepBar.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "canvas/DrawingObjects.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "canvas/DibBuffer.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "platform/gui/PictureView.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "processing/gui/PickDialogParts.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"
#include "platform/gui/ReadableWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Index of a limit edit id (1725 mean lower, 1726 mean upper, 1727 SD upper,
// 1728 SD lower) in the window's array.
std::size_t EditIndex(int id)
{
    // An id outside 1725 to 1728 is held at the nearest end, so the array is never read out of
    // bounds.
    return std::size_t(std::clamp(id - 1725, 0, 3));
}

}  // namespace

CDlgTRiseMap::CDlgTRiseMap(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_TRISE_MAP_CLOSED})
{
    setWindowTitle("TRise Map Control");
    // Built together with this window but created on screen only in ShowMapWindow, so the handlers
    // test IsOpen() as well as the pointer.
    m_mapWindow = std::make_unique<CDlgAPD2Map>(doc, this, HubId());
    AddPanel(*m_mapWindow);
    BuildControls();
}

CDlgTRiseMap::~CDlgTRiseMap() = default;

QLineEdit* CDlgTRiseMap::LimitEdit(int id) const
{
    return m_limitEdits[EditIndex(id)];
}

// The bar runs against the percentage: 1 % is position 100 and 100 % is position 1. Before the bar
// exists the position is worked out from m_percent.
int CDlgTRiseMap::ThresholdPosition() const
{
    return m_thresholdBar ? m_thresholdBar->value() : 101 - m_percent;
}

void CDlgTRiseMap::BuildControls()
{
    m_panelView = new PictureView(this, [this] { return m_panel; },
                                  {[this](QPoint p) { PanelPress(p); }, [this](QPoint p) { PanelMove(p); },
                                   [this] { PanelRelease(); }});
    // Matches the panel image made in OnInitDialog, so that mouse positions are image positions.
    m_panelView->setFixedSize(430, 820);
    auto* side = new QGridLayout;
    int row = 0;
    auto* reload = new QPushButton("Canvas setting\nreload", this);
    side->addWidget(reload, row++, 0, 1, 3);
    auto* hint = new QLabel("** Please push when you change the setting on [control]page such as "
                            "[start frm],[end frm],etc. ",
                            this);
    hint->setWordWrap(true);
    side->addWidget(hint, row++, 0, 1, 3);
    side->addWidget(new QLabel("(0). Select wave gain & start for raw wave.", this), row++, 0, 1,
                    3);
    side->addWidget(new QLabel("(1). Select wave gain & threshold \n       for deriv wave.", this),
                    row++, 0, 1, 3);
    const auto bar = [&](int lo, int hi, const char* id) { return stepbar::Make(this, lo, hi, id); };
    m_rawGainBar = bar(0, 46, "1218");
    m_derivGainBar = bar(0, 46, "1561");
    // The range 1 to 100 maps onto itself under 101 - position, so the percentage can never be 0.
    m_thresholdBar = bar(1, 100, "1220");
    m_rawGainText = new QLabel(this);
    m_derivGainText = new QLabel(this);
    m_thresholdText = new QLabel(this);
    side->addWidget(new QLabel("Gain", this), row, 0);
    side->addWidget(new QLabel("Gain", this), row, 1);
    side->addWidget(new QLabel("threshold", this), row++, 2);
    side->addWidget(m_rawGainBar, row, 0);
    side->addWidget(m_derivGainBar, row, 1);
    side->addWidget(m_thresholdBar, row++, 2);
    side->addWidget(m_rawGainText, row, 0);
    side->addWidget(m_derivGainText, row, 1);
    side->addWidget(m_thresholdText, row++, 2);
    // Display only: both edits are read-only and no pointer to them is kept, so the 10 and 90 %
    // levels cannot be changed here.
    auto* lo = new QLineEdit("10", this);
    auto* hi = new QLineEdit("90", this);
    lo->setReadOnly(true);
    hi->setReadOnly(true);
    // "(3). TRise Time" and its two percentages on one line, "msec" beside
    // the span: the column keeps its buttons on a 768-pixel screen.
    auto* pct = new QHBoxLayout;
    pct->addWidget(new QLabel("(3). TRise Time", this));
    pct->addWidget(lo);
    pct->addWidget(new QLabel("% --", this));
    pct->addWidget(hi);
    pct->addWidget(new QLabel("%", this));
    side->addLayout(pct, row++, 0, 1, 3);
    side->addWidget(new QLabel("(4). overlapping for raw wave", this), row++, 0, 1, 3);
    m_fixTimeBox = new QCheckBox("Fix time", this);
    m_fixTimeBox->setObjectName("1722");
    m_spanEdit = new QLineEdit(this);
    m_spanEdit->setObjectName("1721");
    m_setButton = new QPushButton("Set", this);
    m_setButton->setObjectName("1028");
    auto* span = new QHBoxLayout;
    span->addWidget(m_spanEdit);
    span->addWidget(new QLabel("msec", this));
    side->addWidget(m_fixTimeBox, row, 0);
    side->addLayout(span, row, 1);
    side->addWidget(m_setButton, row++, 2);
    auto* recalc = new QPushButton("(5). ReCalc && Redraw TRise Map", this);
    recalc->setObjectName("1232");
    side->addWidget(recalc, row++, 0, 1, 3);
    // The save label and handler are left empty because this window has its own save buttons
    // further down.
    const MapOptionBox options(this, "TRise Map Option",
                               {[this](bool on) { SetCursorOn(on); }, [this](bool on) { SetContour(on); },
                                [this](bool on) { SetColor(on); }, [this] { OnLoadColorFile(); },
                                [this](int z) { SetZoom(z); }, {}, {}});
    QGroupBox* group = options.box;
    QGridLayout* g = options.grid;
    m_cursorBox = options.cursor;
    m_contourBox = options.contour;
    m_colorBox = options.colour;
    m_zoomBox = options.zoom;
    m_autoBox = new QCheckBox("auto Max&&Min", group);
    m_autoBox->setObjectName("1729");
    // nextRow is the first row the shared box has left free, and the limit groups go into the row
    // below it.
    g->addWidget(m_autoBox, options.nextRow, 0, 1, 2);
    auto* mean = new QGroupBox("Mean", group);
    auto* sd = new QGroupBox("Standard Deviation", group);
    auto* mg = new QGridLayout(mean);
    auto* sg = new QGridLayout(sd);
    // All four edits are made first, so that LimitEdit can hand them out by id. The ids do not run
    // alike in the two groups: the mean has its lower limit first (1725, 1726), the deviation its
    // upper one (1727, 1728).
    for (int k = 0; k < 4; ++k) {
        m_limitEdits[std::size_t(k)] = new QLineEdit(group);
        m_limitEdits[std::size_t(k)]->setObjectName(QString::number(1725 + k));
    }
    mg->addWidget(new QLabel("Max", mean), 0, 0);
    mg->addWidget(LimitEdit(1726), 0, 1);
    mg->addWidget(new QLabel("Min", mean), 1, 0);
    mg->addWidget(LimitEdit(1725), 1, 1);
    sg->addWidget(new QLabel("Max", sd), 0, 0);
    sg->addWidget(LimitEdit(1727), 0, 1);
    sg->addWidget(new QLabel("Min", sd), 1, 0);
    sg->addWidget(LimitEdit(1728), 1, 1);
    g->addWidget(mean, options.nextRow + 1, 0);
    g->addWidget(sd, options.nextRow + 1, 1);
    side->addWidget(group, row++, 0, 1, 3);
    auto* saveMap = new QPushButton("Save TRise Map", this);
    auto* saveWindow = new QPushButton("Save this window", this);
    auto* close = new QPushButton("Close", this);
    side->addWidget(saveMap, row++, 0, 1, 3);
    side->addWidget(saveWindow, row++, 0, 1, 3);
    side->addWidget(close, row++, 0, 1, 3);
    side->setRowStretch(row, 1);
    auto* top = new QHBoxLayout(this);
    top->addWidget(panelscroll::Scrolling(m_panelView));
    top->addWidget(panelscroll::ScrollingColumn(side, this));
    // The signal comes before Qt takes the slider position as the new value, which lets the
    // handler put its own step in place.
    connect(m_rawGainBar, &QScrollBar::actionTriggered, this,
            [this](int a) { OnRawGainAction(a, m_rawGainBar->sliderPosition()); });
    connect(m_derivGainBar, &QScrollBar::actionTriggered, this,
            [this](int a) { OnDerivGainAction(a, m_derivGainBar->sliderPosition()); });
    connect(m_thresholdBar, &QScrollBar::actionTriggered, this,
            [this](int a) { OnThresholdAction(a, m_thresholdBar->sliderPosition()); });
    connect(reload, &QPushButton::clicked, this, [this] { OnReload(); });
    connect(recalc, &QPushButton::clicked, this, [this] { OnRecalc(); });
    connect(m_fixTimeBox, &QCheckBox::toggled, this, [this](bool on) { SetFixTime(on); });
    connect(m_setButton, &QPushButton::clicked, this,
            [this] { OnSetSpan(m_spanEdit->text().toStdString()); });
    connect(m_autoBox, &QCheckBox::toggled, this, [this](bool on) { SetAutoLimits(on); });
    connect(saveMap, &QPushButton::clicked, this, [this] { OnSaveMap(); });
    connect(saveWindow, &QPushButton::clicked, this, [this] { OnSaveWindow(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

// Settings come before the wave that is drawn with them, and m_state before the picture that is
// sized from it. Rise times, then limits, then maps, because each step reads what the one before
// it wrote. The measurement must already be set.
void CDlgTRiseMap::OnInitDialog()
{
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString(text::FormatC("Show TRise Map Control(%s)", d->GetName().c_str())));
    m_rawGain = d->m_info.waveGain;
    m_rawGainPos = GetPosForWaveGain(m_rawGain, GainLookup::Strict);
    // The derivative starts at ten times the wave's gain, so a gain of 8 opens the derivative at
    // 80.
    m_derivGain = 10 * d->m_info.waveGain;
    m_derivGainPos = GetPosForWaveGain(m_derivGain, GainLookup::Strict);
    m_fixTime = false;
    m_autoLimits = true;
    // Limited to 1 to 4, the zooms the list can show at index zoom - 1.
    m_zoom = std::clamp(d->GetZoom(), 1, 4);
    {
        // Keeps the handlers from running while the wave, the results and the picture are still
        // missing.
        const QSignalBlocker b1(m_rawGainBar), b2(m_derivGainBar), b3(m_thresholdBar),
            b4(m_fixTimeBox), b5(m_cursorBox), b6(m_contourBox), b7(m_colorBox), b8(m_zoomBox),
            b9(m_autoBox);
        m_rawGainBar->setValue(m_rawGainPos);
        m_rawGainText->setText(QString::fromStdString(text::FormatC("%3d", m_rawGain)));
        m_derivGainBar->setValue(m_derivGainPos);
        m_derivGainText->setText(QString::fromStdString(text::FormatC("%3d", m_derivGain)));
        m_thresholdBar->setValue(101 - m_percent);
        m_thresholdText->setText(QString::fromStdString(text::FormatC("%3d", m_percent)));
        m_fixTimeBox->setChecked(false);
        // Set by hand because the signals are blocked and SetFixTime does not run. The same holds
        // for the limit edits, which are off while the limits are automatic.
        m_spanEdit->setEnabled(false);
        m_setButton->setEnabled(false);
        m_cursorBox->setChecked(m_cursorOn);
        m_contourBox->setChecked(m_contourOn);
        m_colorBox->setChecked(m_colorOn);
        m_zoomBox->setCurrentIndex(m_zoom - 1);
        m_autoBox->setChecked(true);
        for (QLineEdit* e : m_limitEdits) e->setEnabled(false);
    }
    // RestoreZoom in OnClose is the counterpart.
    d->FitZoomToWindow(420, 300);
    // A copy of its own, so that the gain chosen in this window does not alter the measurement's
    // settings.
    m_display = RiseDisplayCopy(d->m_info);
    const int W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight;
    m_pixel = pixelpanel::OpeningPixel(*d);
    m_wave = pixelpanel::MakeWave(*d, m_pixel, m_display);
    m_panel = imagefile::NewImage(430, 820, QImage::Format_RGB32);
    m_state.Allocate(W, H, d->GetFrameCount());
    MakePicture();
    mapcolor::LoadApdMapTable(m_palette, d->m_palette);
    {
        dialogs::WaitCursor wait;
        Compute(true);
        DrawWavePanel();
        UpdateColorRanges(true);
        DrawMaps();
    }
    ShowMapWindow();
    m_drag.Release();
}

// Lays the picture out without extra label room. DrawMaps does it again with the room its labels
// need, so the size set here may change once more.
void CDlgTRiseMap::MakePicture()
{
    m_layout = ApdMultiPictureGeometry(m_state.W, m_state.H, m_zoom);
    m_picture = imagefile::NewImage(m_layout.size, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
}

// The mask decides which pixels take part. It does not depend on the threshold percentage, so
// OnRecalc can pass false and reuse it.
void CDlgTRiseMap::Compute(bool withMask)
{
    CRmData* d = GetData();
    if (!d)
        return;
    // A reload after the ROI changed sizes the arrays and the picture anew.
    if (m_state.W != d->m_geometry.roiWidth || m_state.H != d->m_geometry.roiHeight ||
        m_state.N != d->GetFrameCount()) {
        m_state.Allocate(d->m_geometry.roiWidth, d->m_geometry.roiHeight, d->GetFrameCount());
        MakePicture();
        // Newly allocated arrays hold no mask yet, so one is made even if the caller did not ask
        // for it.
        withMask = true;
    }
    // Has to come before the rise times, which work on the pixels the mask lets through.
    if (withMask)
        MakeRisePixelMask(d->m_frames, d->m_geometry, d->m_info, m_state);
    ComputeRiseTimes(d->m_frames, d->m_background, d->m_geometry, m_display, m_percent, m_state);
}

// Draws from top to bottom and stops early where data is missing: after the image and wave for a
// pixel off the maps, after a note for one that was left out, and after the histogram's title
// where there is no mean.
void CDlgTRiseMap::DrawWavePanel()
{
    CRmData* d = GetData();
    if (!d || m_panel.isNull() || !m_wave)
        return;
    m_panel.fill(Qt::white);
    QPainter p(&m_panel);
    p.setFont(platform::SuiteFont(16));
    pixelpanel::DrawImageAndWave(p, *d, *m_wave, m_pixel, m_display);
    p.drawText(20, 300, QString::fromStdString(text::FormatC("raw wave(%3d,%3d)", m_pixel.x(), m_pixel.y())));
    if (m_pixel.x() < 0 || m_pixel.y() < 0 || m_pixel.x() >= m_state.W ||
        m_pixel.y() >= m_state.H)
        return;
    // The pixel has just been checked against the tables, so this index is good for all per-pixel
    // arrays used below.
    const std::size_t i = m_state.Index(m_pixel.y(), m_pixel.x());
    if (!m_state.valid[i]) {
        // Say why the derivative, the beats and the histogram are missing.
        DrawLeftOutPointNote(p, m_pixel.x(), m_pixel.y(), m_state.maskFrame, m_state.validCount,
                             d->m_info.unsignedDisplay ? 520 : 470, m_panel.width() - 4);
        return;
    }
    const int B = m_display.waveSize;
    const int start = m_display.startFrame;
    const int N = m_state.N;
    // The end frame may lie past the recording: with 1000 frames, an end of 1000 becomes 999, the
    // last index that can be read.
    const int end = std::min<int>(m_display.endFrame, N - 1);
    const float dt = d->m_geometry.samplingTime;
    // Indexed below by frame numbers up to N - 1, so a wave with fewer values ends the drawing
    // here.
    const std::vector<double>& w = m_wave->GetValues();
    if (int(w.size()) < N || N <= 0)
        return;
    // The current pixel's smoothed derivative, made again from its wave.
    std::vector<double> s(std::size_t(N), 0.0);
    RiseSmoothedDerivative(w.data(), N, m_display.inverse != 0, s.data());
    const int y0 = d->m_info.unsignedDisplay ? 520 : 470;
    const int g = m_derivGain;
    // A range of a single frame would divide by zero, and so puts everything at the axis.
    const auto X = [&](int k) { return end == start ? 20 : (k - start) * B / (end - start) + 20; };
    // The derivative, its threshold and its beats in the derivative's box.
    const QRect derivBox = WaveBoxPanel(QPoint(20, y0 - 50), B);
    {
        PanelClip clip(p, derivBox);
        p.setPen(QPen(QColor(0, 0, 255), 1));
        QPolygon curve;
        // A falling derivative is drawn upwards: at gain 80 a value of -10 gives 80 * 10 / 32 =
        // 25, one tick above the zero line.
        for (int k = start; k <= end; ++k) curve << QPoint(X(k), SubSat(y0, TruncD(-g * s[std::size_t(k)] / 32)));
        p.drawPolyline(curve);
    }
    p.setPen(Qt::black);
    p.drawLine(20, y0 - 50, 20, y0 + 50);
    for (int j = -2; j <= 2; ++j) p.drawLine(15, y0 + 25 * j, 25, y0 + 25 * j);
    p.drawLine(20, y0, B + 20, y0);
    for (int k = 1; k <= 9; ++k) p.drawLine(k * B / 10 + 20, y0 - 5, k * B / 10 + 20, y0 + 5);
    p.drawText(20, y0 - 50, "derive wave");
    const QPen dotted(QColor(0, 127, 0), 1, Qt::DotLine);
    const auto& beats = m_state.beats[i];
    {
        PanelClip clip(p, derivBox);
        p.setPen(dotted);
        // Uses the same scale as the curve, so the line can be compared with it: 50 % of a minimum
        // of -20 is -10, which at gain 80 stands 25 pixels above zero. It moves with m_percent at
        // once, while the beats beside it stem from the last computation.
        const int yT = SubSat(y0, TruncD((m_percent * m_state.derivMin[i] / 100) * (-g) / 32));
        p.drawLine(20, yT, B + 20, yT);
        for (int b : beats) p.drawLine(X(b), y0 - 50, X(b), y0 + 50);
    }
    // Overlay of the beats, aligned at their 10 % frames; its title and
    // span label after it, readable over it.
    const int span = m_fixTime && m_fixedSpan > 0 ? m_fixedSpan : m_state.cycle[i];
    // Each beat is shown from 30 % of the span before its 10 % frame: a span of 200 starts 60
    // frames ahead. That places the 10 % frames of all beats on the same x.
    const int lead = TruncD(span * 0.3);
    // The sign turns the wave the right way up for the inverse setting; the values are subtracted
    // from the centre line at y 590.
    const int v = m_display.inverse ? m_display.waveGain : -m_display.waveGain;
    static const std::uint32_t kColours[7] = {0x000000, 0x0000FF, 0xFF0000, 0x008000,
                                              0x0080FF, 0x808080, 0x3C3C80};
    // A pixel without a cycle length has a span of 0, by which the overlay's x positions would be
    // divided.
    if (span > 0) {
        // The beats laid over each other stay in the overlay's box.
        PanelClip clip(p, WaveBoxPanel(QPoint(20, 540), B));
        // The last beat has no following one and is left out. Written as m + 1 < size() because
        // size() - 1 would wrap to a huge number for an empty list.
        for (std::size_t m = 0; m + 1 < beats.size(); ++m) {
            // A negative frame means that the 10 or 90 % level was not found for this beat.
            const int f10 = m_state.frame10[i][m], f90 = m_state.frame90[i][m];
            if (f10 < 0 || f90 < 0)
                continue;
            // Beats whose stretch begins before the recording or reaches the end frame are skipped
            // whole, so the loop below reads only existing frames. The sum is made in 64 bits
            // because a span typed by the user can be close to the largest int.
            const int first = f10 - lead;
            if (first < 0 || std::int64_t(first) + span >= end)
                continue;
            // After seven beats the colours start again.
            const QColor c = pickdialog::ColorOf(kColours[m % 7]);
            p.setPen(QPen(c, 1));
            QPolygon o;
            // A wave of a tiny averaging saturates the conversion: the y is
            // taken where it cannot wrap.
            o << QPoint(20, SubSat(590, TruncD(w[std::size_t(first)] * v / 32)));
            // The first point was set above at x 20; the loop adds the rest, so a beat has exactly
            // span points.
            for (int k = first + 1; k <= first + span - 1; ++k)
                o << QPoint((k - first) * B / span + 20, SubSat(590, TruncD(w[std::size_t(k)] * v / 32)));
            p.drawPolyline(o);
            p.setPen(QPen(c, 1, Qt::DotLine));
            // Lines for this beat's own 10 and 90 % frames. The first falls on the common lead
            // position and the second shows how far the rise times spread.
            for (int f : {f10, f90})
                p.drawLine((f - first) * B / span + 20, 540, (f - first) * B / span + 20, 640);
        }
        p.setPen(dotted);
        p.drawLine(lead * B / span + 20, 540, lead * B / span + 20, 640);
    }
    p.setPen(Qt::black);
    DrawTextClear(p, 20, 540, "overlapping for raw wave", 0, m_panel.width());
    p.drawLine(20, 540, 20, 640);
    for (int y = 540; y <= 640; y += 25) p.drawLine(15, y, 25, y);
    p.drawLine(20, 590, B + 20, 590);
    // The span in time: 200 frames at 0.5 msec read 100.00(msec).
    DrawTextClear(p, B + 20, 610, QString::fromStdString(text::FormatC("%.2f(msec)", double(float(span) * dt))), 0,
                  m_panel.width(), Qt::AlignRight);
    // Histogram of the pixel's rise times.
    if (m_state.mean[i] == -1.0) {
        // A mean of -1 marks a pixel without rise times, and only the title is drawn.
        p.drawText(20, 660, "histogram for TRise");
        return;
    }
    // The values' line narrowed to the panel where it is wider.
    DrawTextInRoom(p, 20, 660,
                   QString::fromStdString(text::FormatC("[histogram for TRise]%d, Mean=%.2f(msec), Std=%.2f",
                                                        m_state.count[i], m_state.mean[i] * double(dt),
                                                        m_state.sd[i] * double(dt))),
                   0, m_panel.width() - 4);
    // There may be no histogram for this pixel, and averageBeats is the scale of its bars, so
    // neither may be missing.
    const std::int32_t* hist = m_state.HistogramOf(i);
    if (!hist || m_state.averageBeats <= 0)
        return;
    // These limits belong to the whole state and not to the pixel, so the time axis is the same
    // for each pixel and histograms can be compared.
    const int lo = m_state.smallest, hi = m_state.largest;
    const RiseHistogramLayout layout = RiseHistogramBars(hist, lo, hi, m_state.averageBeats);
    const int F = layout.width;
    // The frame and the bars end above y 780 (the rectangles leave out their
    // right and bottom edges), where the axis labels hang from.
    p.setBrush(Qt::white);
    gdi::Rectangle(p, 70, 680, F + 70, 780);
    p.setBrush(QColor(0, 0, 255));
    for (const RiseHistogramBar& b : layout.bars)
        gdi::Rectangle(p, b.x1, b.top, b.x2, 780);
    p.setBrush(Qt::NoBrush);
    const auto label = [&](int x, int y, int flags, const std::string& t) {
        // A box 400 pixels wide around x, so that centred text has its middle at x.
        p.drawText(QRect(x - 200, y, 400, 20), flags, QString::fromStdString(t));
    };
    p.drawText(QRect(70, 780, 200, 20), Qt::AlignLeft | Qt::AlignTop,
               QString::fromStdString(text::FormatC("%.2f", double(float(lo) * dt))));
    p.drawText(QRect(F + 70 - 200, 780, 200, 20), Qt::AlignRight | Qt::AlignTop,
               QString::fromStdString(text::FormatC("%.2f", double(float(hi) * dt))));
    // The middle label is a whole frame: limits 10 and 25 give 17, which at 0.5 msec reads 8.50.
    label(F / 2 + 70, 780, Qt::AlignHCenter | Qt::AlignTop,
          text::FormatC("%.2f", double(float((lo + hi) / 2) * dt)));
    label(F / 2 + 70, 800, Qt::AlignHCenter | Qt::AlignTop, "TRise(msec)");
    p.drawText(QRect(70 - 200, 680, 200, 20), Qt::AlignRight | Qt::AlignTop,
               QString::fromStdString(text::FormatC("%d", m_state.averageBeats)));
    p.drawText(QRect(70 - 200, 730, 200, 20), Qt::AlignRight | Qt::AlignTop, "(num)");
}

// Changes only this window's picture and layout. The map window has its own copy, so callers with
// an open one go on to RefreshMapWindow or ShowMapWindow.
void CDlgTRiseMap::DrawMaps()
{
    const CRmData* d = GetData();
    if (!d || m_picture.isNull())
        return;
    const int W = m_state.W, H = m_state.H, m = m_zoom;
    RiseRenderInput in;
    in.background = d->m_background;
    in.geometry = &d->m_geometry;
    in.info = &d->m_info;
    in.palette = &m_palette.palette;
    // The mask goes along so that the renderer can tell left-out pixels from measured ones.
    in.valid = m_state.valid.data();
    in.zoom = m;
    in.colour = m_colorOn;
    in.contour = m_contourOn;
    DibBuffer mean, sd, bar;
    std::vector<std::int32_t> level;
    try {
        // Values and limits are both in frames here; only the labels below are multiplied by the
        // frame time.
        RenderRiseMap(m_state.mean, W, H, m_state.meanUpper, m_state.meanLower, in, mean, level);
        RenderRiseMap(m_state.sd, W, H, m_state.sdUpper, m_state.sdLower, in, sd, level);
        RenderMapColourBar(m_colorOn, m_palette.palette, bar);
    } catch (const std::bad_alloc&) {
        // Without its buffers the picture stays white until a later drawing
        // gets them.
        m_picture.fill(Qt::white);
        msg::Report("Error[DLG(APD2) 0642]: memory error");
        return;
    }
    const double dt = d->m_geometry.samplingTime;
    // The mean map's labels get the room they need before the deviation map
    // (50 pixels), the deviation map's before the picture's edge (70).
    const QFont labelFont = platform::SuiteFont(16);
    const std::string meanUpper = text::FormatC("%.2f", m_state.meanUpper * dt),
                      meanLower = text::FormatC("%.2f", m_state.meanLower * dt),
                      sdUpper = text::FormatC("%.2f", m_state.sdUpper * dt),
                      sdLower = text::FormatC("%.2f", m_state.sdLower * dt);
    const TwoMapLabelOverflow overflow = TwoMapLabelRoom(labelFont, meanUpper, meanLower, sdUpper, sdLower);
    // Laid out again on each drawing, since other limits can make the labels wider or narrower.
    // The picture is replaced only when its size really changes.
    m_layout = ApdMultiPictureGeometry(W, m_state.H, m, overflow.mean, overflow.sd);
    if (m_picture.size() != m_layout.size)
        m_picture = imagefile::NewImage(m_layout.size, QImage::Format_RGB32);
    const int sx = m_layout.origin2.x() - 10;  // the deviation map's block, as the mean map's starts at 0
    m_picture.fill(Qt::white);
    QPainter p(&m_picture);
    p.setPen(Qt::black);
    const QImage barImage = bar.ToQImage();
    const auto text = [&](int x, int y, const std::string& t) {
        p.drawText(QRect(x, y, 300, 20), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(t));
    };
    p.setFont(QFont());
    // A title wider than its map's block is narrowed to end before the next
    // title or the picture's edge.
    const int titleBaseline = p.fontMetrics().ascent();
    // Ends 4 pixels before the second title begins at sx + 10.
    DrawTextInRoom(p, 20, titleBaseline, "TRise Map(Mean)", 20, sx + 10 - 4);
    DrawTextInRoom(p, sx + 10, titleBaseline, "TRise Map(Standard Deviation)", sx + 10, m_picture.width() - 2);
    p.drawImage(10, 20, mean.ToQImage());
    p.drawImage(sx + 10, 20, sd.ToQImage());
    p.setBrush(Qt::NoBrush);
    p.drawImage(QRect(m * W + 20, 20, 10, 256), barImage);
    p.drawRect(QRect(QPoint(m * W + 20, 20), QPoint(m * W + 30, 276)));
    p.drawImage(QRect(sx + m * W + 20, 20, 10, 256), barImage);
    p.drawRect(QRect(QPoint(sx + m * W + 20, 20), QPoint(sx + m * W + 30, 276)));
    p.setFont(labelFont);
    text(m * W + 30, 20, meanUpper);
    text(m * W + 30, 270, meanLower);
    text(m * W + 30, 285, "msec");
    text(sx + m * W + 30, 20, sdUpper);
    text(sx + m * W + 30, 270, sdLower);
    // Five ticks 43 pixels apart, about a sixth of the bar each, counted up from its lower end at
    // 276: 233, 190, 147, 104 and 61.
    if (m_contourOn)
        for (int y : {233, 190, 147, 104, 61}) {
            p.drawLine(m * W + 15, y, m * W + 30, y);
            p.drawLine(sx + m * W + 15, y, sx + m * W + 30, y);
        }
}

// Picture, map origins and bar positions are handed over together, because a change of label width
// moves them all. The spinners are placed after the bar positions they belong to have been set.
void CDlgTRiseMap::RefreshMapWindow()
{
    CDlgAPD2Map& mw = *m_mapWindow;
    mw.m_picture = m_picture;
    mw.m_origin1 = m_layout.origin1;
    mw.m_origin2 = m_layout.origin2;
    mw.m_bar1 = m_layout.bar1;
    mw.m_bar2 = m_layout.bar2;
    mw.PlaceRangeSpinners();
    mw.setFixedSize(m_picture.size());
}

void CDlgTRiseMap::ShowMapWindow()
{
    CRmData* d = GetData();
    if (!m_mapWindow || !d)
        return;
    CDlgAPD2Map& mw = *m_mapWindow;
    mw.SetOwner(this);
    mw.m_cursorOn = m_cursorOn;
    mw.m_zoom = m_zoom;
    mw.m_cursor = m_pixel;
    // Plain pointers into the arrays of m_state, valid while those stay allocated. OnDestroyWindow
    // therefore closes the map window before it drops the state.
    mw.m_valid = m_state.valid.data();
    mw.m_values1 = m_state.mean.data();
    mw.m_values2 = m_state.sd.data();
    RefreshMapWindow();
    // An open map window keeps its place; a new one opens beside this one.
    if (!mw.IsOpen()) {
        // The measurement is set before the window is created, and the window is placed last, when
        // its size is known.
        mw.SetData(d);
        mw.Create();
        dialogs::PlaceBesideWhenShown(mw, *this);
    }
    mw.show();
    mw.raise();
}

// Works in either direction: automatic limits go from the results into the edits, the others from
// the edits into m_state. The numbers are frames, and the edits hold two decimals, so limits that
// are read back are rounded to hundredths.
void CDlgTRiseMap::UpdateColorRanges(bool automatic)
{
    if (automatic) {
        AutoRiseLimits(m_state);
        ShowLimit(1726, m_state.meanUpper);
        ShowLimit(1725, m_state.meanLower);
        ShowLimit(1727, m_state.sdUpper);
        ShowLimit(1728, m_state.sdLower);
        return;
    }
    // Text that is not a number reads as 0; numbers as written in the C
    // locale, as the edits show them, whatever the user's locale.
    const auto read = [&](int id) { return text::AtofC(LimitEdit(id)->text().toStdString()); };
    m_state.meanUpper = read(1726);
    m_state.meanLower = read(1725);
    m_state.sdUpper = read(1727);
    m_state.sdLower = read(1728);
}

void CDlgTRiseMap::ShowLimit(int id, double value)
{
    if (QLineEdit* e = LimitEdit(id))
        e->setText(QString::fromStdString(text::FormatC("%.2f", value)));
}

// The limit is a reference into m_state, which the first call refreshes from the edits. The step
// is therefore added to what the edit shows, typed or automatic: 12.50 and a step of 1 give 13.50.
// Adding it before that call would lose it.
void CDlgTRiseMap::AdjustLimit(int id, double& limit, int delta)
{
    UpdateColorRanges(false);
    limit += delta;
    ShowLimit(id, limit);
    DrawMaps();
    if (m_mapWindow)
        RefreshMapWindow();
}

// The id and the member must belong together in each of these four, because the edit is first read
// into the member and then written from it.
void CDlgTRiseMap::AdjustMeanMax(int delta) { AdjustLimit(1726, m_state.meanUpper, delta); }
void CDlgTRiseMap::AdjustMeanMin(int delta) { AdjustLimit(1725, m_state.meanLower, delta); }
void CDlgTRiseMap::AdjustSdMax(int delta) { AdjustLimit(1727, m_state.sdUpper, delta); }
void CDlgTRiseMap::AdjustSdMin(int delta) { AdjustLimit(1728, m_state.sdLower, delta); }

void CDlgTRiseMap::ShowWaveAtCursor(int)
{
    if (!m_mapWindow)
        return;
    // The position comes from the map window, which therefore needs no update in return. It is
    // held inside the tables before it becomes the panel's pixel.
    const QPoint c = m_mapWindow->m_cursor;
    m_pixel = QPoint(std::clamp(c.x(), 0, std::max(m_state.W - 1, 0)),
                     std::clamp(c.y(), 0, std::max(m_state.H - 1, 0)));
    DrawWavePanel();
    if (m_panelView)
        m_panelView->update();
}

// Takes over the measurement's current settings and renews mask, rise times and panel. The limits
// and maps are not drawn here; OnRecalc does that.
void CDlgTRiseMap::OnReload()
{
    CRmData* d = GetData();
    if (!d)
        return;
    d->FitZoomToWindow(420, 300);
    m_display = RiseDisplayCopy(d->m_info);
    dialogs::WaitCursor wait;
    Compute(true);
    DrawWavePanel();
    if (m_panelView)
        m_panelView->update();
}

void CDlgTRiseMap::OnRecalc()
{
    if (!GetData())
        return;
    {
        dialogs::WaitCursor wait;
        // The mask is kept: a new percentage changes the beats found but not the pixels that take
        // part.
        Compute(false);
        DrawWavePanel();
        // Must follow Compute, as automatic limits come from the new results, and precede
        // DrawMaps, which colours by them.
        UpdateColorRanges(m_autoLimits);
        DrawMaps();
    }
    // A closed map window stays closed here, although its picture has been drawn anew.
    if (m_mapWindow && m_mapWindow->IsOpen()) {
        RefreshMapWindow();
        m_mapWindow->show();
    }
    if (m_panelView)
        m_panelView->update();
}

// Affects the raw wave and the overlay through m_display; no rise time is computed again.
void CDlgTRiseMap::OnRawGainAction(int action, int thumb)
{
    m_rawGainPos = processing::StepGainScroll(m_rawGainPos, view::control::CodeOfAction(action), thumb);
    m_rawGain = GetWaveGainForPos(m_rawGainPos);
    if (m_rawGainBar) {
        const QSignalBlocker b(m_rawGainBar);
        m_rawGainBar->setSliderPosition(m_rawGainPos);
        m_rawGainText->setText(QString::fromStdString(text::FormatC("%3d", m_rawGain)));
    }
    m_display.waveGain = m_rawGain;
    DrawWavePanel();
    if (m_panelView)
        m_panelView->update();
}

// This gain is used only by the panel, for the derivative curve and its threshold line alike, so
// the two keep their relation.
void CDlgTRiseMap::OnDerivGainAction(int action, int thumb)
{
    m_derivGainPos = processing::StepGainScroll(m_derivGainPos, view::control::CodeOfAction(action), thumb);
    m_derivGain = GetWaveGainForPos(m_derivGainPos);
    if (m_derivGainBar) {
        const QSignalBlocker b(m_derivGainBar);
        m_derivGainBar->setSliderPosition(m_derivGainPos);
        m_derivGainText->setText(QString::fromStdString(text::FormatC("%3d", m_derivGain)));
    }
    DrawWavePanel();
    if (m_panelView)
        m_panelView->update();
}

// Just the threshold line follows at once. Beats, histogram and maps keep the old percentage until
// OnRecalc, so the bar can be moved without a long computation.
void CDlgTRiseMap::OnThresholdAction(int action, int thumb)
{
    m_percent = StepRisePercentScroll(m_percent, view::control::CodeOfAction(action), thumb);
    if (m_thresholdBar) {
        const QSignalBlocker b(m_thresholdBar);
        // The bar gets the mirrored position: 30 % stands at 71. Signals are blocked while it is
        // set.
        m_thresholdBar->setSliderPosition(101 - m_percent);
        m_thresholdBar->setValue(101 - m_percent);
        m_thresholdText->setText(QString::fromStdString(text::FormatC("%3d", m_percent)));
    }
    DrawWavePanel();
    if (m_panelView)
        m_panelView->update();
}

void CDlgTRiseMap::SetFixTime(bool on)
{
    // A span set earlier survives switching off and on, because the pixel's cycle length is taken
    // only while no positive span is stored.
    m_fixTime = on;
    if (m_spanEdit) {
        m_spanEdit->setEnabled(on);
        m_setButton->setEnabled(on);
    }
    // The span starts at the current pixel's cycle length.
    if (on && m_fixedSpan <= 0 && m_pixel.x() >= 0 && m_pixel.y() >= 0 &&
        m_pixel.x() < m_state.W && m_pixel.y() < m_state.H)
        m_fixedSpan = m_state.cycle[m_state.Index(m_pixel.y(), m_pixel.x())];
}

bool CDlgTRiseMap::OnSetSpan(const std::string& text)
{
    const CRmData* d = GetData();
    if (!d)
        return false;
    // Milliseconds as written in the C locale, whatever the user's locale.
    const std::optional<double> ms = text::ParseDoubleC(text);
    if (!ms)
        return false;
    // At 0.5 msec per frame, 50 msec make 100 frames. The test below is written as a negation so
    // that it refuses NaN too, and its upper limit keeps the conversion to int in range.
    const double frames = *ms / double(d->m_geometry.samplingTime);
    // Spans below one frame are refused: the overlay divides by the span.
    if (!(frames >= 1.0) || frames > 2147483647.0)
        return false;
    // Fractions of a frame are dropped: 100.8 becomes 100.
    m_fixedSpan = TruncD(frames);
    DrawWavePanel();
    if (m_panelView)
        m_panelView->update();
    return true;
}

void CDlgTRiseMap::SetColor(bool on)
{
    m_colorOn = on;
    // With the map window closed only the flag changes. Otherwise the new picture has to be handed
    // over, since the map window shows its own copy.
    if (m_mapWindow && m_mapWindow->IsOpen()) {
        DrawMaps();
        RefreshMapWindow();
    }
}

void CDlgTRiseMap::SetContour(bool on)
{
    m_contourOn = on;
    if (m_mapWindow && m_mapWindow->IsOpen()) {
        DrawMaps();
        RefreshMapWindow();
    }
}

void CDlgTRiseMap::SetCursorOn(bool on)
{
    m_cursorOn = on;
    if (m_mapWindow)
        m_mapWindow->ShowCursors(on);
}

// Only enables or locks the edits. After switching to manual they still hold the last automatic
// limits as a starting point, and typed values count from the next OnRecalc or limit step.
void CDlgTRiseMap::SetAutoLimits(bool on)
{
    m_autoLimits = on;
    for (QLineEdit* e : m_limitEdits)
        if (e)
            e->setEnabled(!on);
}

void CDlgTRiseMap::SetZoom(int zoom)
{
    zoom = ShowZoom(m_zoomBox, zoom);
    if (zoom == m_zoom || !GetData())
        return;
    m_zoom = zoom;
    MakePicture();
    DrawMaps();
    // ShowMapWindow and not just RefreshMapWindow, because only the former passes the new zoom on.
    // It also opens the map window if it was closed.
    ShowMapWindow();
}

void CDlgTRiseMap::OnLoadColorFile(std::optional<std::string> path)
{
    if (!mapcolor::LoadApdMapFile(m_palette, std::move(path)))
        return;
    if (m_mapWindow && m_mapWindow->IsOpen()) {
        DrawMaps();
        RefreshMapWindow();
    }
}

void CDlgTRiseMap::OnSaveMap(std::optional<std::string> path)
{
    // Gives the shared save routine one writer for images and one for the table; a path that is
    // already known is passed through.
    SaveMapFile(*this, std::move(path), "-TRiseMap",
                [this](const std::string& p) { return SaveMapImage(p); },
                [this](const std::string& p) { return WriteRiseTimeCsv(p); });
}

bool CDlgTRiseMap::WriteRiseTimeCsv(const std::string& path)
{
    const CRmData* d = GetData();
    if (!d)
        return false;
    // A failed write is reported with the path, and the caller gets false.
    if (!text::WriteLines(path,
                          RiseTimeCsvLines(m_state, d->GetName(), d->m_geometry.samplingTime,
                                           d->m_info.startFrame, d->m_info.endFrame),
                          text::LineEnd::CrLf)) {
        msg::Report("Error[DLG(APD2) 0644]: file open error! " + path);
        return false;
    }
    return true;
}

bool CDlgTRiseMap::SaveMapImage(const std::string& path)
{
    // Saves the picture as last drawn. Nothing here paints cursors into it, so the file shows the
    // bare maps.
    const QImage image = m_picture.convertToFormat(QImage::Format_RGB888);
    const bool jpg = MapFileKindOf(path) == MapFileKind::Jpg;
    if (const std::string reason = imagefile::Save(image, path, jpg ? "JPG" : "BMP"); !reason.empty()) {
        msg::Report("Error[DLG(APD) 0643]: Save image failed:\n" + reason);
        return false;
    }
    return true;
}

void CDlgTRiseMap::OnSaveWindow(std::optional<std::string> path)
{
    const CRmData* d = GetData();
    if (!d)
        return;
    // The user is asked only if the caller gave no path, and a cancelled dialog ends the save
    // without a message.
    if (!path)
        path = filedialog::AskSaveFileName(
            "bmp",
            view::ExportBaseName(d->GetName(), d->GetPath(),
                                 TheApp().m_exportToCurrentFolder != 0) +
                "-TRiseWaveDlg",
            "bmp Files(*.bmp)|*.bmp|jpg Files(*.jpg)|*.jpg|All Files(*.*)|*.*||");
    if (!path)
        return;
    const QImage image = ScreenImageOfWindow(*this).convertToFormat(QImage::Format_RGB888);
    const bool jpg = MapFileKindOf(*path) == MapFileKind::Jpg;
    if (const std::string reason = imagefile::Save(image, *path, jpg ? "JPG" : nullptr);
        !reason.empty()) {
        msg::Report("Error[DLG(TRise) 0643]: Save image failed:\n" + reason);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgTRiseMap::PanelPress(QPoint p)
{
    m_drag.Press(m_wave.get(), p);
}

void CDlgTRiseMap::PanelMove(QPoint p)
{
    // Move updates m_pixel itself. When it returns false, nothing is drawn again.
    if (!m_drag.Move(GetData(), p, m_pixel))
        return;
    DrawWavePanel();
    if (m_panelView)
        m_panelView->update();
    if (m_mapWindow && m_mapWindow->IsOpen()) {
        // The map window has its own cursor position and has to be told; a closed one gets it in
        // ShowMapWindow.
        m_mapWindow->m_cursor = m_pixel;
        m_mapWindow->PlaceRangeSpinners();
    }
}

// Only the measurement's zoom is put back here; images, wave and results are released in
// OnDestroyWindow.
void CDlgTRiseMap::OnClose()
{
    if (CRmData* d = GetData())
        d->RestoreZoom();
}

void CDlgTRiseMap::OnDestroyWindow()
{
    // Goes first, because the map window still points to the mask and the two value arrays in
    // m_state, which is replaced at the end.
    if (m_mapWindow && m_mapWindow->IsOpen())
        m_mapWindow->DestroyWindow();
    m_picture = QImage();
    m_panel = QImage();
    m_wave.reset();
    m_state = RiseTimeState();
}
