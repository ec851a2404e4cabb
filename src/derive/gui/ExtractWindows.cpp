/*
 * Lets the user turn the current measurement into a new one by an SD threshold, an intensity
 * threshold or a region, in three modeless windows over one base. The base holds a copy of the
 * display settings, two draggable reference waves and an off-screen chart; a window renders the
 * chart and paints its overlay on top of it. A mouse press goes to the wave markers first and
 * reaches the window's own handling when it misses them. A create button sends a message, and the
 * functions at the end then read the window's state, run the derivation and add the result to the
 * canvas. The reference must be set up before statistics or chart are computed, and is released
 * when the window closes.
 */
#include "derive/gui/ExtractWindows.h"

#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"

#include "app/CTarqoApp.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "derive/Derivation.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace {

// The colour has red in its lowest byte, unlike QRgb: 0x00FF8000 gives red 0, green 128 and blue
// 255.
QColor Rgb(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// An unsigned number of an edit; nothing when the text is none.
std::optional<std::int64_t> Unsigned(const QLineEdit* e)
{
    const std::string s = e->text().trimmed().toStdString();
    // Ten digits at most keep std::stoll from throwing: the largest text, 9999999999, fits 64 bits
    // but not 32, so callers check or clamp the range before they narrow it. A sign or a decimal
    // point makes the text no number.
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(s);
}

// A number as "%f" reads it (leading blanks skipped, the rest ignored), in
// single precision and whatever the locale.
std::optional<float> SingleNumber(const std::string& s)
{
    const char* b = s.c_str();
    const char* e = b + s.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    // std::from_chars takes neither leading blanks nor a plus sign, so both are stepped over by
    // hand.
    if (b < e && *b == '+')
        ++b;
    float v = 0;
    const auto [end, ec] = std::from_chars(b, e, v);
    // The end of the number is not compared with the end of the text, which is how a tail is
    // ignored: "+0.5%" gives 0.5. Text that does not start with a number gives nothing.
    if (ec != std::errc() || end == b)
        return std::nullopt;
    return v;
}

// The parent owns the edit and deletes it with itself, so the pointers kept by the windows need no
// delete.
QLineEdit* Edit(QWidget* parent, const char* id, QRect r)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    e->setGeometry(r);
    return e;
}

QPushButton* Button(QWidget* parent, const char* text, const char* id, QRect r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(id);
    b->setGeometry(r);
    return b;
}

// Steps of the sequence for a window's source; the source becomes current
// again afterwards.
void DeriveFor(CTarqoDoc& doc, CRmData& source, const std::string& base,
               const derive::Creator& creator)
{
    std::unique_ptr<CRmData> made;
    {
        // The wait cursor lives in this inner block, so it ends before the result is added to the
        // canvas.
        dialogs::WaitCursor wait;
        made = derive::RunDerivation(source, base, derive::DescribeDataList(doc), creator);
    }
    // Ownership of the new measurement passes to the canvas here. If the derivation gave nothing
    // or the adding failed, the current measurement is left alone.
    if (made && derive::AddToCanvas(std::move(made)))
        doc.MakeCurrentAgain(&source);
}

}  // namespace

// ---- the shared base ---------------------------------------------------------------

CExtractWindowBase::CExtractWindowBase(CTarqoDoc& doc, QWidget* parent,
                                       std::uint32_t closedMessage, int legendTop)
    : CModelessWindow(doc, parent, Options{closedMessage, 0, true, true, true}),
      m_legendTop(legendTop)
{
    resize(700, 660);
    m_gainBar = new QScrollBar(Qt::Vertical, this);
    m_gainBar->setObjectName("1218");
    m_gainBar->setGeometry(660, 350, 16, 250);
    // Positions 0 to 46 are the steps that GetWaveGainForPos turns into a gain; OnGainScroll
    // clamps to the same range, so both must change together.
    m_gainBar->setRange(0, 46);
    m_gainBar->setSingleStep(1);
    m_gainBar->setPageStep(10);
    m_gainText = new QLineEdit(this);
    m_gainText->setReadOnly(true);
    m_gainText->setGeometry(600, 350, 50, 22);
    // valueChanged also fires when code moves the bar, which is why SetupReference blocks the
    // bar's signals while it sets the gain.
    connect(m_gainBar, &QScrollBar::valueChanged, this, [this](int p) { OnGainScroll(p); });
}

CExtractWindowBase::~CExtractWindowBase() = default;

// Copies the measurement's display settings, overrides those that this window needs otherwise,
// then builds the two reference waves and an empty chart. Changes to m_settings after this stay in
// the window. Without a measurement nothing is set up.
void CExtractWindowBase::SetupReference(CopyOptions options)
{
    CRmData* d = GetData();
    if (!d)
        return;
    m_settings = d->m_info;
    m_settings.xScale = 0;
    m_settings.yScale = 1;
    m_settings.frameLine = 0;
    m_settings.thresholdLine = 0;
    m_settings.pointerLine = 0;
    m_settings.zero = options.startAtZero ? 1 : 0;
    m_settings.spatialRadius = 0;
    m_settings.waveFilterTime = 1;
    if (options.real)
        m_settings.real = 1;
    if (options.noMerge)
        m_settings.mergeOn = 0;
    if (options.noInterpolation)
        m_settings.interpolation = 0;
    m_waveGain = d->m_info.waveGain;
    m_settings.waveGain = m_waveGain;
    {
        // Unblocked, the bar would call OnGainScroll, which recomputes the waves and redraws
        // before the new reference is built.
        const QSignalBlocker block(m_gainBar);
        m_gainBar->setValue(GetPosForWaveGain(m_waveGain));
    }
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));

    const RmGeometry& g = d->m_geometry;
    // Default points, used for as many waves as the search below does not find: one near the left
    // edge and one 10 pixels from the right edge of the ROI.
    m_points = {QPoint(10, 10), QPoint(g.roiWidth - 10, 10)};
    std::size_t found = 0;
    for (const auto& w : d->m_waves) {
        if (found == 2)
            break;
        const QPoint p = w->GetPoint();
        // Analog waves have no place on the image, and a point outside the ROI could not be shown,
        // so both kinds are passed over. The first two that remain replace the defaults in order;
        // with one match the second default stands.
        if (!w->IsAnalog() && p.x() >= 0 && p.x() < g.roiWidth && p.y() >= 0 &&
            p.y() < g.roiHeight)
            m_points[found++] = p;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        m_waves[i] = std::make_unique<CRmWave>(d->m_frames, d->m_background, m_points[i],
                                               g.frameCount, WAVE_COLORS[3 + i], false, g);
        m_waves[i]->BindInfo(m_settings);
        // The boxes start at row 350 and row 500. RenderChart and PaintOver of the SD window count
        // on these rows and on the left edge at 40, so the numbers must move together.
        m_waves[i]->SetPosition(QPoint(40, i == 0 ? 350 : 500), false);
        m_waves[i]->Compute(m_settings);
    }
    m_dragWave = -1;
    // The chart is 450 wide, which keeps it left of the controls that begin at x = 470. A chart
    // that is not null also marks the reference as set up.
    m_chart = imagefile::NewImage(450, 650, QImage::Format_RGB32);
}

// The waves were built on the measurement's frames and background, so they go before the window
// takes another measurement. The null chart makes ClearedChart and paintEvent stop early
// afterwards.
void CExtractWindowBase::ReleaseReference()
{
    m_waves[0].reset();
    m_waves[1].reset();
    m_chart = QImage();
}

// Changes the zoom of the measurement itself, so RestoreZoomAndRelease has to follow at closing.
// The fit comes first so that the settings are copied from the fitted state. A measurement must be
// set: GetData() is used here unchecked.
void CExtractWindowBase::FitAndSetupReference(CopyOptions options)
{
    GetData()->FitZoomToWindow(440, 300);
    SetupReference(options);
}

void CExtractWindowBase::RestoreZoomAndRelease()
{
    if (CRmData* d = GetData())
        d->RestoreZoom();
    ReleaseReference();
}

// Needed when the waves, the picture or the level lines change. What PaintOver draws is not part
// of the chart, so a change there needs just update().
void CExtractWindowBase::RedrawChart()
{
    RenderChart();
    update();
}

// Gives null when there is no measurement or no chart, which the RenderChart methods take as
// nothing to draw; otherwise the chart is white and ready.
CRmData* CExtractWindowBase::ClearedChart()
{
    CRmData* d = GetData();
    if (!d || m_chart.isNull())
        return nullptr;
    m_chart.fill(Qt::white);
    return d;
}

