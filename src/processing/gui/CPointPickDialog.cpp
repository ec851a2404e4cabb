/*
 * Keeps an off-screen picture of the image, waves and graphs, and turns mouse and scroll-bar input
 * into changes of the waves and a redraw of that picture. The first show runs OnInitDialog, which
 * sets the gain and then calls the derived OnOpen. Start() fits the zoom and done() restores it,
 * with m_started pairing the two. Input handlers update the display record or a wave, recompute,
 * call the derived hook, and then call Render() and update(). The removal helpers rely on wave
 * order: indices 0 to 3 are reference points and 4 is the preview point.
 */
#include "processing/gui/CPointPickDialog.h"

#include "data/ImageZoom.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "processing/PointPickRules.h"
#include "processing/gui/PickDialogParts.h"
#include "view/GainScales.h"

#include "platform/gui/DialogButton.h"
#include "processing/DriftDialogRules.h"
#include "processing/RemovalDialogRules.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

using pickdialog::kImageAt;

CPointPickDialog::CPointPickDialog(CRmData* data, QSize pictureSize, QSize fit, QWidget* parent)
    : QDialog(parent), m_data(data), m_fit(fit),
      m_picture(imagefile::NewImage(pictureSize, QImage::Format_RGB32))
{
    m_picture.fill(Qt::white);
    if (m_data)
        m_display = processing::ReferenceDisplay(m_data->m_info);
}

CPointPickDialog::CPointPickDialog(CRmData* data, const char* name, const char* title, QWidget* parent)
    : CPointPickDialog(data, QSize(pickdialog::kPictureW, pickdialog::kPictureH), pickdialog::kImageFit,
                       parent)
{
    setObjectName(name);
    setWindowTitle(title);
}

