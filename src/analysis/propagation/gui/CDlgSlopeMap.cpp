/*
 * Finds the steepest slope, its frame and the 10-90 % rise for the pixels of a measurement, and
 * shows them as three colour maps next to a panel that explains the same numbers on the waves of
 * two cursor pixels. OnInitDialog allocates the tables, computes and draws; after that each
 * control renews just what it affects, so the gain and threshold bars touch the waves while the
 * maps wait for OnRecalc or OnReload. m_settings is the window's own display copy, m_maps holds
 * the results and m_picture the drawn maps. The map window calls back here for painting and mouse
 * input, and a cursor dragged in either window is passed to the other. OnClose gives up tables,
 * waves and images.
 */
#include "analysis/propagation/gui/CDlgSlopeMap.h"
#include "analysis/activation/gui/MapColorFile.h"

#include "canvas/ImageFile.h"
#include "analysis/activation/MapColourBar.h"
#include "analysis/propagation/MapCursorMarker.h"
#include "analysis/propagation/MapWindowRules.h"
#include "analysis/activation/gui/MapFileSave.h"
#include "analysis/propagation/gui/MapOptionBox.h"
#include "analysis/activation/gui/PanelScrolling.h"
#include "analysis/propagation/gui/PixelPanel.h"
#include "analysis/activation/gui/StepBar.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "canvas/DibBuffer.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/PictureView.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "processing/WaveChartInfo.h"
#include "processing/gui/PickDialogParts.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"
#include "platform/gui/ReadableWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <new>
#include <optional>

namespace {

// Indexed like the maps themselves: 0 slope, 1 time, 2 rise. MapAt, m_origins and the image array
// in DrawMaps use the same order.
const char* const kMapTitles[3] = {"dF/dt Max(Max Speed)", "Time (at dF/dt Max)",
                                   "TRise Time(10%-90% )"};

}  // namespace

// ---- map window ----------------------------------------------------------

int CDlgSlopeMap::MapAt(QPoint p) const
{
    // Each map covers a half-open rectangle: with its origin at x 10, 100 columns and zoom 2 it
    // takes x 10 to 209, and 210 is already outside. The origins are those DrawMaps last wrote, so
    // room added for wide labels is taken into account.
    const int z = Zoom(), W = RoiWidth(), H = RoiHeight();
    for (int i = 0; i < 3; ++i) {
        const QPoint o = MapOrigins()[std::size_t(i)];
        if (p.x() >= o.x() && p.y() >= o.y() && p.x() < o.x() + W * z && p.y() < o.y() + H * z)
            return i;
    }
    return -1;
}

// The cursor markers are painted over the picture here and are not part of m_picture, so moving or
// hiding a cursor takes a repaint and no new rendering of the maps.
void CDlgSlopeMap::PaintMap(MapToolWindow& map)
{
    const CRmData* d = GetData();
    if (!d)
        return;
    map.setWindowTitle(QString::fromStdString(text::FormatC("Slope Map(%s)", d->GetName().c_str())));
    QPainter p(&map);
    p.drawImage(0, 0, Picture());
    const std::vector<QPoint> origins(MapOrigins().begin(), MapOrigins().end());
    if (CursorOn())
        for (int k = 0; k < 2; ++k)
            DrawMapCursorMarker(p, k, map.Cursor(k), Zoom(), origins, d->m_info);
}

// A drag can start only on one of the maps and with the cursors shown. The origin of the map that
// was hit goes along, because the same pixel lies at a different window position on each map.
void CDlgSlopeMap::MapPress(MapToolWindow& map, QPoint p)
{
    const CRmData* d = GetData();
    const int at = MapAt(p);
    if (!CursorOn() || at < 0 || !d)
        return;
    map.StartDragAt(p, MapOrigins()[std::size_t(at)], Zoom(), d->m_info.spatialRadius);
}