// The message carries at most two numbers; the handlers get the window itself and read the
// remaining choices from its members.
void CExtractWindowBase::SendCreate(std::uint32_t message, std::intptr_t w, std::intptr_t l)
{
    Doc().Hub().Send(Doc().HubId(), {message, w, l, nullptr});
}

// The gain goes into the window's copy of the settings, so the measurement keeps its own. The
// waves must be recomputed before the chart is drawn again.
void CExtractWindowBase::OnGainScroll(int position)
{
    position = std::clamp(position, 0, 46);
    m_waveGain = GetWaveGainForPos(position);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    m_settings.waveGain = m_waveGain;
    for (auto& w : m_waves)
        if (w)
            w->Compute(m_settings);
    RedrawChart();
}

// A negative zoom means a reduced image: -2 shows one screen pixel for two image pixels, as
// mouseMoveEvent converts it.
std::int32_t CExtractWindowBase::ImageZoom() const
{
    const CRmData* d = GetData();
    return d ? d->GetZoom() : 1;
}

// Takes the size of the measurement's image but places it at (10, 10), where the chart shows it.
// Mouse tests rely on this rectangle matching the drawn picture.
QRect CExtractWindowBase::ImageRect() const
{
    const CRmData* d = GetData();
    if (!d)
        return {};
    const QRect r = d->GetImageRect();
    return QRect(10, 10, r.width(), r.height());
}

void CExtractWindowBase::DrawWaves(QPainter& p)
{
    // Each reference wave stays in its box at any gain, clear of the other
    // box and of the picture's foot.
    for (std::size_t i = 0; i < 2; ++i)
        if (m_waves[i])
            DrawWaveInBox(p, *m_waves[i],
                          WaveBoxPanel(m_waves[i]->GetPosition(), CRmWave::DrawnBoxWidth(m_settings)), 10,
                          10, m_settings, true, m_settings.fmax != 0, 2);
}

QLabel* CExtractWindowBase::Label(const char* text, QRect r, const char* id)
{
    auto* l = new QLabel(text, this);
    if (id)
        l->setObjectName(id);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The coordinates are padded to three places, so (7, 12) reads "(  7, 12)" and the text keeps its
// width while a point is dragged.
QString CExtractWindowBase::LegendText(int i) const
{
    const QPoint p = m_points[std::size_t(i)];
    return QString::fromStdString(text::FormatC("(%3d,%3d)", p.x(), p.y()));
}

// Draws from the bottom up: the window, the finished chart, the legend, and the subclass's overlay
// last, so that the overlay combines with what is already there.
void CExtractWindowBase::paintEvent(QPaintEvent* event)
{
    CModelessWindow::paintEvent(event);
    if (m_chart.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_chart);
    for (std::size_t i = 0; i < 2; ++i) {
        if (!m_waves[i])
            continue;
        // The second entry stands 16 pixels below the first: a legend top of 72 gives rows 72 and
        // 88.
        const int y = m_legendTop + 16 * int(i);
        p.fillRect(QRect(QPoint(470, y), QPoint(478, y + 8)), Rgb(m_waves[i]->GetColor()));
        p.setPen(Qt::black);
        p.drawText(QPoint(480, y + 12), LegendText(int(i)));
    }
    PaintOver(p);
}

void CExtractWindowBase::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Markers win over what lies under them, such as the frame band or the region. Where both
    // markers overlap, the first wave is taken.
    for (std::size_t i = 0; i < 2; ++i)
        if (m_waves[i] && m_waves[i]->GetMarkerRect().contains(p)) {
            m_dragWave = std::int32_t(i);
            return;
        }
    Press(p);
}

void CExtractWindowBase::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_dragWave < 0) {
        Move(p);
        return;
    }
    const QRect image = ImageRect();
    // Outside the image the move is ignored, so the wave stays at its last point inside and the
    // drag goes on when the mouse returns.
    if (!image.contains(p))
        return;
    const std::int32_t z = ImageZoom();
    // Window position to image pixel. At zoom 2 the position (110, 50) is pixel (50, 20); at zoom
    // -2 it is (200, 80). The lower limit of 1 keeps a zoom of 0 from dividing by zero.
    const QPoint q = z < 0 ? QPoint((p.x() - 10) * -z, (p.y() - 10) * -z)
                           : QPoint((p.x() - 10) / std::max(1, z), (p.y() - 10) / std::max(1, z));
    auto& w = m_waves[std::size_t(m_dragWave)];
    w->SetPoint(q);
    // The point is read back from the wave, so that the legend and the statistics use the place
    // the wave really holds.
    m_points[std::size_t(m_dragWave)] = w->GetPoint();
    w->Compute(m_settings);
    RedrawChart();
}

void CExtractWindowBase::mouseReleaseEvent(QMouseEvent*)
{
    if (m_dragWave >= 0) {
        m_dragWave = -1;
        // Comes before the redraw because the SD window recomputes here the statistics that its
        // chart shows. They are left alone during the drag and done once at its end.
        AfterPointDrag();
        RedrawChart();
        return;
    }
    Release();
}

// ---- threshold by SD -------------------------------------------------------------------

