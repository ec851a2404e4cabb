/*
 * Shows a decay time constant for each pixel of a measurement, in a control window with a wave
 * panel and in a separate map window. OnInitDialog prepares the display copy, wave, panel and
 * tables, and OnRecalc fills the tables for the three reference offsets at once. DrawWavePanel and
 * DrawMapBitmap then render into m_panel and m_map, and the windows paint from those images. Both
 * sides share m_pixel: a drag in the panel moves the map's marker, and a marker drag on the map
 * redraws the panel. Drawing needs what OnInitDialog made, and OnClose gives it up again.
 */
#include "analysis/propagation/gui/CDlgTimeConst.h"
#include "analysis/activation/gui/MapColorFile.h"

#include "canvas/ImageFile.h"
#include "analysis/activation/MapColourBar.h"
#include "analysis/activation/MapFileKind.h"
#include "analysis/propagation/MapCursorMarker.h"
#include "analysis/activation/gui/MapFileSave.h"
#include "analysis/propagation/gui/MapOptionBox.h"
#include "analysis/activation/gui/PanelScrolling.h"
#include "analysis/propagation/gui/PixelPanel.h"
#include "analysis/activation/gui/StepBar.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "canvas/DibBuffer.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "platform/gui/PictureView.h"
#include "processing/PointPickRules.h"
#include "processing/WaveChartInfo.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"
#include "view/gui/ScrollBarActions.h"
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
#include <cctype>
#include <new>

// ---- map window ----------------------------------------------------------

bool CDlgTimeConst::InMap(QPoint p) const
{
    // The right and bottom edges are exclusive, so dividing by the zoom stays inside the table.
    // With zoom 3 and a width of 100, x runs from 10 to 309, and (309 - 10) / 3 gives column 99.
    // Without a measurement the width is 0 and no point matches.
    const int z = Zoom();
    return p.x() >= 10 && p.y() >= 20 && p.x() < 10 + z * RoiWidth() && p.y() < 20 + z * RoiHeight();
}

void CDlgTimeConst::PaintMap(MapToolWindow& map)
{
    if (const CRmData* d = GetData())
        map.setWindowTitle(QString::fromStdString(text::FormatC("TimeConst Map(%s)", d->GetName().c_str())));
    QPainter p(&map);
    // The marker is painted over the finished bitmap and is not part of it, so moving or hiding it
    // takes a repaint but no new rendering.
    p.drawImage(0, 0, MapBitmap());
    if (CursorOn() && MeasurementInfo())
        DrawMapCursorMarker(p, 0, map.Cursor(), Zoom(), {QPoint(10, 20)}, *MeasurementInfo());
}

void CDlgTimeConst::MapPress(MapToolWindow& map, QPoint p)
{
    if (!CursorOn() || !InMap(p) || !MeasurementInfo())
        return;
    map.StartDragAt(p, QPoint(10, 20), Zoom(), MeasurementInfo()->spatialRadius);
}

void CDlgTimeConst::MapMove(MapToolWindow& map, QPoint p)
{
    const int z = Zoom();
    // During a drag, a point off the map leaves the marker at its last pixel. The panel is redrawn
    // either way, and the tooltip code below is skipped.
    if (CursorOn() && map.DragIndex() >= 0) {
        if (InMap(p))
            map.SetCursor(0, QPoint((p.x() - 10) / z, (p.y() - 20) / z));
        MoveCursorFromMap(map.Cursor());
        map.update();
        return;
    }
    std::string tip;
    if (InMap(p)) {
        // This rounds to the nearest pixel, where the drag above truncates: at zoom 3, x = 12
        // gives 2 / 3 + 0.5 and reads column 1. Near the right edge the rounding can reach
        // RoiWidth() itself, so the range check below also keeps the table index valid.
        const int px = int(double(p.x() - 10) / z + 0.5), py = int(double(p.y() - 20) / z + 0.5);
        // The last column and row clear the read-out and leave the tip.
        if (px < 0 || py < 0 || px >= RoiWidth() - 1 || py >= RoiHeight() - 1) {
            map.SetReadOut("");
            return;
        }
        const double v = ShownTable()[std::size_t(py) * RoiWidth() + px];
        // A value of zero or less leaves the tip empty, as does a point off the map; ShowReadOut
        // is still called with the empty text.
        if (v > 0)
            tip = text::FormatC("(%d,%d)=%.3fmsec", px, py, v);
    }
    map.ShowReadOut(tip, p);
}