// Serves two purposes on each move: the read-out for the pixel under the mouse and, while a marker
// is held, the move of that cursor in both windows.
void CDlgSlopeMap::MapMove(MapToolWindow& map, QPoint p)
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const int z = Zoom(), W = RoiWidth(), H = RoiHeight();
    const int at = MapAt(p);
    const float dt = d->m_geometry.samplingTime;
    std::string tip;
    if (at >= 0) {
        const QPoint o = MapOrigins()[std::size_t(at)];
        // Rounding to the nearest index can give the map's width itself: at zoom 3 with 100
        // columns, the last offset 299 gives 99.67 + 0.5, so 100. The range test that follows
        // keeps such a value from indexing the tables.
        const int col = int(double(p.x() - o.x()) / z + 0.5);
        const int row = int(double(p.y() - o.y()) / z + 0.5);
        // The last column and row give no read-out and move no cursor.
        if (col < 0 || col >= W - 1 || row < 0 || row >= H - 1)
            return;
        const SlopeMaps& m = Maps();
        const std::size_t i = m.Index(row, col);
        // A speed of 0 and a frame of -1 mark pixels without a result. They leave the tip empty,
        // and the empty tip is still handed to ShowReadOut. Frame values are turned into time
        // here: frame 120 at 0.5 msec per frame reads 60 msec.
        if (at == 0 && m.maxSpeed[i] != 0)
            tip = text::FormatC("(%d,%d)=%g dF/msec", col, row, double(m.maxSpeed[i]));
        else if (at == 1 && m.timeAtMax[i] != -1)
            tip = text::FormatC("(%d,%d)=%dfrm,%gmsec", col, row, m.timeAtMax[i],
                                double(float(m.timeAtMax[i]) * dt));
        else if (at == 2 && m.riseTime[i] != -1)
            tip = text::FormatC("(%d,%d)=%gmsec", col, row, double(float(m.riseTime[i]) * dt));
    }
    map.ShowReadOut(tip, p);
    // The rise map does not move cursors.
    const int k = map.DragIndex();
    if (CursorOn() && k >= 0 && (at == 0 || at == 1)) {
        const QPoint o = MapOrigins()[std::size_t(at)];
        // Whole-number division gives the pixel drawn under the mouse: at zoom 3, offsets 0 to 2
        // belong to pixel 0 and 3 to 5 to pixel 1.
        const QPoint c((p.x() - o.x()) / z, (p.y() - o.y()) / z);
        map.SetCursor(k, c);
        // Moves the wave and redraws the panel. It does not write back to the map window, which is
        // why the marker is set and repainted here.
        MoveCursorFromMap(k, c);
        map.update();
    }
}

void CDlgSlopeMap::MapRelease(MapToolWindow& map)
{
    if (CursorOn() && map.DragIndex() >= 0)
        map.EndDrag();
}

// ---- control window ------------------------------------------------------

CDlgSlopeMap::CDlgSlopeMap(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_SLOPE_MAP_CLOSED, .keyFilter = false})
{
    setWindowTitle("Slope Calculation");
    // This window passes itself as the Owner whose PaintMap and mouse methods the map window
    // calls. It also holds the map window in a unique_ptr, so the Owner is there as long as the
    // window is.
    m_mapWindow = std::make_unique<MapToolWindow>(*this, *this, "About Box", 2);
    BuildControls();
}

// Defined here, where CRmWave is a complete type. The header only declares that class, and the
// unique_ptr members need its definition to destroy the waves.
CDlgSlopeMap::~CDlgSlopeMap() = default;

// Taken from the allocated tables and not from the measurement, so that hit tests and index limits
// agree with the arrays being read.
int CDlgSlopeMap::RoiWidth() const
{
    return m_maps.W;
}

int CDlgSlopeMap::RoiHeight() const
{
    return m_maps.H;
}