QPushButton* CPointPickDialog::MakeActionButtons(QRect preview, const char* okText, QRect ok, QRect cancel)
{
    QPushButton* previewButton = dialogs::MakeButton(this, 1237, "Preview", preview);
    QPushButton* okButton = dialogs::MakeButton(this, 1, okText, ok);
    QPushButton* cancelButton = dialogs::MakeButton(this, 2, "Cancel", cancel);
    okButton->setDefault(true);
    // The lambdas call virtual methods, so a derived dialog's own OnPreview() and accept() run.
    connect(previewButton, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(okButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    return okButton;
}

void CPointPickDialog::AddRemovalWaves(std::array<QPoint, 5>& points)
{
    if (!m_data)
        return;
    // The preview point alone decides: when it is (0, 0), all five points are replaced, including
    // reference points already set. The caller's array receives the defaults.
    if (points[4] == QPoint(0, 0))
        points = processing::DefaultRemovalPoints(m_data->m_geometry.roiWidth, m_data->m_geometry.roiHeight);
    // The four reference waves share one graph box and overlay each other. The preview wave must
    // be added last, since other methods find it at index 4.
    for (int i = 0; i < 4; ++i) AddReferenceWave(points[std::size_t(i)], 3 + i, QPoint(10, 300));
    AddReferenceWave(points[4], 0, QPoint(10, 500));
}

// The order matters: Start() replaces the display record, so the gain follows it. The waves are
// computed with that gain, and `compute` can then read them before Render() draws the result.
bool CPointPickDialog::OpenRemoval(std::array<QPoint, 5>& points, const std::function<void()>& compute)
{
    Start();
    SetDisplayWaveGain(m_waveGain);
    AddRemovalWaves(points);
    compute();
    Render();
    return true;
}

void CPointPickDialog::TakeWavePoints(std::span<QPoint> points) const
{
    for (std::size_t i = 0; i < m_waves.size() && i < points.size(); ++i) points[i] = m_waves[i]->GetPoint();
}

// The squares lie to the right of the picture's width, so the painter must be the window's and not
// the picture's. Four references stand at y 76, 86, 96 and 106, above the preview square at 140.
void CPointPickDialog::DrawPointLegend(QPainter& dc, int referenceCount)
{
    for (int i = 0; i < referenceCount; ++i) {
        const QColor c = pickdialog::ColorOf(WAVE_COLORS[std::size_t(3 + i)]);
        dc.setPen(c);
        dc.setBrush(c);
        dc.drawRect(pickdialog::kPictureW + 20, 76 + 10 * i, 8, 8);
    }
    dc.setPen(QPen(Qt::black, 2));
    dc.setBrush(Qt::black);
    dc.drawRect(pickdialog::kPictureW + 20, 140, 8, 8);
}

bool CPointPickDialog::DrawImageAndWaves(QPainter& dc, std::initializer_list<std::pair<int, const char*>> labels)
{
    DrawBaseImage(dc);
    if (!m_data)
        return false;
    // Each curve stays in its box: at a high gain it is cut at the box's edge
    // instead of running over the image, the labels and the graphs below.
    for (const auto& w : m_waves)
        DrawWaveInBox(dc, *w, WaveBoxPanel(w->GetPosition(), CRmWave::DrawnBoxWidth(m_display)), 10, 10,
                      m_display, false, false, 2);
    // The labels after the curves, so that they read whatever ran under them.
    dc.setPen(Qt::black);
    for (const auto& [y, text] : labels) DrawTextClear(dc, 10, y, text, 0, m_picture.width());
    return true;
}

void CPointPickDialog::DrawPreviewCurve(QPainter& dc, int y0, const std::vector<std::int32_t>& values, int first,
                                        int end, const std::function<int(int)>& x, int colorIndex)
{
    const PanelClip clip(dc, GraphPanel(y0));
    dc.setPen(Qt::black);
    dc.drawLine(10, y0, m_data->m_info.waveSize + 10, y0);
    dc.setPen(QPen(pickdialog::ColorOf(WAVE_COLORS[std::size_t(colorIndex)]), 1));
    // The end is cut to the number of values, so a result shorter than the display range is not
    // read past its end; an empty one leaves just the axis.
    pickdialog::DrawFrameCurve(dc, QPoint(10, y0), first, std::min(end, int(values.size())), x,
                               [&values](int f) { return values[std::size_t(f)]; });
}

// Axes at 450 and 500 both give the band starting at 400, as 449 / 100 and 499 / 100 are both 4.
// Without the minus 1, an axis at 500 would select the band below.
QRect CPointPickDialog::GraphPanel(int axisY) const
{
    // The graphs stand in bands 100 pixels high; an axis on a band's lower
    // edge (the y = 0 line at the bottom) belongs to the band above it.
    return WaveBoxPanel(QPoint(10, (axisY - 1) / 100 * 100), m_data ? m_data->m_info.waveSize : 0);
}

// For display frames 0 to 99 the span is 99, or 100 when inclusive. A curve and anything marked on
// it need the same choice to line up.
int CPointPickDialog::FrameX(int frame, bool inclusive) const
{
    const RmInfoBlock& i = m_data->m_info;
    return processing::FrameAxisX(i.waveSize, frame, i.startFrame,
                                  int(i.endFrame) - int(i.startFrame) + (inclusive ? 1 : 0));
}

int CPointPickDialog::FrameAtX(int x) const
{
    const RmInfoBlock& i = m_data->m_info;
    return processing::FrameAtAxisX(i.waveSize, x, i.startFrame, i.endFrame);
}

int CPointPickDialog::BeginDriftPicture(QPainter& dc, const std::vector<std::int32_t>& average,
                                        const std::vector<std::int32_t>& line)
{
    if (!DrawImageAndWaves(dc, {{300, "Reference Point"}}))
        return 0;
    const RmInfoBlock& info = m_data->m_info;
    // The axis is at the band's bottom for unsigned display and at its middle for signed values.
    // Being 450 or 500, it cannot be confused with the 0 returned without a measurement.
    const int y0 = info.unsignedDisplay ? 500 : 450;
    dc.setPen(Qt::black);
    DrawTextClear(dc, 10, 400, "Average Vibration & Drift Line(pink)", 0, m_picture.width());
    dc.drawLine(10, y0, info.waveSize + 10, y0);
    DrawDriftCurve(dc, y0, average, QPen(pickdialog::ColorOf(WAVE_COLORS[2]), 1));
    DrawDriftCurve(dc, y0, line, QPen(QColor(255, 0, 255), 1));
    return y0;
}

void CPointPickDialog::DrawDriftPreview(QPainter& dc, int y0, const std::vector<std::int32_t>& line,
                                        const std::vector<std::int32_t>* preview)
{
    // With y0 at 450 or 500 the axis falls at 550 or 600, and GraphPanel puts both in the band
    // starting at 500.
    DrawDriftCurve(dc, y0 + 100, line, QPen(QColor(255, 0, 255), 1));
    DrawPreviewPointLabel(dc);
    if (preview)
        DrawPreviewCurve(dc, y0 + 100, *preview, m_data->m_info.startFrame, m_data->m_info.endFrame,
                         [this](int f) { return FrameX(f, false); });
}

void CPointPickDialog::DrawDriftCurve(QPainter& dc, int base, const std::vector<std::int32_t>& values,
                                      const QPen& pen) const
{
    const PanelClip clip(dc, GraphPanel(base));
    dc.setPen(pen);
    // The end frame itself is left out here, matching FrameX without the inclusive count: for 0 to
    // 99 the last frame drawn is 98.
    pickdialog::DrawFrameCurve(dc, QPoint(10, base), m_data->m_info.startFrame,
                               std::min(int(m_data->m_info.endFrame), int(values.size())),
                               [this](int f) { return FrameX(f, false); },
                               [&values](int f) { return values[std::size_t(f)]; });
}

std::int32_t CPointPickDialog::ReferenceBackground() const
{
    std::vector<QPoint> points;
    // The loop stops at four so that the preview wave does not enter the mean.
    for (std::size_t i = 0; i < 4 && i < m_waves.size(); ++i) points.push_back(m_waves[i]->GetPoint());
    return processing::MeanReferenceBackground(*m_data, points, m_data->m_info.spatialRadius);
}

void CPointPickDialog::DrawPreviewPointLabel(QPainter& dc) const
{
    if (m_waves.size() < 5)
        return;
    const QPoint p = m_waves[4]->GetPoint();
    dc.setPen(Qt::black);
    DrawTextClear(dc, 10, 500, QString::asprintf("PreView Point(%d,%d)", p.x(), p.y()), 0, m_picture.width());
}

void CPointPickDialog::DrawBaselineWindow(QPainter& dc, int baseline) const
{
    const int e = m_data->m_info.endFrame;
    // A baseline past the end frame is drawn 11 frames before it: with end frame 99, a baseline of
    // 120 is shown at 88 to 98. The stored baseline is not changed.
    const int v = baseline > e ? e - 11 : baseline;
    dc.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
    dc.setBrush(Qt::NoBrush);
    // With many frames per pixel, ten frames could shrink to nothing, so the window is kept at
    // least 2 pixels wide.
    dc.drawRect(QRect(QPoint(FrameX(v, false), 500), QPoint(std::max(FrameX(v + 10, false), FrameX(v, false) + 2), 600)));
}

bool CPointPickDialog::DragBaseline(QPoint p, int& baseline) const
{
    if (p.x() < 10 || p.x() >= m_data->m_info.waveSize + 10 || p.y() < 500 || p.y() >= 600)
        return false;
    // The cap leaves room for ten frames: with end frame 99 the start is at most 90, covering 90
    // to 99. Off the graph, the baseline keeps its value.
    baseline = std::min(FrameAtX(p.x()), int(m_data->m_info.endFrame) - 9);
    return true;
}

bool CPointPickDialog::DragTimeLine(QPoint p, int& tau) const
{
    if (p.x() < 10 || p.x() >= 410 || p.y() < 350 || p.y() >= 500)
        return false;
    const int n = m_data->GetFrameCount();
    tau = FrameAtX(p.x());
    // The time line is held within 1 .. n - 1, so 100 frames allow 1 to 99. With a single frame n
    // - 1 is 0, and the max still yields 1.
    if (tau < 1)
        tau = 1;
    else if (tau >= n - 1)
        tau = std::max(1, n - 1);
    return true;
}

void CPointPickDialog::DragDriftHandle(bool baselineHandle, QPoint p, int& baseline,
                                       const std::function<bool()>& dragLine)
{
    // A drag that leaves its graph changes nothing, so the redraw is skipped.
    if (baselineHandle ? !DragBaseline(p, baseline) : !dragLine())
        return;
    Render();
    update();
}

int CPointPickDialog::BackgroundAt(QPoint p) const
{
    if (!m_data || !m_data->m_background)
        return 0;
    const RmGeometry& g = m_data->m_geometry;
    // Region coordinates are shifted to the full frame: with width 128 and the region at (10, 20),
    // pixel (3, 2) is row 22, column 13, index 2829. The pixel must lie inside the region, as the
    // index is built without a bounds check.
    return m_data->m_background[std::size_t(g.roiY + p.y()) * std::size_t(g.width) + std::size_t(g.roiX + p.x())];
}

CPointPickDialog::~CPointPickDialog() = default;

// Any gain set in the display record before this call is replaced by the measurement's. Further
// calls do nothing until done() clears m_started, so the zoom is fitted once per restore.
void CPointPickDialog::Start()
{
    if (!m_data || m_started)
        return;
    m_started = true;
    m_data->FitZoomToWindow(m_fit.width(), m_fit.height());
    m_display = processing::ReferenceDisplay(m_data->m_info);
}

// QDialog's accept() and reject() both end here, so one place restores the zoom. A dialog that
// never started leaves the zoom alone.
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
    // Set before OnOpen() so that a show event during the opening cannot run it again. The gain is
    // also settled first, since OnOpen() may pass it to the display record.
    m_opened = true;
    m_waveGain = m_data ? m_data->m_info.waveGain : 50;
    // The bar exists only if the derived constructor called MakeWaveGainBar().
    if (m_gainBar) {
        m_gainBar->setRange(0, 46);
        m_gainBar->setValue(GetPosForWaveGain(m_waveGain, m_gainOpening));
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

void CPointPickDialog::MakeWaveGainBar(QRect bar, QRect value, GainLookup opening)
{
    m_gainOpening = opening;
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
    // During this signal value() is still the old position while sliderPosition() already holds
    // Qt's target. The step therefore starts from value(), and setting the slider position below
    // overrides Qt's own step.
    const int pos = processing::StepGainScroll(m_gainBar->value(), view::control::CodeOfAction(action),
                                               m_gainBar->sliderPosition());
    m_gainBar->setSliderPosition(pos);
    m_waveGain = GetWaveGainForPos(pos);
    m_gainEdit->setText(QString::asprintf("%3d", m_waveGain));
    // The display record must have the new gain before the waves are recomputed from it. The hook
    // then sees fresh waves, and Render() draws both.
    SetDisplayWaveGain(m_waveGain);
    RecomputeWaves();
    OnWaveGainChanged();
    Render();
    update();
}

std::vector<std::int16_t> CPointPickDialog::PixelSeries(QPoint p) const
{
    std::vector<std::int16_t> series;
    if (!m_data || !m_data->m_frames)
        return series;
    const RmGeometry& g = m_data->m_geometry;
    if (p.x() < 0 || p.y() < 0 || p.x() >= g.roiWidth || p.y() >= g.roiHeight)
        return series;
    // The factors are widened before multiplying: 1000 x 1000 pixels over 3000 frames gives
    // offsets near 3,000,000,000, beyond a 32-bit int.
    const std::size_t frame = std::size_t(g.width) * std::size_t(g.height);
    const std::size_t at = std::size_t(g.roiY + p.y()) * std::size_t(g.width) + std::size_t(g.roiX + p.x());
    // A negative frame count is taken as 0; converted to an unsigned size it would ask for a huge
    // buffer.
    series.resize(std::size_t(std::max(m_data->GetFrameCount(), 0)));
    // Frames lie one after another, so the same pixel recurs every `frame` values: with 8000
    // pixels per frame, index 250 in frame 3 is at 24250.
    for (std::size_t k = 0; k < series.size(); ++k) series[k] = m_data->m_frames[k * frame + at];
    return series;
}

// Returns null and adds no wave without frames, so users of m_waves check its size before
// indexing. The dialog owns the wave; the returned pointer stays valid as the vector grows,
// because the vector holds pointers and not the waves.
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
    // Only the size of the image rectangle is used; its position is replaced by the place where
    // this dialog draws the image.
    const QRect r = m_data->GetImageRect();
    return QRect(kImageAt, r.size()).contains(p);
}

void CPointPickDialog::DrawBaseImage(QPainter& dc)
{
    dc.fillRect(m_picture.rect(), Qt::white);
    if (m_data)
        m_data->DrawImageAt(dc, kImageAt, 0);
}

// Painting only copies the finished picture, so a change becomes visible only after Render() has
// redrawn it and update() has asked for a repaint.
void CPointPickDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
    DrawLegend(p);
}

void CPointPickDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Off the image, a non-zero handle captures the drag; with 0 the press goes on to QDialog.
    if (m_data && !InImage(p) && event->button() == Qt::LeftButton) {
        m_graphHandle = GraphHandleAt(p);
        if (m_graphHandle)
            return;
    }
    if (InImage(p)) {
        // The search runs from the last wave to the first, so where markers overlap the wave added
        // last is taken, which is the preview point in the removal dialogs.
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
    if (m_graphHandle && m_data) {
        OnGraphDrag(m_graphHandle, p);
        return;
    }
    // When the mouse leaves the image the point stays at its last pixel, and PixelAt() is given
    // only positions on the image.
    if (m_dragged < 0 || !InImage(p))
        return;
    CRmWave* w = m_waves[std::size_t(m_dragged)].get();
    w->SetPoint(PixelAt(p));
    // Only the moved wave is recomputed, and before OnPointMoved(), so the derived dialog can read
    // its new values.
    w->Compute(m_display);
    OnPointMoved(m_dragged);
    Render();
    update();
}

void CPointPickDialog::mouseReleaseEvent(QMouseEvent* event)
{
    // No dragged wave is marked by -1 because 0 is a valid wave index; for graph handles 0 itself
    // means none.
    m_dragged = -1;
    m_graphHandle = 0;
    QDialog::mouseReleaseEvent(event);
}