void CDlgTimeConst::MapRelease(MapToolWindow& map)
{
    map.EndDrag();
}

// ---- control window ------------------------------------------------------

CDlgTimeConst::CDlgTimeConst(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_TIME_CONST_CLOSED})
{
    setWindowTitle("show TimeConst ");
    // The map window is made once and stays hidden until UpdateMapWindow shows it. Closing the
    // control window hides it and does not delete it.
    m_mapWindow = std::make_unique<MapToolWindow>(*this, *this, "", 1, /*closeBox*/ false);
    BuildControls();
}

// Defined here because the header only forward-declares CRmWave, and unique_ptr needs the complete
// type to delete it.
CDlgTimeConst::~CDlgTimeConst() = default;

int CDlgTimeConst::RoiWidth() const
{
    return GetData() ? GetData()->m_geometry.roiWidth : 0;
}

int CDlgTimeConst::RoiHeight() const
{
    return GetData() ? GetData()->m_geometry.roiHeight : 0;
}

const RmInfoBlock* CDlgTimeConst::MeasurementInfo() const
{
    return GetData() ? &GetData()->m_info : nullptr;
}

const std::vector<double>& CDlgTimeConst::ShownTable() const
{
    // Offsets 1 to 3 map to indexes 0 to 2, so the default offset 2 shows tau[1].
    // SetReferenceOffset keeps m_offset in that range.
    return m_tables.tau[std::size_t(m_offset - 1)];
}

int CDlgTimeConst::GainPosition() const
{
    return m_gain ? m_gain->value() : 0;
}

QString CDlgTimeConst::GainText() const
{
    return m_gainText ? m_gainText->text() : QString();
}

void CDlgTimeConst::TakeDisplayCopy()
{
    // The panel draws from this copy, so the gain bar changes m_display and leaves the
    // measurement's own m_info alone. A measurement must be set before the call.
    m_display = processing::PlainWaveChartInfo(GetData()->m_info);
}