void CDlgSlopeMap::BuildControls()
{
    // The view is given a function that returns m_panel and not an image, so a panel that was
    // drawn again or replaced needs just an update() to be seen.
    m_panelView = new PictureView(this, [this] { return m_panel; },
                                  {[this](QPoint p) { PanelPress(p); }, [this](QPoint p) { PanelMove(p); },
                                   [this] { PanelRelease(); }});
    // The same size as the image made in OnInitDialog, so panel coordinates from the mouse are
    // image coordinates.
    m_panelView->setFixedSize(430, 800);
    // Moves arrive without a pressed button too; PanelMove ignores them unless PanelPress has
    // started a drag.
    m_panelView->setMouseTracking(true);
    auto* side = new QGridLayout;
    auto* reload = new QPushButton("Canvas setting\nreload", this);
    reload->setObjectName("1339");
    side->addWidget(reload, 0, 0, 1, 3);
    auto* hint = new QLabel("** Please push when you change the setting on [control]page such as "
                            "[start frm],[end frm],etc. ",
                            this);
    hint->setWordWrap(true);
    side->addWidget(hint, 1, 0, 1, 3);
    m_gainBar = stepbar::Make(this, 0, 46, "1218");
    m_gainText = new QLabel(this);
    m_gainText->setObjectName("1284");
    // The bar runs against the threshold, which is 128 minus the position: position 0 stands for
    // 128 and position 108 for 20.
    m_thresholdBar = stepbar::Make(this, 0, 128, "1221");
    m_thresholdText = new QLabel(this);
    m_thresholdText->setObjectName("1552");
    side->addWidget(new QLabel("(1).  Wave Gain", this), 2, 0);
    side->addWidget(new QLabel("(2).  Threshold", this), 2, 1);
    side->addWidget(m_gainBar, 3, 0);
    side->addWidget(m_thresholdBar, 3, 1);
    side->addWidget(m_gainText, 4, 0);
    side->addWidget(m_thresholdText, 4, 1);
    auto* recalc = new QPushButton("ReCalc && Redraw", this);
    recalc->setObjectName("1232");
    side->addWidget(recalc, 5, 0, 1, 3);
    // The box makes its own widgets and reports through these handlers. The pointers are kept
    // below so that OnInitDialog can set the widgets to the window's state.
    const MapOptionBox options(this, "Slope Map Option",
                               {[this](bool on) { SetCursorOn(on); }, [this](bool on) { SetContour(on); },
                                [this](bool on) { SetColor(on); }, [this] { OnLoadColorFile(); },
                                [this](int z) { SetZoom(z); }, "Save SlopeMap\n( bmp / csv )", [this] { OnSave(); }});
    m_cursorBox = options.cursor;
    m_contourBox = options.contour;
    m_colorBox = options.colour;
    m_zoomBox = options.zoom;
    m_cursorBox->setObjectName("1494");
    m_contourBox->setObjectName("1492");
    m_colorBox->setObjectName("1039");
    options.load->setObjectName("1502");
    m_zoomBox->setObjectName("1535");
    options.save->setObjectName("1055");
    side->addWidget(options.box, 6, 0, 1, 3);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("1419");
    side->addWidget(close, 7, 0, 1, 3);
    side->setRowStretch(8, 1);
    auto* top = new QHBoxLayout(this);
    top->addWidget(panelscroll::Scrolling(m_panelView));
    top->addLayout(side);
    // Scroll actions follow the window's own step rules.
    connect(m_gainBar, &QScrollBar::actionTriggered, this, [this](int a) {
        OnGainAction(a, m_gainBar->sliderPosition());
    });
    connect(m_thresholdBar, &QScrollBar::actionTriggered, this, [this](int a) {
        OnThresholdAction(a, m_thresholdBar->sliderPosition());
    });
    connect(reload, &QPushButton::clicked, this, [this] { OnReload(); });
    connect(recalc, &QPushButton::clicked, this, [this] { OnRecalc(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

// Replaces m_settings as a whole. A gain or threshold set through the bars is gone afterwards
// unless the caller puts it back, as OnInitDialog does with the threshold.
void CDlgSlopeMap::TakeSettings()
{
    // The waves show the threshold line.
    m_settings = processing::PlainWaveChartInfo(GetData()->m_info);
    m_settings.thresholdLine = 1;
}

// The order matters: tables before the picture, whose size comes from them; settings before the
// waves that are bound to them; waves and maps computed before the panel, which prints from both;
// and the map window last, since it takes the size of the finished picture. The measurement must
// already be set.
void CDlgSlopeMap::OnInitDialog()
{
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString(text::FormatC("Show Slope Map Control(%s)", d->GetName().c_str())));
    m_waveGain = d->m_info.waveGain;
    // A gain equal to a step opens on the next larger step.
    m_waveGainPos = GetPosForWaveGain(m_waveGain, GainLookup::Strict);
    // A threshold of 20 gives position 108. One outside 0 to 128 is brought to the nearest end,
    // and m_settings.threshold is then set from the position, so that bar, label and waves agree.
    m_thresholdPos = std::clamp(128 - d->m_info.threshold, 0, 128);
    // The zoom list has entries for 1 to 4 at indexes 0 to 3, so a larger or smaller zoom of the
    // measurement is limited before it becomes an index.
    m_zoom = std::clamp(d->GetZoom(), 1, 4);
    m_previousZoom = m_zoom;
    {
        // Filling in the opening values must not run the option handlers, which work on a picture
        // and maps that do not exist yet.
        const QSignalBlocker b1(m_cursorBox), b2(m_contourBox), b3(m_colorBox), b4(m_zoomBox),
            b5(m_gainBar), b6(m_thresholdBar);
        m_gainBar->setValue(m_waveGainPos);
        m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
        m_thresholdBar->setValue(m_thresholdPos);
        m_thresholdText->setText(QString::fromStdString(text::FormatC("%d", 128 - m_thresholdPos)));
        m_cursorBox->setChecked(m_cursorOn);
        m_contourBox->setChecked(m_contourOn);
        m_colorBox->setChecked(m_colorOn);
        m_zoomBox->setCurrentIndex(m_zoom - 1);
    }
    // OnClose undoes this with RestoreZoom. The zoom for the maps was read above, ahead of this
    // call.
    d->FitZoomToWindow(420, 300);
    TakeSettings();
    m_settings.threshold = 128 - m_thresholdPos;
    const int W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight;
    m_maps.Allocate(W, H);
    m_panel = imagefile::NewImage(430, 800, QImage::Format_RGB32);
    // Cursors 10 pixels up-left and down-right of the centre, unless the
    // measurement has optical waves.
    m_cursors[0] = QPoint(std::clamp(W / 2 - 10, 0, std::max(W - 1, 0)),
                          std::clamp(H / 2 - 10, 0, std::max(H - 1, 0)));
    m_cursors[1] = QPoint(std::clamp(W / 2 + 10, 0, std::max(W - 1, 0)),
                          std::clamp(H / 2 + 10, 0, std::max(H - 1, 0)));
    // The first two optical waves replace the default cursors in order. With a single optical wave
    // only the first cursor is replaced, and analog waves are passed over.
    std::size_t k = 0;
    for (const auto& w : d->m_waves)
        if (w && !w->IsAnalog() && k < 2)
            m_cursors[k++] = w->GetPoint();
    for (int i = 0; i < 2; ++i) {
        m_waves[std::size_t(i)] = std::make_unique<CRmWave>(
            d->m_frames, d->m_background, m_cursors[std::size_t(i)], d->GetFrameCount(),
            WAVE_COLORS[std::size_t(i)], false, d->m_geometry);
        m_waves[std::size_t(i)]->BindInfo(m_settings);
        // DrawWavePanel uses the same 400 + 120 * k for its boxes, axes and labels, so a change
        // here has to be made there as well.
        m_waves[std::size_t(i)]->SetPosition(QPoint(20, 400 + 120 * i), false);
    }
    ComputeWaves();
    MakePicture();
    mapcolor::LoadApdMapTable(m_palette, d->m_palette);
    // No drag is carried over from an earlier opening of the window.
    m_dragging = false;
    m_dragIndex = -1;
    {
        dialogs::WaitCursor wait;
        ComputeSlopeMaps(d->m_frames, d->m_background, d->m_geometry, d->m_info,
                         m_settings.threshold, m_maps);
    }
    DrawWavePanel();
    DrawMaps();
    ShowMapWindow();
}

// Sets the picture up without extra label room; DrawMaps may widen it and shift the origins. For
// 100 by 100 pixels at zoom 2 it is 840 wide and 400 high, with the maps at x 10, 280 and 550.
void CDlgSlopeMap::MakePicture()
{
    // Maps lower than 270 pixels get a picture 400 high: the colour bars end
    // at 276 and their lower labels below them.
    const int W = m_maps.W, H = m_maps.H, z = m_zoom;
    m_picture = imagefile::NewImage(3 * W * z + 240, H * z < 270 ? 400 : H * z + 130, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    m_origins = {QPoint(10, 20), QPoint(W * z + 80, 20), QPoint(2 * W * z + 150, 20)};
}

void CDlgSlopeMap::ComputeWaves()
{
    for (auto& w : m_waves)
        if (w)
            w->Compute(m_settings);
}

void CDlgSlopeMap::DrawWavePanel()
{
    CRmData* d = GetData();
    // The panel test also covers the waves, which are dereferenced below without a test of their
    // own: OnClose drops both together.
    if (!d || m_panel.isNull())
        return;
    m_panel.fill(Qt::white);
    QPainter p(&m_panel);
    p.setFont(platform::SuiteFont(16));
    d->DrawImageAt(p, QPoint(10, 10), 0);
    const int start = d->m_info.startFrame, end = d->m_info.endFrame;
    const int box = d->m_info.waveSize;
    // Gives the printed wave values their display sign, -1 unless the measurement is marked
    // inverse.
    const int s = d->m_info.inverse ? 1 : -1;
    const float dt = d->m_geometry.samplingTime;
    // The cursor's table index, or none off the maps.
    const auto indexOf = [&](QPoint c) -> std::optional<std::size_t> {
        if (c.x() < 0 || c.y() < 0 || c.x() >= m_maps.W || c.y() >= m_maps.H)
            return std::nullopt;
        return m_maps.Index(c.y(), c.x());
    };
    // A range of one frame draws the marks at the axis.
    const auto X = [&](int f) { return end == start ? 20 : 20 + (f - start) * box / (end - start); };
    // The waves with their axes and marks first, each kept in its box (the
    // boxes stand 20 pixels apart, the second's label between them).
    for (int k = 0; k < 2; ++k) {
        CRmWave& wave = *m_waves[std::size_t(k)];
        const int y = 400 + 120 * k;
        DrawWaveInBox(p, wave, WaveBoxPanel(QPoint(20, y), CRmWave::DrawnBoxWidth(m_settings)), 10, 10, m_settings,
                      k == 0, false, WAVE_DRAW_NORMAL);
        p.setPen(Qt::black);
        pixelpanel::DrawWaveAxis(p, y);
        // Without a frame of steepest slope there is nothing to mark, and this wave keeps just its
        // box and axis.
        const std::optional<std::size_t> i = indexOf(wave.GetPoint());
        if (!i || m_maps.timeAtMax[*i] == -1)
            continue;
        // The frame is scaled to the wave box: with frames 100 to 300 shown over 200 pixels, frame
        // 150 lands at x 70, which is 20 + 50 * 200 / 200.
        const auto mark = [&](int f, QColor colour) {
            p.setPen(QPen(colour, 1, Qt::DotLine));
            p.drawLine(X(f), y, X(f), y + 100);
        };
        mark(m_maps.timeAtMax[*i], QColor(255, 0, 0));
        mark(m_maps.frame10[*i], QColor(0, 127, 0));
        mark(m_maps.frame90[*i], QColor(0, 127, 0));
    }
    // Then the texts, so that no wave runs over them. The first cursor's
    // rise-time line stands on the second cursor's label line: it is
    // narrowed to the room right of that label where it is wider.
    p.setPen(Qt::black);
    // Filled for both labels before any value line is placed, because the first cursor's second
    // line needs the right edge of the second cursor's label.
    int labelRight[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const QPoint c = m_waves[std::size_t(k)]->GetPoint();
        const QString label = QString::fromStdString(text::FormatC("(%3d,%3d)", c.x(), c.y()));
        p.drawText(20, 400 + 120 * k, label);
        labelRight[k] = 20 + p.fontMetrics().horizontalAdvance(label);
    }
    const int gap = p.fontMetrics().averageCharWidth();
    for (int k = 0; k < 2; ++k) {
        CRmWave& wave = *m_waves[std::size_t(k)];
        const int y = 400 + 120 * k;
        const std::optional<std::size_t> i = indexOf(wave.GetPoint());
        if (!i)
            continue;
        const int t = m_maps.timeAtMax[*i];
        if (m_maps.maxSpeed[*i] == 0 || t < 0)
            continue;
        const auto& V = wave.GetValues();
        // The slope line reads the frames on both sides of t. At either end of the recording one
        // of them does not exist and is shown as 0.
        const auto at = [&](int f) { return f >= 0 && std::size_t(f) < V.size() ? V[std::size_t(f)] : 0.0; };
        // On a white box of their own: the wave at a high gain and the
        // cursor lines run under the value lines.
        const auto right = [&](int baseline, int left, const std::string& text) {
            DrawTextClear(p, box + 20, baseline, QString::fromStdString(text), left, m_panel.width(),
                          Qt::AlignRight);
        };
        // Spells out the central difference: neighbour values 12 and 10 at 0.5 msec per frame give
        // (12 - 10) / 1 msec = 2.
        right(y + 100, 0,
              text::FormatC("Max Speed: %.3f=((%.2f)-(%.2f))/%g msec", double(m_maps.maxSpeed[*i]),
                            s * at(t + 1), s * at(t - 1), double(2 * dt)));
        // With frames 112 and 120 at 0.5 msec per frame the line reads 4.000=(120-112)*0.5 msec.
        right(y + 120, k == 0 ? labelRight[1] + gap : 0,
              text::FormatC("TRise Time(10%%-90%%): %.3f=(%d-%d)*%g msec",
                            double(float(m_maps.frame90[*i] - m_maps.frame10[*i]) * dt), m_maps.frame90[*i],
                            m_maps.frame10[*i], double(dt)));
    }
    if (m_panelView)
        m_panelView->update();
}

void CDlgSlopeMap::DrawMaps(bool afterZoom)
{
    const CRmData* d = GetData();
    if (!d || m_picture.isNull())
        return;
    const int W = m_maps.W, H = m_maps.H, z = m_zoom;
    // The same ranges drive the colours and the numbers beside the bars, so the two always match.
    const SlopeRanges r = FindSlopeRanges(m_maps, d->GetFrameCount());
    // Carries plain pointers into the measurement and the palette, and is used for the three calls
    // below and not kept.
    SlopeRenderInput in;
    in.background = d->m_background;
    in.geometry = &d->m_geometry;
    in.info = &d->m_info;
    in.palette = &m_palette.palette;
    in.zoom = z;
    in.colour = m_colorOn;
    in.contour = m_contourOn;
    DibBuffer images[3], bar;
    std::vector<std::int32_t> level;
    try {
        RenderSlopeSpeedMap(m_maps.maxSpeed, W, H, r.speedMax, r.speedMin, in, images[0], level);
        RenderSlopeFrameMap(m_maps.timeAtMax, W, H, r.timeMax, r.timeMin, in, images[1], level);
        RenderSlopeFrameMap(m_maps.riseTime, W, H, r.riseMax, r.riseMin, in, images[2], level);
    } catch (const std::bad_alloc&) {
        // All buffers are obtained before a painter is opened on m_picture. On failure the old
        // maps are wiped, so that they do not stay on view beside newer settings.
        m_picture.fill(Qt::white);
        msg::Report(afterZoom ? "Error[DLG(APD2) 0642]: memory error" : "Error[DLG(Slope) 0642]: memory error");
        return;
    }
    try {
        RenderMapColourBar(m_colorOn, m_palette.palette, bar);
    } catch (const std::bad_alloc&) {
        m_picture.fill(Qt::white);
        msg::Report("Error[DLG(APD) 0632]: memory error");
        return;
    }
    const float dt = d->m_geometry.samplingTime;
    // The speed is already per msec; the other two ranges are frame numbers and are multiplied by
    // the frame time for the labels.
    const double his[3] = {r.speedMax, double(float(r.timeMax) * dt), double(float(r.riseMax) * dt)};
    const double los[3] = {r.speedMin, double(float(r.timeMin) * dt), double(float(r.riseMin) * dt)};
    // Each map's labels get the room they need before the next map (50
    // pixels from the label column) and the picture's right edge (70).
    const QFont labelFont = platform::SuiteFont(16);
    std::array<std::string, 3> upper, lower;
    int shift = 0;
    for (int i = 0; i < 3; ++i) {
        upper[std::size_t(i)] = text::FormatC("%.2f", his[i]);
        lower[std::size_t(i)] = text::FormatC("%.2f", los[i]);
        // The shift adds up from left to right: with maps 200 pixels wide and a first label 12
        // pixels too wide, the origins become 10, 292 and 562.
        m_origins[std::size_t(i)] = QPoint(10 + i * (W * z + 70) + shift, 20);
        shift += BarLabelOverflow(labelFont, {upper[std::size_t(i)], lower[std::size_t(i)], i == 0 ? "dF/msec" : "msec"},
                                  i == 2 ? 70 : 50);
    }
    // The width is worked out from the map size each time and not added to the current one, so a
    // picture widened for long labels shrinks again when they get shorter.
    if (m_picture.width() != 3 * W * z + 240 + shift)
        m_picture = imagefile::NewImage(3 * W * z + 240 + shift, m_picture.height(), QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    QPainter p(&m_picture);
    const QImage barImage = bar.ToQImage();
    for (int i = 0; i < 3; ++i) {
        const int x = m_origins[std::size_t(i)].x();
        p.setFont(QFont());
        p.setPen(Qt::black);
        p.drawText(QRect(i == 0 ? x : x + 10, 0, 400, 20), Qt::AlignLeft | Qt::AlignTop,
                   kMapTitles[i]);
        p.drawImage(x, 20, images[i].ToQImage());
        const int bx = x + W * z + 10;
        p.drawImage(QRect(bx, 20, 10, 256), barImage);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(bx, 20, 10, 256));
        p.setFont(labelFont);
        const auto label = [&](int y, const std::string& s) {
            p.drawText(QRect(x + W * z + 20, y, 200, 20), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(s));
        };
        label(20, upper[std::size_t(i)]);
        label(270, lower[std::size_t(i)]);
        label(285, i == 0 ? "dF/msec" : "msec");
        // The ticks stand 43 pixels apart, about a sixth of the 256-pixel bar, counted up from its
        // lower end: 276 - 43 = 233, then 190 and so on.
        if (m_contourOn)
            for (int y : {233, 190, 147, 104, 61}) p.drawLine(x + W * z + 5, y, x + W * z + 20, y);
    }
}

void CDlgSlopeMap::ShowMapWindow()
{
    if (!m_mapWindow)
        return;
    // Cursors and placement are handed over just when the window opens. An open one already
    // follows the drags and keeps the place the user gave it. The size is set before placing, so
    // that the final extent is used.
    if (!m_mapWindow->isVisible()) {
        for (int k = 0; k < 2; ++k) m_mapWindow->SetCursor(k, m_cursors[std::size_t(k)]);
        m_mapWindow->setFixedSize(m_picture.size());
        dialogs::PlaceBesideWhenShown(*m_mapWindow, *this);
        m_mapWindow->show();
    }
    // Needed for a window that is already open, since a new zoom or wider labels change the
    // picture's size.
    m_mapWindow->setFixedSize(m_picture.size());
    m_mapWindow->update();
}

// Brings the maps up to the threshold on the bar. The waves need no new computation, because
// OnThresholdAction has already done it. A hidden map window is shown again.
void CDlgSlopeMap::OnRecalc()
{
    CRmData* d = GetData();
    if (!d)
        return;
    {
        dialogs::WaitCursor wait;
        ComputeSlopeMaps(d->m_frames, d->m_background, d->m_geometry, d->m_info,
                         m_settings.threshold, m_maps);
    }
    DrawWavePanel();
    DrawMaps();
    ShowMapWindow();
}

void CDlgSlopeMap::OnReload()
{
    CRmData* d = GetData();
    if (!d)
        return;
    d->FitZoomToWindow(420, 300);
    // Must come before both computations: the maps take their threshold and the waves their
    // settings from this fresh copy.
    TakeSettings();
    // The maps use the measurement's own gain; the bars keep what they show.
    {
        dialogs::WaitCursor wait;
        ComputeSlopeMaps(d->m_frames, d->m_background, d->m_geometry, d->m_info,
                         m_settings.threshold, m_maps);
    }
    ComputeWaves();
    DrawWavePanel();
    DrawMaps();
    ShowMapWindow();
}

// The gain changes only how the waves are drawn here; the maps are computed from the measurement's
// own settings and stay as they are.
void CDlgSlopeMap::OnGainAction(int action, int thumb)
{
    m_waveGainPos = processing::StepGainScroll(m_waveGainPos, view::control::CodeOfAction(action), thumb);
    m_waveGain = GetWaveGainForPos(m_waveGainPos);
    if (m_gainBar) {
        const QSignalBlocker b(m_gainBar);
        // Position and value are both set, with signals blocked, so that Qt goes on from this
        // window's step and not from its own.
        m_gainBar->setSliderPosition(m_waveGainPos);
        m_gainBar->setValue(m_waveGainPos);
        m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    }
    m_settings.waveGain = m_waveGain;
    ComputeWaves();
    DrawWavePanel();
}

// The waves show the new threshold at once, while the maps and the marks read from them stay at
// the old one until OnRecalc, which saves a full computation on each step.
void CDlgSlopeMap::OnThresholdAction(int action, int thumb)
{
    m_thresholdPos = StepSlopeThresholdScroll(m_thresholdPos, view::control::CodeOfAction(action), thumb);
    if (m_thresholdBar) {
        const QSignalBlocker b(m_thresholdBar);
        m_thresholdBar->setSliderPosition(m_thresholdPos);
        m_thresholdBar->setValue(m_thresholdPos);
        m_thresholdText->setText(QString::fromStdString(text::FormatC("%d", 128 - m_thresholdPos)));
    }
    m_settings.threshold = 128 - m_thresholdPos;
    ComputeWaves();
    DrawWavePanel();
}

void CDlgSlopeMap::SetContour(bool on)
{
    // The flag is kept even while the map window is hidden, and the next drawing of the maps picks
    // it up.
    m_contourOn = on;
    if (m_mapWindow && m_mapWindow->isVisible()) {
        DrawMaps();
        m_mapWindow->update();
    }
}

void CDlgSlopeMap::SetColor(bool on)
{
    m_colorOn = on;
    if (m_mapWindow && m_mapWindow->isVisible()) {
        DrawMaps();
        m_mapWindow->update();
    }
}

void CDlgSlopeMap::SetCursorOn(bool on)
{
    m_cursorOn = on;
    if (m_mapWindow)
        m_mapWindow->update();
}

void CDlgSlopeMap::SetZoom(int zoom)
{
    // The zoom that comes back is used from here on, not the one asked for.
    zoom = ShowZoom(m_zoomBox, zoom);
    m_zoom = zoom;
    if (zoom == m_previousZoom || !GetData())
        return;
    // Remembered separately from m_zoom, so that choosing the current zoom again does not rebuild
    // the picture.
    m_previousZoom = zoom;
    MakePicture();
    DrawMaps(true);
    ShowMapWindow();
}

void CDlgSlopeMap::OnLoadColorFile(std::optional<std::string> path)
{
    // A load that fails or is given up leaves the drawn maps alone.
    if (!mapcolor::LoadApdMapFile(m_palette, std::move(path)))
        return;
    if (m_mapWindow && m_mapWindow->isVisible()) {
        DrawMaps();
        m_mapWindow->update();
    }
}

void CDlgSlopeMap::OnSave(std::optional<std::string> path)
{
    SaveMapFile(*this, std::move(path), "-SlopeMap",
                [this](const std::string& p) { return SaveImage(p); },
                [this](const std::string& p) { return WriteSlopeCsv(p); });
}

bool CDlgSlopeMap::SaveImage(const std::string& path)
{
    // The markers go onto a converted copy, so m_picture stays free of them for the next repaint.
    // The inner block ends the painter before the image is saved.
    QImage image = m_picture.convertToFormat(QImage::Format_RGB888);
    if (m_cursorOn && GetData() && m_mapWindow) {
        QPainter p(&image);
        for (int k = 0; k < 2; ++k)
            DrawMapCursorMarker(p, k, m_mapWindow->Cursor(k), m_zoom,
                                std::vector<QPoint>(m_origins.begin(), m_origins.end()), GetData()->m_info);
    }
    const bool jpg = MapFileKindOf(path) == MapFileKind::Jpg;
    // An empty reason means success; otherwise the text is shown to the user and the caller gets
    // false.
    if (const std::string reason = imagefile::Save(image, path, jpg ? "JPG" : "BMP"); !reason.empty()) {
        msg::Report("Error[DLG(Slope) 0630]: Save image failed:\n" + reason);
        return false;
    }
    return true;
}

bool CDlgSlopeMap::WriteSlopeCsv(const std::string& path)
{
    const CRmData* d = GetData();
    if (!d)
        return false;
    if (!text::WriteLines(path,
                          SlopeCsvLines(m_maps, d->GetName(), d->m_info.startFrame,
                                        d->m_info.endFrame, d->m_geometry.samplingTime,
                                        m_settings.threshold),
                          text::LineEnd::CrLf)) {
        msg::Report("Error: file cannnot create ! " + path);
        return false;
    }
    return true;
}

void CDlgSlopeMap::PanelPress(QPoint p)
{
    CRmData* d = GetData();
    if (!d || !pixelpanel::ImagePixelAt(*d, p))
        return;
    // The press has to fall inside a marker. Where both overlap, the first cursor is taken.
    for (int k = 0; k < 2; ++k)
        if (m_waves[std::size_t(k)] && m_waves[std::size_t(k)]->GetMarkerRect().contains(p)) {
            m_dragging = true;
            m_dragIndex = k;
            return;
        }
}

void CDlgSlopeMap::PanelMove(QPoint p)
{
    CRmData* d = GetData();
    if (!d || !m_dragging || m_dragIndex < 0)
        return;
    // Off the image there is no pixel, and the cursor waits at its last one while the drag stays
    // active.
    const std::optional<QPoint> c = pixelpanel::ImagePixelAt(*d, p);
    if (!c)
        return;
    CRmWave& wave = *m_waves[std::size_t(m_dragIndex)];
    // The point is set before the wave is computed, and the panel is drawn after both, since it
    // prints values of the new pixel.
    wave.SetPoint(*c);
    wave.Compute(m_settings);
    m_cursors[std::size_t(m_dragIndex)] = wave.GetPoint();
    DrawWavePanel();
    // A hidden map window is skipped: ShowMapWindow gives it m_cursors when it opens.
    if (m_mapWindow && m_mapWindow->isVisible()) {
        m_mapWindow->SetCursor(m_dragIndex, wave.GetPoint());
        m_mapWindow->update();
    }
}

void CDlgSlopeMap::PanelRelease()
{
    m_dragging = false;
    m_dragIndex = -1;
}

// The counterpart of PanelMove for drags on the map. The map window has already set its own
// marker, so only the wave, m_cursors and the panel follow.
void CDlgSlopeMap::MoveCursorFromMap(int k, QPoint pixel)
{
    if (k < 0 || k > 1 || !m_waves[std::size_t(k)])
        return;
    CRmWave& wave = *m_waves[std::size_t(k)];
    wave.SetPoint(pixel);
    wave.Compute(m_settings);
    m_cursors[std::size_t(k)] = wave.GetPoint();
    DrawWavePanel();
}

// The map window is hidden before the tables and images it shows are dropped. Null images and
// waves then make the drawing methods return early.
void CDlgSlopeMap::OnClose()
{
    if (m_mapWindow)
        m_mapWindow->hide();
    if (CRmData* d = GetData())
        d->RestoreZoom();
    m_maps = SlopeMaps();
    for (auto& w : m_waves) w.reset();
    m_panel = QImage();
    m_picture = QImage();
}

// Hides the map window without deleting it, as the unique_ptr still owns it.
void CDlgSlopeMap::OnDestroyWindow()
{
    if (m_mapWindow)
        m_mapWindow->hide();
}