CDlgThresBySD::CDlgThresBySD(CTarqoDoc& doc, QWidget* parent)
    : CExtractWindowBase(doc, parent, WM_THRES_BY_SD_CLOSED, 72)
{
    setWindowTitle("Threshold by SD( standard deviation )");
    m_gainText->setObjectName("1291");
    Label("(1). Drag a mouse to chose points on image.", QRect(470, 8, 220, 36))->setWordWrap(true);
    Label("Refernce Point", QRect(470, 50, 200, 18));
    Label("(2). Drag a maouse to setting base range on wave chart.", QRect(470, 110, 220, 36))
        ->setWordWrap(true);
    Label("Start Frm", QRect(470, 150, 66, 16));
    Label(" End Frm", QRect(540, 150, 66, 16));
    m_start = Edit(this, "1103", QRect(470, 168, 60, 22));
    m_end = Edit(this, "1104", QRect(540, 168, 60, 22));
    auto* setFrames = Button(this, "Set", "1055", QRect(610, 168, 50, 22));
    Label("(3). Select mode", QRect(470, 204, 200, 18));
    m_all = new QRadioButton("All point", this);
    m_all->setObjectName("1212");
    m_all->setGeometry(470, 224, 100, 22);
    m_each = new QRadioButton("Each point", this);
    m_each->setObjectName("1568");
    m_each->setGeometry(570, 224, 100, 22);
    m_union = Edit(this, "1565", QRect(470, 252, 80, 22));
    m_unionLabel = Label("%", QRect(554, 254, 16, 18), "1571");
    m_unionSet = Button(this, "Set", "1028", QRect(574, 252, 50, 22));
    m_kLabel = Label("SD ", QRect(470, 284, 30, 18), "1570");
    m_kBox = new QComboBox(this);
    m_kBox->setObjectName("1566");
    m_kBox->setGeometry(504, 280, 80, 22);
    // Entry 0 is " x 1", so the list index is the multiple less one; OnInitDialog and OnK convert
    // accordingly.
    for (int k = 1; k <= 9; ++k) m_kBox->addItem(QString(" x %1").arg(k));
    auto* create = Button(this, "Create new data", "1567", QRect(470, 314, 180, 26));
    Label("Wave Gain", QRect(560, 352, 90, 18));
    m_gainText->setGeometry(600, 372, 50, 22);
    auto* cancel = Button(this, "Cancel", "1054", QRect(470, 620, 100, 26));
    connect(setFrames, &QPushButton::clicked, this, [this] { OnSetFrames(); });
    // clicked comes from the user and not from setChecked, so OnInitDialog can check a button
    // without calling OnMode. The same holds for the list's activated and setCurrentIndex.
    connect(m_all, &QRadioButton::clicked, this, [this] { OnMode(0); });
    connect(m_each, &QRadioButton::clicked, this, [this] { OnMode(1); });
    connect(m_unionSet, &QPushButton::clicked, this, [this] { OnSetUnion(); });
    connect(m_kBox, &QComboBox::activated, this, [this](int i) { OnK(i); });
    connect(create, &QPushButton::clicked, this, [this] { OnCreate(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

// Restores the choices saved by the last OnCreate, or frames 10 to 20, each-point mode, 2 SD and
// 0.1 % when none were saved.
void CDlgThresBySD::OnInitDialog()
{
    platform::Profile& pr = CTarqoApp::Instance().GetProfile();
    m_startFrame = pr.GetInt("ExtractSD", "StartRange", 10);
    m_endFrame = pr.GetInt("ExtractSD", "EndRange", 20);
    // Other stored values than 0 count as 1, since the rest of the window compares the mode with 0
    // and 1.
    m_mode = pr.GetInt("ExtractSD", "EachMode", 1) ? 1 : 0;
    m_k = std::clamp(pr.GetInt("ExtractSD", "SD_Multiple", 2), 1, 9);
    // Stored text that is no number leaves the value the member already has.
    if (const auto v = SingleNumber(pr.GetString("ExtractSD", "UnionVal", "0.1")))
        m_unionValue = *v;
    (m_mode ? m_each : m_all)->setChecked(true);
    m_union->setText(QString::fromStdString(text::FormatC("%.3f", m_unionValue)));
    m_kBox->setCurrentIndex(m_k - 1);
    EnableModeControls();
    // Comes last because it draws the chart, which needs the mode, the multiple and the percentage
    // set above.
    TakeData(*GetData());
}

// Takes over a newly set measurement while the window is open. Mode, multiple and percentage stay,
// and so do the base frames where they fit the new range.
void CDlgThresBySD::SetupForData()
{
    CRmData* d = GetData();
    if (!IsOpen() || !d)
        return;
    ReleaseReference();
    TakeData(*d);
    update();
}

void CDlgThresBySD::TakeData(CRmData& d)
{
    setWindowTitle(QString::fromStdString("Remove by SD(" + d.GetName() + ")"));
    m_firstFrame = d.m_info.startFrame;
    // The displayed range may end beyond the recorded frames: an end of 999 in a measurement of
    // 500 frames becomes 499.
    m_lastFrame = std::min<std::int32_t>(d.m_info.endFrame, d.GetFrameCount() - 1);
    // Frames that do not fit fall back to 10 and 20 after the first one, and the limits below
    // catch short ranges. With frames 100 to 105 a start of 10 becomes 110 and then 105, and an
    // end of 20 becomes 120 and then 105.
    if (m_startFrame < m_firstFrame || m_startFrame > m_lastFrame)
        m_startFrame = m_firstFrame + 10;
    if (m_endFrame < m_firstFrame || m_endFrame > m_lastFrame)
        m_endFrame = m_firstFrame + 20;
    m_startFrame = std::min(m_startFrame, m_lastFrame);
    m_endFrame = std::min(m_endFrame, m_lastFrame);
    ShowFrames();
    // The order matters: the statistics read the new waves, and the chart draws the statistics.
    FitAndSetupReference({});
    ComputeBaseStatistics();
    RenderChart();
}

void CDlgThresBySD::OnClose()
{
    RestoreZoomAndRelease();
}

void CDlgThresBySD::ShowFrames()
{
    m_start->setText(QString::number(m_startFrame));
    m_end->setText(QString::number(m_endFrame));
}

// Mode 0 applies one percentage to the whole image, mode 1 a multiple of the SD; the controls of
// the other mode are off.
void CDlgThresBySD::EnableModeControls()
{
    m_union->setEnabled(m_mode == 0);
    m_unionLabel->setEnabled(m_mode == 0);
    m_unionSet->setEnabled(m_mode == 0);
    m_kLabel->setEnabled(m_mode == 1);
    m_kBox->setEnabled(m_mode == 1);
}

// Gives the mean and SD of each reference wave over the base frames, as percentages of a base
// value. With values 8, 10 and 12 and a base of 200, the mean is 10 or 5 %, and the SD is the root
// of 8 / 3, about 1.633 or 0.816 %.
void CDlgThresBySD::ComputeBaseStatistics()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const RmGeometry& g = d->m_geometry;
    for (std::size_t i = 0; i < 2; ++i) {
        m_meanPercent[i] = m_sdPercent[i] = 0;
        if (!m_waves[i])
            continue;
        // The base is Fmax when one is set, otherwise the background at the reference point.
        double base = m_settings.fmax;
        if (base == 0 && d->m_background) {
            // Points count from the ROI's corner while the background covers the full frame, so
            // the ROI origin is added. For an ROI at (10, 20) in a frame 128 wide, point (3, 4) is
            // index 24 * 128 + 13 = 3085.
            const QPoint p = m_points[i];
            base = d->m_background[std::size_t(g.roiY + p.y()) * std::size_t(g.width) +
                                   std::size_t(g.roiX + p.x())];
        }
        const auto& v = m_waves[i]->GetValues();
        const std::int32_t s = std::max(0, m_startFrame);
        // The wave can have fewer values than the chosen end frame. If no frame remains, the zeros
        // set above stand.
        const std::int32_t e = std::min<std::int32_t>(m_endFrame, std::int32_t(v.size()) - 1);
        const std::int32_t n = e - s + 1;
        if (n <= 0)
            continue;
        double sum = 0;
        for (std::int32_t f = s; f <= e; ++f) sum += v[std::size_t(f)];
        const double mean = sum / n;
        double dev = 0;
        for (std::int32_t f = s; f <= e; ++f) dev += (v[std::size_t(f)] - mean) * (v[std::size_t(f)] - mean);
        m_meanPercent[i] = mean * 100.0 / base;
        // Divides by n and not by n - 1, so a range of one frame gives an SD of 0 instead of a
        // division by zero.
        m_sdPercent[i] = std::sqrt(dev / n) * 100.0 / base;
    }
}

void CDlgThresBySD::RenderChart()
{
    CRmData* d = ClearedChart();
    if (!d)
        return;
    QPainter p(&m_chart);
    d->DrawImageAt(p, QPoint(10, 10), 0);
    DrawWaves(p);
    // Rows grow downwards: with the inverse setting a positive value is drawn above the zero line,
    // without it below.
    const double sign = m_settings.inverse ? 1.0 : -1.0;
    const int box = m_settings.waveSize > 0 ? m_settings.waveSize : 400;
    const int o = m_settings.unsignedDisplay ? 100 : 50;
    // Row of a percentage in wave box i, with 25 rows to one step of the vertical scale. For v = 2
    // and a scale of 1, t is 50.5 and tr is 50; in the first box with o = 50 that is row 350 when
    // inverse and 450 when not. The second box adds 150.
    auto row = [&](std::size_t i, double v) {
        const double perDiv = m_waves[i] ? m_waves[i]->GetVerticalScale(m_settings) : 0;
        const double t = perDiv != 0 ? v * 25 / perDiv + 0.5 : 0;
        // Converting a huge or non-finite double to int is undefined, so such a value falls on the
        // zero line.
        const double tr = std::isfinite(t) && std::fabs(t) < 1e6 ? std::trunc(t) : 0;
        return int(350 + o + 150 * int(i) - sign * tr);
    };
    auto line = [&](std::size_t i, double v) {
        const int y = row(i, v);
        p.drawLine(40, y, box + 40, y);
    };
    // The dotted pair, mean plus and minus one SD, is drawn in both modes and shows the spread of
    // the base range.
    p.setPen(QPen(QColor(255, 0, 255), 1, Qt::DotLine));
    for (std::size_t i = 0; i < 2; ++i) {
        line(i, m_meanPercent[i] + m_sdPercent[i]);
        line(i, m_meanPercent[i] - m_sdPercent[i]);
    }
    // The solid pair is the threshold itself: around the mean by the chosen multiple of the SD in
    // mode 1, around zero by the typed percentage in mode 0.
    p.setPen(QPen(QColor(255, 0, 255), 1));
    for (std::size_t i = 0; i < 2; ++i) {
        if (m_mode == 1) {
            line(i, m_meanPercent[i] + m_k * m_sdPercent[i]);
            line(i, m_meanPercent[i] - m_k * m_sdPercent[i]);
        } else {
            line(i, m_unionValue);
            line(i, -m_unionValue);
        }
    }
    // The values last, on white boxes of their own: the waves at a high gain
    // and the level lines run under them.
    p.setPen(QColor(255, 0, 0));
    for (std::size_t i = 0; i < 2; ++i)
        DrawTextClear(p, box + 40, i == 0 ? 450 : 600,
                      QString::fromStdString(
                          text::FormatC("Ave=%.3f%%, SD=%.3f%%", sign * m_meanPercent[i], m_sdPercent[i])),
                      -100000, 100000, Qt::AlignRight);
}

// Shows the base frames as a grey band across both wave boxes. It is painted over the chart and
// not into it, so dragging the range does not render the chart again.
void CDlgThresBySD::PaintOver(QPainter& p)
{
    const int box = m_settings.waveSize > 0 ? m_settings.waveSize : 400;
    const int span = m_lastFrame - m_firstFrame;
    int left = 40, right = 41;
    // A range of one frame has a span of 0 and skips the division. Otherwise, with frames 0 to 200
    // and a box of 400, the base range 10 to 20 covers x = 60 to 80.
    if (span > 0) {
        left = (m_startFrame - m_firstFrame) * box / span + 40;
        right = (m_endFrame - m_firstFrame) * box / span + 40;
    }
    if (right <= left)
        right = left + 1;  // a one-frame range shows a 1-pixel band
    // Combines band and chart bit by bit with AND: white turns grey and black stays black, so the
    // waves remain visible under the band.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
    p.setBrush(QColor(192, 192, 192));
    // A QRect made from two points includes both, hence the right edge less one and the bottom row
    // 599.
    p.drawRect(QRect(QPoint(left, 350), QPoint(right - 1, 599)));
}

bool CDlgThresBySD::Press(QPoint p)
{
    const int box = m_settings.waveSize > 0 ? m_settings.waveSize : 400;
    // Five pixels beyond the box on either side still count, which makes the first and the last
    // frame easier to hit.
    if (p.x() < 35 || p.x() > box + 45 || p.y() < 350 || p.y() > 600 || box <= 0)
        return false;
    m_rangeDrag = true;
    m_bandLeft = p.x();
    // The reverse of the band's position in PaintOver: with frames 0 to 200 and a box of 400, x =
    // 60 gives frame 200 * 20 / 400 = 10.
    const int frame = m_firstFrame + (m_lastFrame - m_firstFrame) * (p.x() - 40) / box;
    m_startFrame = std::max(frame, m_firstFrame);
    m_endFrame = std::min(frame, m_lastFrame);
    ShowFrames();
    update();
    return true;
}

// Extends the range to the right of the pressed place. Until the mouse is more than 5 pixels to
// the right nothing changes, so a slightly shaky click does not widen the range.
void CDlgThresBySD::Move(QPoint p)
{
    const int box = m_settings.waveSize > 0 ? m_settings.waveSize : 400;
    if (!m_rangeDrag || p.x() < 35 || p.x() > box + 45 || p.y() < 350 || p.y() > 600 ||
        p.x() - m_bandLeft <= 5)
        return;
    m_endFrame = m_firstFrame + (m_lastFrame - m_firstFrame) * (p.x() - 40) / box;
    if (m_endFrame < m_startFrame)
        m_endFrame = m_startFrame;
    m_startFrame = std::max(m_startFrame, m_firstFrame);
    m_endFrame = std::min(m_endFrame, m_lastFrame);
    ShowFrames();
    update();
}

// The statistics and the level lines wait for the end of the drag; while it lasts the band and the
// frame numbers alone follow the mouse.
void CDlgThresBySD::Release()
{
    if (!m_rangeDrag)
        return;
    m_rangeDrag = false;
    ComputeBaseStatistics();
    RedrawChart();
}

void CDlgThresBySD::AfterPointDrag()
{
    ComputeBaseStatistics();
}

void CDlgThresBySD::OnSetFrames()
{
    // Typed frames are held inside the displayed range, as the drag holds them.
    if (const auto s = Unsigned(m_start))
        m_startFrame = std::int32_t(std::clamp<std::int64_t>(*s, m_firstFrame, m_lastFrame));
    if (const auto e = Unsigned(m_end))
        m_endFrame = std::int32_t(std::clamp<std::int64_t>(*e, m_firstFrame, m_lastFrame));
    // Writes the frames in use back into the edits, which replaces an entry that was out of range
    // or no number.
    ShowFrames();
    update();
}

// Text that is no number leaves both the value and the chart as they are.
void CDlgThresBySD::OnSetUnion()
{
    if (const auto v = SingleNumber(m_union->text().toStdString())) {
        m_unionValue = *v;
        RedrawChart();
    }
}

void CDlgThresBySD::OnMode(std::int32_t mode)
{
    m_mode = mode;
    EnableModeControls();
    RedrawChart();
}

void CDlgThresBySD::OnK(int selection)
{
    m_k = std::clamp(selection + 1, 1, 9);
    RedrawChart();
}

// Asks for the derivation, then saves the choices for the next opening. This is the place where
// they are saved, so cancelling keeps the earlier ones.
void CDlgThresBySD::OnCreate()
{
    SendCreate(WM_THRES_BY_SD_CREATE);
    platform::Profile& pr = CTarqoApp::Instance().GetProfile();
    pr.WriteInt("ExtractSD", "StartRange", m_startFrame);
    pr.WriteInt("ExtractSD", "EndRange", m_endFrame);
    pr.WriteInt("ExtractSD", "EachMode", m_mode);
    pr.WriteInt("ExtractSD", "SD_Multiple", m_k);
    pr.WriteString("ExtractSD", "UnionVal", text::FormatC("%g", m_unionValue));
}

// ---- extract by intensity ------------------------------------------------------------

CDlgExtractByIntensity::CDlgExtractByIntensity(CTarqoDoc& doc, QWidget* parent)
    : CExtractWindowBase(doc, parent, WM_EXTRACT_BY_INTENSITY_CLOSED, 60)
{
    setWindowTitle("Extract by Intensity");
    m_gainText->setObjectName("1291");
    Label("(1). Drag a mouse to chose points on image.", QRect(470, 8, 220, 36))->setWordWrap(true);
    Label("(2). Enter threshold\n        of Intensity.\n         ( 1-16000)", QRect(470, 100, 220, 56));
    m_thresholdEdit = Edit(this, "1290", QRect(470, 160, 80, 22));
    auto* set = Button(this, "Set", "1028", QRect(560, 160, 50, 22));
    auto* preview = Button(this, "Image Preview", "1237", QRect(470, 190, 120, 22));
    preview->setVisible(false);
    const char* ids[] = {"1217", "1219", "1220", "1221"};
    const char* places[] = {"1", "10", "100", "1000"};
    const std::int32_t values[] = {1, 10, 100, 1000};
    for (std::size_t i = 0; i < 4; ++i) {
        // The bars stand from right to left like the places of a number: ones at x = 590,
        // thousands at x = 500.
        const int x = 590 - 30 * int(i);
        Label(places[i], QRect(x - 6, 196, 28, 16))->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        auto* bar = new QScrollBar(Qt::Vertical, this);
        bar->setObjectName(ids[i]);
        bar->setGeometry(x, 214, 16, 100);
        // The thousands bar goes up to 16, so the four bars together reach 16999.
        bar->setRange(0, i == 3 ? 16 : 9);
        m_digits[i] = bar;
        const std::int32_t place = values[i];
        // actionTriggered reports what the user did before the bar takes its new value, so OnDigit
        // can work out the digit and set the bar itself.
        connect(bar, &QScrollBar::actionTriggered, this, [this, place, bar](int action) {
            switch (action) {
                // A vertical bar has its minimum at the top, so the arrow up is a "Sub" action and
                // has to raise the digit.
                case QAbstractSlider::SliderSingleStepSub:
                case QAbstractSlider::SliderPageStepSub:
                    OnDigit(place, +1);
                    break;
                case QAbstractSlider::SliderSingleStepAdd:
                case QAbstractSlider::SliderPageStepAdd:
                    OnDigit(place, -1);
                    break;
                case QAbstractSlider::SliderMove:
                    // While this signal is sent the slider position is already new but value() is
                    // still the old one, hence sliderPosition().
                    OnDigit(place, 0, bar->sliderPosition());
                    break;
                default:
                    break;
            }
        });
    }
    Label("(3)", QRect(470, 326, 30, 18))->setVisible(false);
    auto* create = Button(this, "Create new data", "1567", QRect(470, 326, 180, 26));
    Label("Wave Gain", QRect(560, 352, 90, 18));
    m_gainText->setGeometry(600, 372, 50, 22);
    auto* cancel = Button(this, "Cancel", "1054", QRect(470, 620, 100, 26));
    connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(preview, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(create, &QPushButton::clicked, this, [this] { OnCreate(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

CDlgExtractByIntensity::~CDlgExtractByIntensity() = default;

void CDlgExtractByIntensity::OnInitDialog()
{
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString("Extract by Intensiity(" +
                                          view::DataFileTitle(d->GetPath()) + ")"));
    m_thresholdEdit->setText(QString::number(m_threshold));
    const std::int64_t t = m_threshold;
    // Splits the threshold into one value per bar, with everything from the thousands up in the
    // last: 12345 gives 5, 4, 3 and 12.
    const std::int64_t digits[] = {t % 10, (t % 100) / 10, (t % 1000) / 100, t / 1000};
    for (std::size_t i = 0; i < 4; ++i) {
        const QSignalBlocker block(m_digits[i]);
        const int top = i == 3 ? 16 : 9;
        // The bars run upside down, so a digit of 3 sits at 9 - 3 = 6. A threshold beyond the
        // bars, such as 20000, would give 16 - 20 = -4 and is held at the top.
        m_digits[i]->setValue(int(std::clamp<std::int64_t>(top - digits[i], 0, top)));
    }
    // The copy shows the absolute intensity in grey, from frame 0 on.
    CopyOptions copy;
    copy.startAtZero = true;
    copy.real = true;
    copy.noMerge = true;
    copy.noInterpolation = true;
    // Has to come before the preview image is made, which takes its zoom from the settings copied
    // here.
    FitAndSetupReference(copy);
    const RmGeometry& g = d->m_geometry;
    // The preview: the unthresholded frame until "Set" or a digit bar.
    m_previewImage = std::make_unique<CRmImg>(d->m_frames, d->m_background, d->m_palette,
                                              m_settings.zoom, &d->m_geometry);
    m_previewImage->SetPosition(QPoint(10, 10), false);
    m_previewImage->SetDrawOrigin(QPoint(10, 10));
    m_previewImage->SetFrameFromList(m_settings, 1);
    // Room for a full frame and not just the ROI, as ComputePreview fills it by full-frame index
    // and checks this size. The lower limits keep a negative dimension from turning into a huge
    // unsigned one.
    m_preview.assign(std::size_t(std::max(0, int(g.width))) * std::size_t(std::max(0, int(g.height))), 0);
    RenderChart();
}

void CDlgExtractByIntensity::OnClose()
{
    RestoreZoomAndRelease();
    // The preview image was built on the measurement's frames, so it goes together with the waves.
    m_previewImage.reset();
    m_preview.clear();
}

// The frame under the first cursor, held inside the recording, and 0 when there is no measurement.
// The legend and the preview both use it, so the numbers belong to the picture shown.
std::int32_t CDlgExtractByIntensity::PreviewFrame() const
{
    const CRmData* d = GetData();
    const std::int32_t frames = d ? d->m_geometry.frameCount : 0;
    return std::clamp<std::int32_t>(m_settings.frameCursors[0], 0, std::max(0, frames - 1));
}

QString CDlgExtractByIntensity::LegendText(int i) const
{
    const auto& w = m_waves[std::size_t(i)];
    const std::size_t f = std::size_t(PreviewFrame());
    const double v = w && f < w->GetValues().size() ? w->GetValues()[f] : 0.0;
    // Casting a non-finite or too large double to int is undefined, so the value is limited first:
    // 12.9 shows as 12 and a NaN as 0.
    const double t = std::isfinite(v) ? std::clamp(std::trunc(v), -2147483648.0, 2147483647.0) : 0.0;
    const QPoint p = m_points[std::size_t(i)];
    return QString::fromStdString(text::FormatC("(%3d,%3d) = %6d    ", p.x(), p.y(), int(t)));
}

// Applies the threshold to one frame for display; the measurement's own data are not written.
void CDlgExtractByIntensity::ComputePreview()
{
    const CRmData* d = GetData();
    if (!d || !d->m_frames || !m_previewImage)
        return;
    const RmGeometry& g = d->m_geometry;
    const std::size_t plane = std::size_t(g.width) * std::size_t(g.height);
    // After closing the buffer is empty, and a measurement of another size would be indexed
    // wrongly, so both stop here.
    if (m_preview.size() != plane)
        return;
    const std::int16_t* f = d->m_frames + std::size_t(PreviewFrame()) * plane;
    // Just the pixels of the ROI are computed; the others keep the 0 from OnInitDialog.
    for (std::int32_t r = 0; r < g.roiHeight; ++r)
        for (std::int32_t c = 0; c < g.roiWidth; ++c) {
            const std::size_t at = std::size_t(g.roiY + r) * std::size_t(g.width) + std::size_t(g.roiX + c);
            const std::int32_t b = d->m_background[at], s = f[at];
            // The frames hold the difference from the background, so the intensity is the sum of
            // both. With background 1000, signal 50 and threshold 1100 the sum 1050 is too low,
            // and -1000 is stored, which brings the intensity to 0. With threshold 1050 the signal
            // stays.
            m_preview[at] = std::int64_t(b) + s < m_threshold ? std::int16_t(-b) : std::int16_t(s);
        }
    m_previewImage->RenderFrame(m_preview.data());
}

void CDlgExtractByIntensity::OnSet()
{
    if (const auto t = Unsigned(m_thresholdEdit)) {
        m_threshold = *t;
        ComputePreview();
        RedrawChart();
    }
}

// Changes one decimal place of the threshold: an action above 0 raises the digit, one below 0
// lowers it, and 0 takes it from the bar's position.
void CDlgExtractByIntensity::OnDigit(std::int32_t place, std::int32_t action,
                                     std::int32_t position)
{
    const std::int64_t t = m_threshold;
    const std::size_t i = place == 1 ? 0 : place == 10 ? 1 : place == 100 ? 2 : 3;
    const std::int64_t top = i == 3 ? 16 : 9;
    const std::int64_t d = i == 0 ? t % 10 : i == 1 ? (t % 100) / 10 : i == 2 ? (t % 1000) / 100
                                                                            : t / 1000;
    std::int64_t nd = d;
    // There is no carry: a 9 stays 9 on a step up and a 0 stays 0 on a step down. A typed 25000
    // has 25 in the thousands, above the bar's 16, so a step up leaves it and a step down gives
    // 24.
    if (action > 0 && d < top)
        nd = d + 1;
    else if (action < 0 && d > 0)
        nd = d - 1;
    else if (action == 0)
        nd = top - position;
    {
        const QSignalBlocker block(m_digits[i]);
        m_digits[i]->setValue(int(std::clamp<std::int64_t>(top - nd, 0, top)));
    }
    // Just the difference of the digit is added, so the other places stay: 12345 with the hundreds
    // raised from 3 to 4 becomes 12445.
    m_threshold = std::max<std::int64_t>(0, t + (nd - d) * place);
    m_thresholdEdit->setText(QString::number(m_threshold));
    ComputePreview();
    RedrawChart();
}

void CDlgExtractByIntensity::RenderChart()
{
    if (!ClearedChart())
        return;
    QPainter p(&m_chart);
    // Draws the window's own preview image instead of the measurement's picture, so the threshold
    // shows.
    if (m_previewImage)
        m_previewImage->Draw(p, m_settings, 0);
    DrawWaves(p);
}

void CDlgExtractByIntensity::OnCreate()
{
    SendCreate(WM_EXTRACT_BY_INTENSITY_CREATE, std::intptr_t(m_threshold));
}

// ---- remove and extract by region ------------------------------------------------------

CDlgRemoveROI::CDlgRemoveROI(CTarqoDoc& doc, QWidget* parent)
    : CExtractWindowBase(doc, parent, WM_REMOVE_ROI_CLOSED, 80)
{
    setWindowTitle("Remove by ROI");
    m_gainText->setObjectName("1252");
    Label("(1) Image", QRect(470, 22, 80, 18));
    Label("Zoom", QRect(560, 22, 40, 18));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName("1120");
    m_zoomBox->setGeometry(600, 20, 60, 22);
    for (int z = 1; z <= 4; ++z) m_zoomBox->addItem(QString(" x %1").arg(z));
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { OnZoom(i); });
    Label("(2). Refernce Wave by drag.", QRect(470, 58, 220, 18));
    Label("(3) Create ROI area", QRect(470, 114, 200, 18));
    const char* shapeText[] = {"Pointing by mouse click for polygon.", "Rectangle", "Circle"};
    const char* shapeIds[] = {"1668", "1346", "1580"};
    // The index of a button is the kind stored in the shape: 0 polygon, 1 rectangle, 2 circle.
    for (std::size_t i = 0; i < 3; ++i) {
        m_shapes[i] = new QRadioButton(shapeText[i], this);
        m_shapes[i]->setObjectName(shapeIds[i]);
        m_shapes[i]->setGeometry(470, 134 + 22 * int(i), 220, 22);
        connect(m_shapes[i], &QRadioButton::clicked, this,
                [this, i] { OnShape(std::int32_t(i)); });
    }
    m_save = Button(this, "Save\npolygon data", "1424", QRect(470, 204, 100, 36));
    m_load = Button(this, "Load\npolygon data", "1055", QRect(575, 204, 100, 36));
    m_clear = Button(this, "Clear", "1392", QRect(470, 244, 60, 22));
    m_rectLabels[0] = Label("Left-Top", QRect(470, 274, 95, 16), "1587");
    m_rectLabels[1] = Label("Right-Bottom", QRect(570, 274, 95, 16), "1588");
    const char* rectIds[] = {"1584", "1585", "1005", "1006"};
    for (std::size_t i = 0; i < 4; ++i)
        m_rect[i] = Edit(this, rectIds[i], QRect(470 + 50 * int(i), 292, 45, 22));
    m_setRect = Button(this, "Set", "1581", QRect(470, 318, 50, 22));
    m_rectError = new QLabel(" ", this);
    m_rectError->setObjectName("1592");
    m_rectError->setGeometry(530, 318, 160, 22);
    m_circleLabels[0] = Label("Center", QRect(470, 348, 95, 16), "1589");
    m_circleLabels[1] = Label("Radius", QRect(570, 348, 45, 16), "1590");
    const char* circleIds[] = {"1586", "1008", "1009"};
    for (std::size_t i = 0; i < 3; ++i)
        m_circle[i] = Edit(this, circleIds[i], QRect(470 + 50 * int(i), 366, 45, 22));
    m_circleLabels[2] = Label("pix", QRect(620, 369, 30, 18), "1591");
    m_setCircle = Button(this, "Set", "1582", QRect(470, 392, 50, 22));
    m_circleError = new QLabel(" ", this);
    m_circleError->setObjectName("1593");
    m_circleError->setGeometry(530, 392, 160, 22);
    Label("(4)", QRect(470, 428, 24, 18));
    m_create = Button(this, "Create New Data", "1567", QRect(496, 424, 168, 26));
    Label("The outside of the polygon pixel data zeroed.", QRect(496, 452, 168, 34))->setWordWrap(true);
    m_createDff = Button(this, "Create New Data\n( dF/Fmax )", "1568", QRect(496, 490, 168, 36));
    Label("Fmax ", QRect(496, 534, 70, 18));
    m_fmax = Edit(this, "1667", QRect(566, 532, 70, 22));
    Label("Threshold", QRect(496, 560, 70, 18));
    m_percent = Edit(this, "1290", QRect(566, 558, 50, 22));
    Label("%", QRect(620, 560, 16, 18));
    // The wave gain stands below the region's controls.
    Label("Gain", QRect(496, 592, 40, 18));
    m_gainText->setGeometry(540, 590, 50, 22);
    // The bar is moved and made shorter than the base class sets it, to stand beside the create
    // controls.
    m_gainBar->setGeometry(676, 424, 16, 186);
    auto* close = Button(this, "Close", "1419", QRect(470, 620, 100, 26));
    connect(m_save, &QPushButton::clicked, this, [this] { OnSavePolygon(); });
    connect(m_load, &QPushButton::clicked, this, [this] { OnLoadPolygon(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_setRect, &QPushButton::clicked, this, [this] { OnSetRectangle(); });
    connect(m_setCircle, &QPushButton::clicked, this, [this] { OnSetCircle(); });
    connect(m_create, &QPushButton::clicked, this, [this] { OnCreate(); });
    connect(m_createDff, &QPushButton::clicked, this, [this] { OnCreateDff(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

// Takes the last polygon vertex away but leaves the first one. The key counts as handled even when
// no vertex was removed, so it is not passed on.
bool CDlgRemoveROI::DeleteKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
        return false;
    if (m_shape.vertices.size() > 1) {
        m_shape.vertices.pop_back();
        update();
    }
    event->accept();
    return true;
}

// Looks at the event before the base class does, so that Delete pressed in a watched object acts
// on the polygon too.
bool CDlgRemoveROI::eventFilter(QObject* watched, QEvent* event)
{
    return DeleteKey(event) || CExtractWindowBase::eventFilter(watched, event);
}

bool CDlgRemoveROI::event(QEvent* event)
{
    return DeleteKey(event) || CExtractWindowBase::event(event);
}

void CDlgRemoveROI::OnInitDialog()
{
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString("Extract ROI(" + d->GetName() + ")"));
    const RmGeometry& g = d->m_geometry;
    const std::int32_t W = g.roiWidth, H = g.roiHeight;
    // The shapes kept from the last opening are brought inside this ROI.
    derive::RegionShape& s = m_shape;
    // If the kept rectangle passes the right or lower edge it is replaced as a whole, 5 pixels
    // inside the border: an ROI of 100 by 80 gives (5, 5) to (95, 75).
    if (s.x2 > W - 1 || s.y2 > H - 1) {
        s.x1 = s.y1 = 5;
        s.x2 = W - 5;
        s.y2 = H - 5;
    }
    if (!(s.cx >= 0 && s.cx < W - 1 && s.cy >= 0 && s.cy < H - 1)) {
        s.cx = W / 2;
        s.cy = H / 2;
    }
    // The radius is cut edge by edge until the circle fits. For a width of 100, a centre x of 80
    // and a radius of 30, the right edge would be 110, so the radius becomes 100 - 80 - 2 = 18.
    if (s.cx - s.radius < 0)
        s.radius = s.cx - 1;
    if (s.cy - s.radius < 0)
        s.radius = s.cy - 1;
    if (s.cx + s.radius > W - 1)
        s.radius = W - s.cx - 2;
    if (s.cy + s.radius > H - 1)
        s.radius = H - s.cy - 2;
    // The polygon is not kept between openings, unlike the rectangle and the circle.
    s.vertices.clear();
    m_polygonOpen = false;
    m_shapes[std::size_t(std::clamp(s.kind, 0, 2))]->setChecked(true);
    EnableShapeControls();
    ShowShapes();
    m_rectError->setText(" ");
    m_circleError->setText(" ");
    // The window's zoom goes from 1 to 4, so a reduced image starts at 1.
    m_zoom = d->GetZoom() < 1 ? 1 : std::min(4, d->GetZoom());
    m_zoomBox->setCurrentIndex(m_zoom - 1);
    CopyOptions copy;
    copy.noMerge = true;
    // The measurement's zoom is not fitted here, since this window scales the picture itself; that
    // is why closing has no zoom to restore.
    SetupReference(copy);
    m_percent->setText("25");
    // Fmax starts as the brightest background value of the whole ROI and is narrowed to the region
    // by UpdateFmaxFromRegion later.
    std::int32_t largest = 0;
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x)
            largest = std::max<std::int32_t>(
                largest, d->m_background[std::size_t(g.roiY + y) * std::size_t(g.width) +
                                         std::size_t(g.roiX + x)]);
    m_fmax->setText(QString::number(largest));
    m_handleDrag = 0;
    // The polygon has just been cleared, so creating has to wait for a closed one; a rectangle or
    // circle can be used at once.
    EnableCreate(s.kind != 0);
    RenderChart();
}

void CDlgRemoveROI::OnDestroyWindow()
{
    ReleaseReference();
    m_shape.vertices.clear();
    m_polygonOpen = false;
}

// Uses the zoom chosen in this window and not the measurement's, so clicks are tested against the
// picture as RenderChart scales it.
QRect CDlgRemoveROI::ImageRect() const
{
    const CRmData* d = GetData();
    if (!d)
        return {};
    return QRect(10, 10, d->m_geometry.roiWidth * m_zoom, d->m_geometry.roiHeight * m_zoom);
}

void CDlgRemoveROI::EnableShapeControls()
{
    // The polygon's buttons, the rectangle's and the circle's controls each
    // with their shape; the create buttons with a rectangle or circle, and
    // as they were when the polygon is chosen.
    const std::int32_t k = m_shape.kind;
    for (QWidget* w : std::initializer_list<QWidget*>{m_save, m_load, m_clear}) w->setEnabled(k == 0);
    for (QLineEdit* e : m_rect) e->setEnabled(k == 1);
    for (QLabel* l : m_rectLabels) l->setEnabled(k == 1);
    m_setRect->setEnabled(k == 1);
    for (QLineEdit* e : m_circle) e->setEnabled(k == 2);
    for (QLabel* l : m_circleLabels) l->setEnabled(k == 2);
    m_setCircle->setEnabled(k == 2);
    if (k != 0) {
        m_create->setEnabled(true);
        m_createDff->setEnabled(true);
    }
}

void CDlgRemoveROI::EnableCreate(bool on)
{
    m_create->setEnabled(on);
    m_createDff->setEnabled(on);
    m_save->setEnabled(on);
}

void CDlgRemoveROI::ShowShapes()
{
    const std::int32_t r[] = {m_shape.x1, m_shape.y1, m_shape.x2, m_shape.y2};
    for (std::size_t i = 0; i < 4; ++i) m_rect[i]->setText(QString::number(r[i]));
    const std::int32_t c[] = {m_shape.cx, m_shape.cy, m_shape.radius};
    for (std::size_t i = 0; i < 3; ++i) m_circle[i]->setText(QString::number(c[i]));
}

void CDlgRemoveROI::OnShape(std::int32_t shape)
{
    m_shape.kind = shape;
    EnableShapeControls();
    // Choosing the polygon leaves Fmax alone; it is renewed when a polygon is closed or loaded.
    if (shape != 0)
        UpdateFmaxFromRegion();
    update();
}

// Sets Fmax to the brightest background value inside the region, replacing what was typed. Without
// a mask the text stays.
void CDlgRemoveROI::UpdateFmaxFromRegion()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const RmGeometry& g = d->m_geometry;
    const auto mask = derive::RegionMask(m_shape, g.roiWidth, g.roiHeight);
    if (!mask)
        return;
    std::int32_t largest = 0;
    for (std::int32_t y = 0; y < g.roiHeight; ++y)
        for (std::int32_t x = 0; x < g.roiWidth; ++x)
            if ((*mask)[std::size_t(y) * std::size_t(g.roiWidth) + std::size_t(x)])
                largest = std::max<std::int32_t>(
                    largest, d->m_background[std::size_t(g.roiY + y) * std::size_t(g.width) +
                                             std::size_t(g.roiX + x)]);
    m_fmax->setText(QString::number(largest));
}

QString CDlgRemoveROI::FmaxText() const
{
    return m_fmax->text();
}

QString CDlgRemoveROI::ErrorText(bool circle) const
{
    return (circle ? m_circleError : m_rectError)->text();
}

void CDlgRemoveROI::OnSetRectangle()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const std::int64_t W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight;
    const char* errors[] = {"Error:Left-Top(X)", "Error:Left-Top(Y)", "Error:Right-Bottom(X)",
                            "Error:Right-Bottom(Y)"};
    std::int64_t v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto n = Unsigned(m_rect[i]);
        // Even entries are X and are checked against the width, odd ones are Y against the height.
        // The first bad entry is named and the shape stays as it was, since it is written after
        // the loop.
        if (!n || *n >= (i % 2 == 0 ? W : H)) {
            m_rectError->setText(errors[i]);
            return;
        }
        v[i] = *n;
    }
    m_rectError->setText(" ");
    // The corners may be typed in either order: (40, 10) and (5, 30) give the rectangle (5, 10) to
    // (40, 30).
    m_shape.x1 = std::int32_t(std::min(v[0], v[2]));
    m_shape.x2 = std::int32_t(std::max(v[0], v[2]));
    m_shape.y1 = std::int32_t(std::min(v[1], v[3]));
    m_shape.y2 = std::int32_t(std::max(v[1], v[3]));
    UpdateFmaxFromRegion();
    update();
}

void CDlgRemoveROI::OnSetCircle()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const std::int64_t W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight;
    const auto cx = Unsigned(m_circle[0]), cy = Unsigned(m_circle[1]), r = Unsigned(m_circle[2]);
    if (!cx || *cx >= W) {
        m_circleError->setText("Error:Center(X)");
        return;
    }
    if (!cy || *cy >= H) {
        m_circleError->setText("Error:Center(Y)");
        return;
    }
    // The whole circle has to lie inside the ROI. With a width of 100 and a centre x of 90, a
    // radius of 9 reaches 99 and fits, while 10 is refused. The numbers are signed 64-bit, so a
    // difference below zero shows as such.
    if (!r || *cx - *r < 0 || *cx + *r >= W || *cy - *r < 0 || *cy + *r >= H) {
        m_circleError->setText("Error:Raduis");
        return;
    }
    m_circleError->setText(" ");
    m_shape.cx = std::int32_t(*cx);
    m_shape.cy = std::int32_t(*cy);
    m_shape.radius = std::int32_t(*r);
    UpdateFmaxFromRegion();
    update();
}

void CDlgRemoveROI::OnClear()
{
    m_shape.vertices.clear();
    m_polygonOpen = false;
    EnableCreate(false);
    update();
}

// The shape is kept in image pixels, so another zoom changes how it looks and not which pixels it
// covers.
void CDlgRemoveROI::OnZoom(int selection)
{
    m_zoom = std::clamp(selection + 1, 1, 4);
    RedrawChart();
}

void CDlgRemoveROI::OnSavePolygon()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const std::string base = view::ExportBaseNameBeforeDot(
        d->GetName(), d->GetPath(), CTarqoApp::Instance().m_exportToCurrentFolder != 0);
    const auto path = filedialog::AskSaveFileName("csv", base + "-Remove-Polygon.csv",
                                                filedialog::SingleExtensionFilter("csv"));
    if (path)
        derive::WritePolygonFile(*path, m_shape.vertices);
}

void CDlgRemoveROI::OnLoadPolygon()
{
    const auto path = filedialog::AskOpenFileName("csv", filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    derive::PolygonRead read = derive::ReadPolygonFile(*path);
    // A file that could not be opened leaves the present polygon untouched.
    if (!read.opened)
        return;
    m_shape.vertices = std::move(read.vertices);
    if (!read.ok) {
        update();
        return;
    }
    UpdateFmaxFromRegion();
    m_polygonOpen = false;
    // A loaded polygon counts as closed, so creating is possible without a click on its first
    // vertex.
    EnableCreate(true);
    update();
}

void CDlgRemoveROI::ClickImage(QPoint p)
{
    // Whole image pixel under the click: at zoom 2 the position (31, 25) is pixel (10, 7).
    const QPoint q((p.x() - 10) / m_zoom, (p.y() - 10) / m_zoom);
    if (m_shape.kind == 0) {
        auto& v = m_shape.vertices;
        if (m_polygonOpen && !v.empty()) {
            const QPoint f = v.front();
            // A click near the first vertex closes the polygon. The range is 2 below to 1 above:
            // for a first vertex (20, 30) it is x 18 to 21 and y 28 to 31.
            if (q.x() >= f.x() - 2 && q.x() < f.x() + 2 && q.y() >= f.y() - 2 &&
                q.y() < f.y() + 2) {
                // The first vertex is repeated at the end, which gives PaintOver the closing side
                // without a special case.
                v.push_back(f);
                m_polygonOpen = false;
                UpdateFmaxFromRegion();
            } else if (v.size() < derive::kMaxPolygonVertices) {
                // At the vertex limit a further click adds nothing, but the polygon can still be
                // closed.
                v.push_back(q);
            }
        } else {
            // With no open polygon, a click starts a new one and drops the finished one.
            v.assign(1, q);
            m_polygonOpen = true;
        }
        EnableCreate(!m_polygonOpen && !v.empty());
        update();
        return;
    }
    // The same 8-pixel square that PaintOver draws as a handle; the two have to stay equal so that
    // the visible square is the one that reacts.
    auto box = [&](std::int32_t x, std::int32_t y) {
        return QRect(m_zoom * x + 6, m_zoom * y + 6, 8, 8).contains(p);
    };
    if (m_shape.kind == 1) {
        if (box(m_shape.x1, m_shape.y1))
            m_handleDrag = 1;
        else if (box(m_shape.x2, m_shape.y2))
            m_handleDrag = 2;
    } else if (box(m_shape.cx, m_shape.cy)) {
        m_handleDrag = 3;
    }
    UpdateFmaxFromRegion();
}

bool CDlgRemoveROI::Press(QPoint p)
{
    // Clicks outside the picture are dropped, so ClickImage gets no negative pixel coordinates.
    if (!ImageRect().contains(p))
        return false;
    ClickImage(p);
    return true;
}

void CDlgRemoveROI::Move(QPoint p)
{
    const CRmData* d = GetData();
    if (!d || m_handleDrag == 0)
        return;
    const std::int32_t W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight;
    const QPoint q(std::int32_t((p.x() - 10 + 0.5) / m_zoom),
                   std::int32_t((p.y() - 10 + 0.5) / m_zoom));
    derive::RegionShape& s = m_shape;
    if (m_handleDrag == 1 || m_handleDrag == 2) {
        if (q.x() < 0 || q.x() > W - 1 || q.y() < 0 || q.y() > H - 1)
            return;
        (m_handleDrag == 1 ? s.x1 : s.x2) = q.x();
        (m_handleDrag == 1 ? s.y1 : s.y2) = q.y();
        // Keeps x1 and y1 the smaller values when one corner is pulled past the other.
        if (s.x2 < s.x1)
            std::swap(s.x1, s.x2);
        if (s.y2 < s.y1)
            std::swap(s.y1, s.y2);
    } else {
        // The circle moves with its radius unchanged, and a place where it would leave the ROI is
        // refused instead of shrinking it.
        if (q.x() - s.radius < 0 || q.x() + s.radius > W - 1 || q.y() - s.radius < 0 ||
            q.y() + s.radius > H - 1)
            return;
        s.cx = q.x();
        s.cy = q.y();
    }
    ShowShapes();
    update();
}

void CDlgRemoveROI::Release()
{
    if (m_handleDrag) {
        m_handleDrag = 0;
        update();
    }
}

void CDlgRemoveROI::RenderChart()
{
    CRmData* d = ClearedChart();
    if (!d)
        return;
    QPainter p(&m_chart);
    // The measurement's image at the window's own zoom.
    const QRect natural = d->GetImageRect();
    if (natural.width() > 0 && natural.height() > 0) {
        // The picture is first drawn at its own size and then stretched into ImageRect, so the
        // window's zoom works without touching the measurement's.
        QImage image = imagefile::NewImage(natural.width(), natural.height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter ip(&image);
            d->DrawImageAt(ip, QPoint(0, 0), 0);
        }
        p.drawImage(ImageRect(), image);
    }
    DrawWaves(p);
}

// Draws the region over the finished chart, so clicks and drags need a repaint but no new
// rendering.
void CDlgRemoveROI::PaintOver(QPainter& p)
{
    const std::int32_t z = m_zoom;
    const derive::RegionShape& s = m_shape;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::red, 2));
    auto handle = [&](std::int32_t x, std::int32_t y) {
        p.setPen(QPen(Qt::green, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRect(z * x + 6, z * y + 6, 8, 8));
        // Brush and pen go back to hollow and red, because the lambda is called between other
        // drawing.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::red, 2));
    };
    if (s.kind == 1) {
        // Image pixels become window positions by zoom and the offset of 10: at zoom 2, (5, 5) to
        // (20, 10) is drawn from (20, 20) to (50, 30).
        p.drawRect(QRect(QPoint(z * s.x1 + 10, z * s.y1 + 10), QPoint(z * s.x2 + 10, z * s.y2 + 10)));
        handle(s.x1, s.y1);
        handle(s.x2, s.y2);
    } else if (s.kind == 2) {
        p.drawEllipse(QRect(QPoint((s.cx - s.radius) * z + 10, (s.cy - s.radius) * z + 10),
                            QPoint((s.cx + s.radius) * z + 10, (s.cy + s.radius) * z + 10)));
        handle(s.cx, s.cy);
    } else if (!s.vertices.empty()) {
        for (std::size_t i = 1; i < s.vertices.size(); ++i)
            p.drawLine(s.vertices[i - 1] * z + QPoint(10, 10), s.vertices[i] * z + QPoint(10, 10));
        for (std::size_t i = 0; i < s.vertices.size(); ++i) {
            // The first vertex gets a square twice as large, since that is the one to click for
            // closing.
            const int h = (i == 0 ? 2 : 1) * z;
            const QPoint c = s.vertices[i] * z + QPoint(10, 10);
            p.drawRect(QRect(c - QPoint(h, h), c + QPoint(h, h)));
        }
    }
}

// An unfinished polygon blocks the create actions just while the polygon is the chosen shape; with
// a rectangle or circle it does not matter.
bool CDlgRemoveROI::PolygonOpen() const
{
    return m_shape.kind == 0 && m_polygonOpen;
}

void CDlgRemoveROI::OnCreate()
{
    if (!PolygonOpen())
        SendCreate(WM_EXTRACT_ROI_CREATE);
}

void CDlgRemoveROI::OnCreateDff()
{
    if (PolygonOpen())
        return;
    const auto percent = Unsigned(m_percent);
    const auto fmax = Unsigned(m_fmax);
    // Text that is not a number does nothing. An Fmax of 0 would divide by
    // zero and one beyond 16 bits would be stored cut to 16 bits: those, and
    // a threshold beyond what the limit's product can hold, are refused and
    // the user is told why.
    if (!percent || !fmax)
        return;
    if (!derive::IsUsableRoiFmax(*fmax) || *percent > 100000) {
        msg::Report("Error[DLG 0662]: Fmax must be 1 to 32767 and Threshold 0 to 100000 %.");
        return;
    }
    // Fmax travels first and the percentage second; the message handler reads them in this order.
    // The checks above made both fit the 32 bits it casts them to.
    SendCreate(WM_EXTRACT_ROI_DFF_CREATE, std::intptr_t(*fmax), std::intptr_t(*percent));
}

// ---- the canvas side ---------------------------------------------------------------------

namespace derive {

void OnThresBySdCreate(CTarqoDoc& doc, CDlgThresBySD& w)
{
    CRmData* source = w.OpenSource();
    if (!source)
        return;
    // The window stays open after this, so further measurements can be made with other settings.
    const std::int32_t mode = w.m_mode, k = w.m_k, s = w.m_startFrame, e = w.m_endFrame;
    const float unionValue = float(w.m_unionValue);
    DeriveFor(doc, *source, ThresBySdBaseName(source->GetName(), mode, k, unionValue),
              [&](CRmData& m, const CRmData& so) {
                  // Mode 1 works from the base frames and the SD multiple, the other mode from the
                  // typed percentage alone; the name is built from the same choices.
                  return mode == 1 ? CreateThresholdByEachSdData(m, so, s, e, k)
                                   : CreateThresholdByAllData(m, so, unionValue);
              });
}

void OnExtractByIntensityCreate(CTarqoDoc& doc, CDlgExtractByIntensity& w)
{
    CRmData* source = w.OpenSource();
    if (!source)
        return;
    // Copied before the window closes, so the name and the derivation do not depend on the window
    // afterwards.
    const std::int64_t t = w.m_threshold;
    w.OnCloseButton();  // closes as its "Cancel" does
    DeriveFor(doc, *source,
              source->GetName() + text::FormatC("-ExtractIntensity-%lld", (long long)t),
              [t](CRmData& m, const CRmData& so) { return CreateExtractIntensityData(m, so, t); });
}

void OnExtractRoiCreate(CTarqoDoc& doc, CDlgRemoveROI& w, bool dff, std::int32_t fmax,
                        std::int32_t percent)
{
    CRmData* source = w.OpenSource();
    if (!source)
        return;
    const RmGeometry& g = source->m_geometry;
    // A polygon that cannot be made creates nothing (its message was shown).
    const auto region = RegionMask(w.m_shape, g.roiWidth, g.roiHeight);
    if (!region)
        return;
    if (!dff) {
        // The mask was made above because destroying the window clears the polygon's vertices.
        w.DestroyWindow();
        DeriveFor(doc, *source, source->GetName() + "-ExtractROI",
                  [&](CRmData& m, const CRmData& so) {
                      return CreateExtractRoiData(m, so, *region);
                  });
        return;
    }
    // The dF/Fmax variant leaves the window open, so it can be repeated with another Fmax or
    // threshold. Its creator takes the percentage before Fmax, the reverse of this function's own
    // order.
    DeriveFor(doc, *source, source->GetName() + "-ExtractROI2",
              [&](CRmData& m, const CRmData& so) {
                  return CreateExtractRoiDffData(m, so, *region, percent, fmax);
              });
}

}  // namespace derive