void CDlgTimeConst::BuildControls()
{
    // The view asks for m_panel through the lambda at painting time, so replacing the image needs
    // no new connection, just an update().
    m_panelView = new PictureView(this, [this] { return m_panel; },
                                      {[this](QPoint p) { PanelPress(p); }, [this](QPoint p) { PanelMove(p); },
                                       [this] { PanelRelease(); }});
    m_panelView->setFixedSize(430, 820);
    auto* side = new QGridLayout;
    auto* reload = new QPushButton("Canvas setting\nreload", this);
    side->addWidget(reload, 0, 0, 1, 2);
    auto* hint = new QLabel(
        "** Please push when you change the setting on [control]page "
        "such as [start frm],[end frm],etc. ",
        this);
    hint->setWordWrap(true);
    side->addWidget(hint, 1, 0, 1, 2);
    side->addWidget(new QLabel("(0). Select wave gain.", this), 2, 0, 1, 2);
    // The window steps the bar itself: a line by 1, a page by 10 only from
    // above 10 (up) or below 36 (down), the thumb where it is put.
    m_gain = stepbar::Make(this, 0, 46, "1218", Qt::Horizontal);
    m_gainText = new QLabel(this);
    side->addWidget(new QLabel("Gain", this), 3, 0);
    side->addWidget(m_gain, 4, 0);
    side->addWidget(m_gainText, 4, 1);
    side->addWidget(new QLabel("(1). The Reference Frm =", this), 5, 0, 1, 2);
    m_reference = new QComboBox(this);
    m_reference->addItems({" 1", " 2", " 3"});
    side->addWidget(new QLabel("The Peak Frm + ", this), 6, 0);
    side->addWidget(m_reference, 6, 1);
    side->addWidget(new QLabel(" frame", this), 7, 1);
    auto* recalc = new QPushButton("ReCalc", this);
    side->addWidget(recalc, 8, 0, 1, 2);
    const MapOptionBox options(this, "TimeConst Map Option",
                               {[this](bool on) { SetCursorOn(on); }, {}, [this](bool on) { SetColor(on); },
                                [this] { OnLoadColorFile(); }, [this](int z) { SetZoom(z); },
                                "Save TimeConstMap\n( bmp / csv )", [this] { OnSaveMap(); }});
    m_cursorBox = options.cursor;
    m_colorBox = options.colour;
    m_zoomBox = options.zoom;
    side->addWidget(options.box, 9, 0, 1, 2);
    auto* close = new QPushButton("Close", this);
    side->addWidget(close, 10, 0, 1, 2);
    side->setRowStretch(11, 1);
    auto* top = new QHBoxLayout(this);
    top->addWidget(panelscroll::Scrolling(m_panelView));
    top->addLayout(side);
    connect(reload, &QPushButton::clicked, this, [this] { OnReloadSettings(); });
    // Qt sends actionTriggered after moving sliderPosition() but before changing value(), so the
    // handler sees both the old and the proposed place. Writing the slider position here replaces
    // Qt's own step, because Qt takes the final value from it afterwards.
    connect(m_gain, &QScrollBar::actionTriggered, this, [this](int action) {
        const int position = processing::StepGainScroll(
            m_gain->value(), view::control::CodeOfAction(action), m_gain->sliderPosition());
        {
            // The two writes stay silent; OnGainScroll is called once, directly, after the block.
            const QSignalBlocker block(m_gain);
            m_gain->setSliderPosition(position);
            m_gain->setValue(position);
        }
        OnGainScroll(position);
    });
    // The list index counts from 0 and the offset from 1: the first entry means peak + 1.
    connect(m_reference, &QComboBox::currentIndexChanged, this,
            [this](int i) { SetReferenceOffset(i + 1); });
    connect(recalc, &QPushButton::clicked, this, [this] { OnRecalc(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

void CDlgTimeConst::OnInitDialog()
{
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString(
        text::FormatC("Show TimeConst Map Control(%s)", d->GetName().c_str())));
    {
        // Filling the controls must not run their handlers, which would redraw before the display
        // copy, panel and tables below are ready.
        const QSignalBlocker b1(m_gain), b2(m_reference), b3(m_cursorBox), b4(m_colorBox),
            b5(m_zoomBox);
        // A gain on a table step takes the position of the next higher step.
        m_gain->setValue(GetPosForWaveGain(d->m_info.waveGain, GainLookup::Strict));
        m_gainText->setText(QString::fromStdString(text::FormatC("%3d", d->m_info.waveGain)));
        m_reference->setCurrentIndex(m_offset - 1);
        m_cursorBox->setChecked(m_cursorOn);
        m_colorBox->setChecked(m_color);
        // The map zoom is taken from the measurement before FitZoomToWindow is called on it below.
        // A zoom of 6 becomes 4, shown as entry 3 of the box.
        m_zoom = std::max(1, std::min(4, d->GetZoom()));
        m_zoomBox->setCurrentIndex(m_zoom - 1);
    }
    m_prevZoom = m_zoom;
    // The image fits the panel while the window is open.
    d->FitZoomToWindow(420, 300);
    // The copy comes before MakeWave, which takes it as an argument.
    TakeDisplayCopy();
    const int W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight;
    m_pixel = pixelpanel::OpeningPixel(*d);
    m_wave = pixelpanel::MakeWave(*d, m_pixel, m_display);
    m_drag.Release();
    m_panel = imagefile::NewImage(430, 820, QImage::Format_RGB32);
    m_tables.Allocate(W, H);
    // On a first opening, or after OnClose, m_map is still null. OnRecalc then fills the tables
    // and draws the panel but skips the map, which is drawn below once its size and palette are
    // set.
    OnRecalc();
    // At least 400 high: the colour bar ends at 276 and its labels below it.
    m_mapSize = QSize(m_zoom * W + 70, std::max(400, m_zoom * H + 130));
    mapcolor::LoadApdMapTable(m_palette, d->m_palette);
    DrawMapBitmap();
    UpdateMapWindow();
}

void CDlgTimeConst::OnRecalc()
{
    CRmData* d = GetData();
    if (!d)
        return;
    // m_display holds the settings as of the opening or the last reload, while d->m_info is the
    // measurement's live block. No offset is passed, since the tables cover the three choices
    // together.
    ComputeTimeConstants(d->m_frames, d->m_background, d->m_geometry, m_display, d->m_info,
                         m_tables);
    DrawWavePanel();
    if (!m_map.isNull()) {
        DrawMapBitmap();
        UpdateMapWindow();
    }
}

void CDlgTimeConst::OnReloadSettings()
{
    // A reload redraws the panel alone. The tables and the map keep their values until OnRecalc
    // runs.
    if (!GetData())
        return;
    GetData()->FitZoomToWindow(420, 300);
    const int gain = m_display.waveGain;
    TakeDisplayCopy();
    m_display.waveGain = gain;  // the gain bar keeps its place
    DrawWavePanel();
}

void CDlgTimeConst::DrawWavePanel()
{
    CRmData* d = GetData();
    // The setters can call this before OnInitDialog or after OnClose; without a panel or wave it
    // does nothing.
    if (!d || m_panel.isNull() || !m_wave)
        return;
    m_panel.fill(Qt::white);
    QPainter p(&m_panel);
    pixelpanel::DrawImageAndWave(p, *d, *m_wave, m_pixel, m_display);
    // The tables are stored row by row. If the pixel lies outside them, the text shows -1 and the
    // peak counts as frame 0.
    const std::size_t i = std::size_t(m_pixel.y()) * d->m_geometry.roiWidth + m_pixel.x();
    const double tau = i < ShownTable().size() ? ShownTable()[i] : -1;
    const int peak = i < m_tables.peak.size() ? m_tables.peak[i] : 0;
    const int start = m_display.startFrame, end = m_display.endFrame;
    const int box = m_display.waveSize;
    const float dt = d->m_geometry.samplingTime;
    // Both marker lines divide by the frame range, so an empty range gets none.
    if (end != start) {
        QPen dotted(QColor(0, 127, 0), 1, Qt::DotLine);
        p.setPen(dotted);
        // Scales frames to the plot, which starts at x = 20 and is box pixels wide. With frames 0
        // to 500, a box of 300 and the peak at frame 100, xp is 100 * 300 / 500 + 20 = 80. With 1
        // ms per frame and tau = 50, the second line falls at 150 * 300 / 500 + 20 = 110.
        const int xp = (peak - start) * box / (end - start) + 20;
        // A time constant beyond the range saturates the conversion: + 20
        // where it cannot wrap.
        const int xd =
            AddSat(TruncD(((peak - start) * double(dt) + tau) * box / ((end - start) * double(dt))), 20);
        p.drawLine(xp, 300, xp, 400);
        p.drawLine(xd, 300, xd, 400);
    }
    p.setPen(Qt::black);
    p.drawText(20, 300,
               QString::fromStdString(text::FormatC("(%3d,%3d)", m_pixel.x(), m_pixel.y())));
    p.drawText(20, 450,
               QString::fromStdString(
                   text::FormatC("TimeConst(Peak+%dfrm/Peak) = %.3f msec", m_offset, tau)));
    p.drawText(
        20, 470,
        QString::fromStdString(text::FormatC("Max = %.3f, Min = %.3f", m_tables.max[m_offset - 1],
                                             m_tables.min[m_offset - 1])));
    if (m_panelView)
        m_panelView->update();
}

void CDlgTimeConst::DrawMapBitmap(bool afterZoom)
{
    // Renders m_map but does not touch the map window, so callers follow with UpdateMapWindow to
    // pass on the new size and repaint.
    const CRmData* d = GetData();
    if (!d)
        return;
    const int z = m_zoom, W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight;
    const auto n = std::size_t(m_offset - 1);
    // Without its buffers the map window stays empty (white) until a later
    // drawing gets them.
    const auto failed = [this](const char* message) {
        // The white image is not null, so a later OnRecalc still sees a map to redraw and tries
        // again.
        m_map = imagefile::NewImage(m_mapSize, QImage::Format_RGB32);
        m_map.fill(Qt::white);
        msg::Report(message);
    };
    DibBuffer picture, bar;
    try {
        RenderTimeConstMap(m_tables.tau[n], m_tables.max[n], m_tables.min[n], d->m_background,
                           d->m_geometry, d->m_info, z, m_color, m_palette.palette, picture);
    } catch (const std::bad_alloc&) {
        failed(afterZoom ? "Error[DLG(TimeConstMap) 0642]: memory error"
                         : "Error[DLG(TimeConst) 0642]: memory error");
        return;
    }
    try {
        RenderMapColourBar(m_color, m_palette.palette, bar);
    } catch (const std::bad_alloc&) {
        failed("Error[DLG(TimeConst) 0632]: memory error");
        return;
    }
    QFont font;
    font.setPixelSize(16);
    const std::string upper = text::FormatC("%.2f", m_tables.max[n]), lower = text::FormatC("%.2f", m_tables.min[n]);
    // The labels right of the bar widen the picture where they need it.
    const int labelX = z * W + 30;
    // With zoom 3, a width of 100 and the opening width of 370, labelX is 330 and 40 pixels remain
    // for the labels. The widening applies to this image alone; m_mapSize stays as it was.
    const int overflow = BarLabelOverflow(font, {upper, lower, "msec"}, m_mapSize.width() - labelX);
    m_map = imagefile::NewImage(m_mapSize + QSize(overflow, 0), QImage::Format_RGB32);
    m_map.fill(Qt::white);
    QPainter p(&m_map);
    // The origin (10, 20) is also used by InMap, the mouse handlers and the marker drawing. Moving
    // the picture means changing it in each of them, or clicks and marker no longer match the map.
    p.drawImage(QRect(10, 20, z * W, z * H), picture.ToQImage());
    p.drawImage(QRect(z * W + 20, 20, 10, 256), bar.ToQImage());
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(z * W + 20, 20, 10, 256));
    p.setFont(font);
    p.drawText(labelX, 20, QString::fromStdString(upper));
    p.drawText(labelX, 270, QString::fromStdString(lower));
    p.drawText(labelX, 285, "msec");
}

void CDlgTimeConst::UpdateMapWindow()
{
    if (!m_mapWindow)
        return;
    // The marker is put on m_pixel just when the window is about to appear. While it is visible,
    // redraws leave the marker where it is. A call on a hidden map window brings it back.
    if (!m_mapWindow->isVisible()) {
        m_mapWindow->SetCursor(0, m_pixel);
        m_mapWindow->setFixedSize(m_map.size());
        dialogs::PlaceBesideWhenShown(*m_mapWindow, *this);
        m_mapWindow->show();
    }
    m_mapWindow->setFixedSize(m_map.size());
    m_mapWindow->update();
}

void CDlgTimeConst::SetReferenceOffset(int n)
{
    m_offset = std::clamp(n, 1, 3);
    // When the call comes from the list, the index already matches. Otherwise the list is brought
    // into line with its signal held back, so this method is not entered a second time.
    if (m_reference && m_reference->currentIndex() != m_offset - 1) {
        const QSignalBlocker b(m_reference);
        m_reference->setCurrentIndex(m_offset - 1);
    }
    // Changing the offset needs no calculation, as its table is already filled; it just selects
    // another one.
    DrawWavePanel();
    DrawMapBitmap();
    UpdateMapWindow();
}

void CDlgTimeConst::SetColor(bool on)
{
    m_color = on;
    DrawMapBitmap();
    UpdateMapWindow();
}

void CDlgTimeConst::SetCursorOn(bool on)
{
    // The marker is not in m_map, so a repaint is enough.
    m_cursorOn = on;
    UpdateMapWindow();
}

void CDlgTimeConst::SetZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, 4);
    // Choosing the same zoom again skips the rendering. The marker is kept in image pixels, not
    // screen pixels, so it needs no conversion when the zoom changes.
    if (zoom == m_prevZoom || !GetData())
        return;
    m_zoom = m_prevZoom = zoom;
    const auto& g = GetData()->m_geometry;
    // The labels start at zoom * width + 30, which leaves 70 pixels for them. For a 100 x 80 image
    // at zoom 4 the size is 500 x 450; at zoom 2 the minimum height of 400 applies.
    m_mapSize = QSize(zoom * g.roiWidth + 100, std::max(400, zoom * g.roiHeight + 130));
    DrawMapBitmap(true);
    UpdateMapWindow();
}

void CDlgTimeConst::OnGainScroll(int position)
{
    position = std::clamp(position, 0, 46);
    // The gain goes into the display copy, so just the wave panel is redrawn; tables and map stay.
    m_display.waveGain = GetWaveGainForPos(position);
    if (m_gainText)
        m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_display.waveGain)));
    DrawWavePanel();
}

void CDlgTimeConst::MoveCursorFromMap(QPoint pixel)
{
    // The map window has already moved its own marker, so only the panel has to follow.
    m_pixel = pixel;
    DrawWavePanel();
}

void CDlgTimeConst::PanelPress(QPoint p)
{
    m_drag.Press(m_wave.get(), p);
}

void CDlgTimeConst::PanelMove(QPoint p)
{
    // Move gets m_pixel to change; when it returns false there is nothing to redraw.
    if (!m_drag.Move(GetData(), p, m_pixel))
        return;
    DrawWavePanel();
    // A hidden map is skipped, since UpdateMapWindow gives it m_pixel when it is next shown.
    if (m_mapWindow && m_mapWindow->isVisible()) {
        m_mapWindow->SetCursor(0, m_pixel);
        m_mapWindow->update();
    }
}

void CDlgTimeConst::OnLoadColorFile(std::optional<std::string> path)
{
    if (!mapcolor::LoadApdMapFile(m_palette, std::move(path)))
        return;
    DrawMapBitmap();
    UpdateMapWindow();
}

void CDlgTimeConst::OnSaveMap(std::optional<std::string> path)
{
    // SaveMapFile gets one writer for pictures and one for CSV. The CSV holds the table values, so
    // zoom, colours and marker have no effect on it.
    SaveMapFile(*this, std::move(path), "-TimeConstMap",
                [this](const std::string& p) { return SaveMapImage(p); },
                [this](const std::string& p) {
                    // The table shown is the one written.
                    const bool ok = text::WriteLines(
                        p, TimeConstMapCsvLines(ShownTable(), m_tables.W, m_tables.H), text::LineEnd::CrLf);
                    if (!ok)
                        msg::Report("ERROR: cannot create file! (" + p + ") ");
                    return ok;
                });
}

bool CDlgTimeConst::SaveMapImage(const std::string& path)
{
    // The marker is painted into a converted copy, which keeps m_map free of it for later painting
    // and saving.
    QImage image = m_map.convertToFormat(QImage::Format_RGB888);
    if (m_cursorOn && GetData() && m_mapWindow) {
        QPainter p(&image);
        DrawMapCursorMarker(p, 0, m_mapWindow->Cursor(), m_zoom, {QPoint(10, 20)}, GetData()->m_info);
    }
    // A path that is not of the JPEG kind is written as BMP, whatever its extension. An empty
    // reason from Save means success.
    const bool jpg = MapFileKindOf(path) == MapFileKind::Jpg;
    if (const std::string reason = imagefile::Save(image, path, jpg ? "JPG" : "BMP"); !reason.empty()) {
        msg::Report("Error[DLG(TimeConst) 0630]: Save image failed:\n" + reason);
        return false;
    }
    return true;
}

void CDlgTimeConst::OnClose()
{
    // Clearing these also resets the tests elsewhere: a null wave or panel stops DrawWavePanel,
    // and a null m_map makes the next opening draw the map at its own step. Offset, colour and
    // cursor switches keep their values, and OnInitDialog puts them back into the controls.
    m_wave.reset();
    m_panel = QImage();
    m_map = QImage();
    m_tables = TimeConstTables();
    if (m_mapWindow)
        m_mapWindow->hide();
}

void CDlgTimeConst::OnDestroyWindow()
{
    if (m_mapWindow)
        m_mapWindow->hide();
}
