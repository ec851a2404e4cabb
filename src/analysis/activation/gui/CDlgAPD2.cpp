/*
 * Computes activation-to-repolarisation durations of many beats for each pixel of a region, or for
 * one loaded region of interest, and shows them as waves, a histogram and maps. Compute fills
 * m_tables from m_infoCopy, a private copy of the measurement's settings, and from m_settings;
 * DrawWavePanel paints one slot into m_panel, while UpdateColorRanges, DrawMaps and FillMapWindow,
 * in that order, carry the means and deviations to the map window. Moving a bar redraws at most
 * the panel, so the tables can be older than the settings shown, and m_computedInfo,
 * m_computedSettings and m_computedRoiWave remember what they were made with. Code that indexes
 * the tables checks TablesFit or the slot first, because the measurement's region can change while
 * the window is open.
 */
#include "analysis/activation/gui/CDlgAPD2.h"
#include "analysis/activation/gui/MapColorFile.h"

#include "analysis/activation/ApdMultiPanel.h"
#include "analysis/activation/ApdSinglePicture.h"
#include "analysis/activation/ApdWavePanel.h"
#include "analysis/activation/gui/ApdDialogParts.h"
#include "analysis/activation/gui/MapFileSave.h"
#include "analysis/activation/gui/PanelScrolling.h"
#include "analysis/activation/gui/StepBar.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "canvas/DrawingObjects.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "kernels/PixelWave.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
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
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The controls stand in a column right of the 430 x 820 panel.
QRect At(int x, int y, int w, int h) { return QRect(440 + x, y, w, h); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

QColor Colour(std::uint32_t c) { return pickdialog::ColorOf(c); }

// Text drawn with its baseline at y (its top at y with `Top`): left-aligned,
// right-aligned or centred on x. `Clear` draws it on a white box of its
// size, over what the panel drew there before.
enum class Align { Left, Right, Centre };
// Top and Clear are separate bits, so both can be given together; Baseline is merely the absence
// of Top.
enum TextFlag { Baseline = 0, Top = 1, Clear = 2 };
void TextAt(QPainter& p, int x, int y, const std::string& s, Align a = Align::Left, int flags = Baseline)
{
    const QString t = Q(s);
    // The drawing calls below take a baseline, so the font's ascent moves it down until the tops
    // of the letters stand at y.
    if (flags & Top)
        y += p.fontMetrics().ascent();
    const Qt::Alignment h = a == Align::Left ? Qt::AlignLeft : a == Align::Right ? Qt::AlignRight : Qt::AlignHCenter;
    // The room of 100000 pixels to either side is far wider than the panel, so these labels keep
    // their natural width. The two lines of rates in DrawWavePanel pass a real limit instead.
    if (flags & Clear)
        DrawTextClear(p, x, y, t, x - 100000, x + 100000, h);
    else
        DrawTextInRoom(p, x, y, t, x - 100000, x + 100000, h);
}

}  // namespace

// The map window's object lives as long as this one, but the window itself is opened by
// ShowMapWindow. The other methods therefore ask m_map->IsOpen() and do not test the pointer.
CDlgAPD2::CDlgAPD2(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_APD2_CLOSED, .sendClosed = true})
{
    BuildControls();
    m_map = std::make_unique<CDlgAPD2Map>(doc, this, HubId());
    AddPanel(*m_map);
}

// The map window holds raw pointers into this object's vectors, so it is closed while those
// members still exist.
CDlgAPD2::~CDlgAPD2() { m_map->DestroyWindow(); }

// Places the controls at fixed coordinates and gives each one that is looked up later its numeric
// id as object name, which is how Control and OnScroll find it. The calls must stay in order from
// top to bottom, since the shift for tall bars builds up on the way.
void CDlgAPD2::BuildControls()
{
    // The panel and the controls right of it on one page, which scrolls
    // where the screen is lower than the page.
    m_page = new PictureView(this, [this] { return PanelImage(); },
                             {[this](QPoint c) { PanelPress(c); }, [this](QPoint c) { PanelMove(c); },
                              [this] { PanelRelease(); }});
    m_page->setMouseTracking(true);
    QWidget* const page = m_page;
    auto button = [page](const char* text, int id, QRect r) { return apddialog::Button(page, text, id, r); };
    auto label = [page](const char* text, QRect r, const char* id = nullptr) {
        return pickdialog::Text(page, text, r, id);
    };
    // The window steps each bar itself. A vertical bar is as tall as its
    // thumb and a page on either side need; the rows under it move down by
    // what it grows, so nothing overlaps.
    int down = 0;
    // Reads the shift at the moment of the call, so a control placed before rowDone stands on the
    // old row height and one placed after it on the new one.
    const auto Below = [&down](int x, int y, int w, int h) { return At(x, y + down, w, h); };
    int grow = 0;
    // Makes a bar at least as large as its minimum size. A vertical bar that needs 60 pixels where
    // 44 were asked for records a growth of 16 for rowDone; a horizontal bar widens in place and
    // moves nothing.
    auto bar = [this, page, &grow](Qt::Orientation o, int id, QRect r, int lo, int hi) {
        auto* b = stepbar::Make(page, lo, hi, QString::number(id).toLatin1().constData(), o);
        if (o == Qt::Vertical) {
            grow = std::max(grow, b->minimumHeight() - r.height());
            r.setHeight(std::max(r.height(), b->minimumHeight()));
        } else {
            r.setWidth(std::max(r.width(), b->minimumWidth()));
        }
        b->setGeometry(r);
        // The signal comes for user actions and not for setValue, so the values set by
        // OnInitDialog and ShowStartFrame do not come back through OnScroll.
        connect(b, &QScrollBar::actionTriggered, this, [this, id](int a) { OnScroll(id, a); });
        return b;
    };
    // Bars of one row stand side by side, so the rows below move by the largest growth among them,
    // not by the sum. Resetting grow keeps one row's growth from being counted again in the next.
    const auto rowDone = [&down, &grow] {
        down += grow;
        grow = 0;
    };
    auto edit = [page](int id, QRect r) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QString::number(id));
        e->setGeometry(r);
        return e;
    };
    connect(button("Canvas setting\nreload", 1339, Below(0, 8, 90, 36)), &QPushButton::clicked, this,
            [this] { OnReload(); });
    label("** Please push when you change the setting on [control]page such as [start frm],[end frm],etc. ",
          Below(96, 4, 150, 48));
    label("(0). Select wave gain & start for raw wave.", Below(0, 56, 240, 16));
    label("Gain", Below(0, 76, 30, 14));
    m_rawGainBar = bar(Qt::Vertical, 1218, Below(70, 74, 16, 44), 0, 46);
    m_rawGainText = label("100", Below(32, 90, 34, 14), "1284");
    m_rawGainText->setAlignment(Qt::AlignRight);
    label("Start Frm", Below(96, 76, 60, 14));
    m_startEdit = edit(1103, Below(160, 74, 50, 20));
    connect(m_startEdit, &QLineEdit::editingFinished, this, [this] { OnStartFrameEdited(); });
    // The range stays 0 to 0 until OnInitDialog knows the number of frames.
    m_startBar = bar(Qt::Horizontal, 1176, Below(96, 100, 140, 16), 0, 0);
    rowDone();
    label("(1). Select wave gain & threshold \n       for deriv wave.", Below(0, 124, 240, 30));
    label("Gain", Below(0, 158, 30, 14));
    m_derivGainBar = bar(Qt::Vertical, 1561, Below(70, 156, 16, 44), 0, 46);
    m_derivGainText = label("100", Below(32, 172, 34, 14), "1285");
    m_derivGainText->setAlignment(Qt::AlignRight);
    label("threshold", Below(96, 158, 60, 14));
    // This bar runs backwards: its position is 101 minus the percentage, so 100 % stands at
    // position 1, the top.
    m_thresholdBar = bar(Qt::Vertical, 1220, Below(200, 156, 16, 44), 1, 100);
    m_thresholdText = label("100", Below(160, 172, 34, 14), "1286");
    m_thresholdText->setAlignment(Qt::AlignRight);
    rowDone();
    label("(2). Select base Line setting", Below(0, 206, 240, 14));
    m_baseRadio = apddialog::BaselineRadios(
        page, {Below(14, 222, 60, 16), Below(14, 240, 230, 16), Below(40, 258, 60, 16), Below(110, 258, 60, 16)},
        [this](int id) { SetBaseline(id); });
    // "Auto" stands disabled, as the window's template has it.
    m_baseRadio[0]->setEnabled(false);
    label("(3). Select Repolarization Time(%)", Below(0, 280, 240, 14));
    m_repolEdit = edit(1290, Below(40, 300, 36, 20));
    m_repolEdit->setReadOnly(true);
    label("%", Below(80, 302, 12, 14));
    m_repolBar = bar(Qt::Vertical, 1221, Below(100, 296, 16, 44), 1, 100);
    rowDone();
    label("(4).", Below(0, 348, 24, 14));
    auto* fix = new QCheckBox("Fix time", page);
    fix->setObjectName("1722");
    fix->setGeometry(Below(28, 346, 70, 16));
    // The clicked signal comes from the user's click and not from setChecked, so preparing the
    // boxes in OnInitDialog does not run SetOption.
    connect(fix, &QCheckBox::clicked, this, [this](bool on) { SetOption(1722, on); });
    m_fixEdit = edit(1721, Below(100, 344, 60, 20));
    label("msec", Below(164, 346, 30, 14));
    connect(button("Set", 1028, Below(196, 344, 40, 20)), &QPushButton::clicked, this, [this] { OnSetFixTime(); });
    label("overlapping for raw wave", Below(28, 368, 200, 14));
    connect(button("ReCalc && Redraw APD Map", 1232, Below(0, 388, 236, 26)), &QPushButton::clicked, this,
            [this] { OnRecalc(); });
    connect(button("Load pt", 1056, Below(0, 418, 80, 22)), &QPushButton::clicked, this,
            [this] { OnLoadRoiPoints(); });
    auto* box = new QGroupBox("APD Map Option", page);
    box->setGeometry(Below(0, 446, 240, 252));
    // The group box is a sibling of the controls it frames, not their parent. It goes to the
    // bottom of the stacking order so that it neither covers them nor takes their clicks.
    box->lower();
    const char* checkTexts[3] = {"Cursor ON", "Contour line", "Color"};
    const int checkIds[3] = {1494, 1492, 1039};
    for (int i = 0; i < 3; ++i) {
        auto* c = new QCheckBox(checkTexts[i], page);
        c->setObjectName(QString::number(checkIds[i]));
        c->setGeometry(Below(10, 466 + 18 * i, 110, 16));
        const int id = checkIds[i];
        connect(c, &QCheckBox::clicked, this, [this, id](bool on) { SetOption(id, on); });
    }
    auto* mapControl = new QCheckBox("Map Control", page);
    mapControl->setObjectName("1493");
    mapControl->hide();
    auto* tile = new QComboBox(page);
    tile->setObjectName("1539");
    tile->addItems({"horizontal", "vertical"});
    tile->hide();
    label("Tile", Below(130, 466, 30, 14))->hide();
    connect(button("Load CSV File", 1502, Below(130, 484, 100, 22)), &QPushButton::clicked, this,
            [this] { OnLoadColorTable(); });
    label("Zoom", Below(130, 514, 34, 14));
    m_zoomCombo = new QComboBox(page);
    m_zoomCombo->setObjectName("1535");
    m_zoomCombo->addItems({" x1", " x2", " x3", " x4"});
    m_zoomCombo->setGeometry(Below(168, 512, 62, 20));
    // The activated signal comes from the user's choice alone, so SetZoom can set the list's index
    // without being called again. Index 0 is zoom 1.
    connect(m_zoomCombo, &QComboBox::activated, this, [this](int i) { SetZoom(i + 1); });
    auto* autoRange = new QCheckBox("auto Max&&Min", page);
    autoRange->setObjectName("1729");
    autoRange->setGeometry(Below(10, 522, 116, 16));
    connect(autoRange, &QCheckBox::clicked, this, [this](bool on) { SetOption(1729, on); });
    auto* mean = new QGroupBox("Mean", page);
    mean->setGeometry(Below(6, 540, 112, 70));
    mean->lower();
    auto* sd = new QGroupBox("Standard Deviation", page);
    sd->setGeometry(Below(122, 540, 112, 70));
    sd->lower();
    // The order is mean maximum, mean minimum, deviation maximum, deviation minimum.
    // UpdateColorRanges and ShowRanges address the fields by these positions, so all three must
    // change together.
    const int rangeIds[4] = {1726, 1725, 1727, 1728};
    for (int i = 0; i < 4; ++i) {
        // The first two fields go in the left box and the last two in the right one, with the
        // maximum above the minimum: i = 3 gives gx = 122 and gy = 558 + 24 = 582.
        const int gx = i < 2 ? 6 : 122, gy = 558 + 24 * (i % 2);
        label(i % 2 == 0 ? "Max" : "Min", Below(gx + 6, gy + 2, 30, 14));
        m_rangeEdits[std::size_t(i)] = edit(rangeIds[i], Below(gx + 40, gy, 66, 20));
    }
    connect(button("Save APD Map", 1243, Below(10, 618, 110, 24)), &QPushButton::clicked, this,
            [this] { OnSaveApdMap(); });
    label("(5).", Below(0, 706, 24, 14));
    connect(button("Save this window", 1055, Below(28, 702, 110, 24)), &QPushButton::clicked, this,
            [this] { OnSaveWindow(); });
    connect(button("overlapping for raw wave\n Save CSV", 1054, Below(0, 730, 160, 36)), &QPushButton::clicked,
            this, [this] { OnSaveOverlapCsv(); });
    connect(button("Export\n APD values", 1260, Below(164, 730, 76, 36)), &QPushButton::clicked, this,
            [this] { OnExportApdValues(); });
    // The program's help: the window has none of its own.
    connect(button("Help", 57670, Below(0, 790, 80, 24)), &QPushButton::clicked, this,
            [this] { Doc().Commands().Run(ID_HELP); });
    connect(button("Close", 1419, Below(150, 790, 80, 24)), &QPushButton::clicked, this, [this] { OnCloseButton(); });
    // The page grows by the whole shift collected above; otherwise the lowest buttons would lie
    // outside the area that can be scrolled to.
    m_page->resize(440 + 250, 830 + down);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panelscroll::Scrolling(page));
}

// Gives null for an id that no control carries. Callers that cast the result without a test rely
// on BuildControls having made that control.
QWidget* CDlgAPD2::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// The window computes and draws with this copy. Changes on the control page therefore arrive only
// when it is taken again, and the gain and start frame chosen here are not written back to the
// measurement.
void CDlgAPD2::TakeSnapshot()
{
    m_infoCopy = processing::PlainWaveChartInfo(GetData()->m_info);
}

// True when the tables were made for the region size and frame count the measurement has now.
// Without a measurement, or with empty tables, it is false, so callers can use it as their single
// guard before indexing.
bool CDlgAPD2::TablesFit() const
{
    const CRmData* d = GetData();
    return d && m_tables.W == d->m_geometry.roiWidth && m_tables.H == d->m_geometry.roiHeight &&
           m_tables.T == d->m_geometry.frameCount && !m_tables.perSlot.empty();
}

// Prepares the controls, the panel and the first computation each time the window is opened. The
// measurement must already be set, as it is used here without a test. The tables, mask,
// computation, panel, colour ranges and maps follow in that order, each step using the result of
// those before it.
void CDlgAPD2::OnInitDialog()
{
    CRmData* d = GetData();
    const int T = d->GetFrameCount();
    setWindowTitle(Q(text::FormatC("Show APD multi(%s)", d->GetName().c_str())));
    m_rawGain = d->m_info.waveGain;
    m_rawGainPos = GetPosForWaveGain(m_rawGain, GainLookup::Strict);
    m_rawGainBar->setValue(m_rawGainPos);
    m_rawGainText->setText(Q(text::FormatC("%3d", m_rawGain)));
    // The range must be set before ShowStartFrame, because a scroll bar limits its value to its
    // range and would stay at 0.
    m_startBar->setRange(0, std::max(T - 1, 0));
    // The derivative starts at ten times the raw wave's gain, so a raw gain of 100 gives 1000.
    // From then on the two bars move independently.
    m_derivGain = 10 * m_rawGain;
    m_derivGainPos = GetPosForWaveGain(m_derivGain, GainLookup::Strict);
    m_derivGainBar->setValue(m_derivGainPos);
    m_derivGainText->setText(Q(text::FormatC("%3d", m_derivGain)));
    // The bar is reversed: a threshold of 30 % puts it at position 71.
    m_thresholdBar->setValue(101 - m_settings.derivThresholdPercent);
    m_thresholdText->setText(QString::number(m_settings.derivThresholdPercent));
    apddialog::ShowBaseline(m_baseRadio, m_settings.manualBaseline, m_settings.baselineMean);
    m_repolBar->setValue(m_settings.repolPercent);
    m_repolEdit->setText(QString::number(m_settings.repolPercent));
    static_cast<QCheckBox*>(Control(1494))->setChecked(m_cursorOn);
    static_cast<QCheckBox*>(Control(1492))->setChecked(m_contour);
    static_cast<QCheckBox*>(Control(1039))->setChecked(m_colour);
    // The list has four entries, so a zoom outside 1 to 4 is brought to the nearest one before it
    // serves as an index.
    m_zoom = std::clamp<int>(d->GetZoom(), 1, 4);
    m_zoomCombo->setCurrentIndex(m_zoom - 1);
    m_settings.fixTime = false;
    static_cast<QCheckBox*>(Control(1722))->setChecked(false);
    m_fixEdit->setEnabled(false);
    Control(1028)->setEnabled(false);
    m_autoRange = true;
    static_cast<QCheckBox*>(Control(1729))->setChecked(true);
    for (QLineEdit* e : m_rangeEdits)
        e->setEnabled(false);
    // Comes after m_zoom was read, so the map starts from the zoom the measurement had and not
    // from the one fitted to this panel.
    FitZoom(*d);
    TakeSnapshot();
    ShowStartFrame();
    m_cursor = QPoint(d->m_geometry.roiWidth / 2, d->m_geometry.roiHeight / 2);
    // The point starts at the measurement's first wave that is not analog. If there is none, it
    // stays in the middle of the region, for example (64, 64) in one of 128 x 128.
    for (const auto& w : d->m_waves)
        if (w && !w->IsAnalog()) {
            m_cursor = w->GetPoint();
            break;
        }
    // A point outside the region is kept on its edge.
    m_cursor = QPoint(std::clamp(m_cursor.x(), 0, std::max(d->m_geometry.roiWidth - 1, 0)),
                      std::clamp(m_cursor.y(), 0, std::max(d->m_geometry.roiHeight - 1, 0)));
    m_pixelWave = std::make_unique<CRmWave>(d->m_frames, d->m_background, m_cursor, T, 0x0000FF, false,
                                            d->m_geometry);
    m_pixelWave->SetPosition(QPoint(20, 300), false);
    m_pixelWave->Compute(m_infoCopy);
    // A region loaded during an earlier opening is dropped, so the window starts with a pixel's
    // wave.
    m_roiWave.reset();
    m_roi.reset();
    m_panel = imagefile::NewImage(430, 820, QImage::Format_RGB32);
    mapcolor::LoadApdMapTable(m_palette, d->m_palette);
    m_settings.roiMode = false;
    {
        dialogs::WaitCursor wait;
        // Without tables there is nothing to compute or draw, and returning here also leaves the
        // map window unopened.
        if (!m_tables.Allocate(*d))
            return;
        BuildMultiValidMask(*d, m_tables);
        Compute(false);
        DrawWavePanel();
        // The ranges are taken from the values just computed and have to be ready before DrawMaps
        // colours by them.
        UpdateColorRanges(m_autoRange);
        DrawMaps();
    }
    ShowMapWindow();
    m_draggingWave = false;
    m_markerDrag = -1;
}

// Fills the tables with the settings in force now and rebuilds the mask on request. If the tables
// cannot be made or the computation does not succeed, it returns before the m_computed members
// change, so these go on describing the last computation that finished.
void CDlgAPD2::Compute(bool rebuildMask)
{
    CRmData* d = GetData();
    if (!d)
        return;
    if (!TablesFit()) {
        // Another window changed the region or the frames: new tables.
        if (!m_tables.Allocate(*d))
            return;
        // New tables have no mask yet, so it is built even if the caller did not ask for it.
        rebuildMask = true;
    }
    if (rebuildMask)
        BuildMultiValidMask(*d, m_tables);
    if (!ComputeMultiApdMaps(*d, m_infoCopy, m_settings, m_tables))
        return;
    // DrawWavePanel derives a slot's derivative and baselines again from these copies. With the
    // current settings instead, the curves would no longer match the stored beats as soon as a bar
    // is moved.
    m_computedInfo = m_infoCopy;
    m_computedSettings = m_settings;
    m_computedRoiWave.clear();
    // The region's wave is brought up to the current settings first, then its values are kept for
    // the panel, and last its own slot is computed from them.
    if (m_settings.roiMode && m_roiWave) {
        m_roiWave->Compute(m_infoCopy);
        m_computedRoiWave = m_roiWave->GetValues();
        ComputeRoiApd(m_computedRoiWave, m_infoCopy, m_settings, m_tables);
    }
}

// Applies the settings chosen in the window to all pixels. The mask is kept as long as the tables
// still fit, and with automatic ranges off the limits typed in the fields are used.
void CDlgAPD2::OnRecalc()
{
    CRmData* d = GetData();
    if (!d)
        return;
    {
        dialogs::WaitCursor wait;
        Compute(false);
        DrawWavePanel();
        UpdateColorRanges(m_autoRange);
        DrawMaps();
    }
    m_map->m_percent = m_settings.repolPercent;
    RefreshMapWindow();
    m_page->update();
}

// Takes the measurement's settings again, returns from the loaded region to the pixel wave, and
// computes with a new mask. If region and frame count are unchanged, an open map window keeps its
// picture until the maps are next drawn.
void CDlgAPD2::OnReload()
{
    CRmData* d = GetData();
    if (!d)
        return;
    m_settings.roiMode = false;
    FitZoom(*d);
    TakeSnapshot();
    ShowStartFrame();
    // The pixel wave was built on the former frames and geometry, so it is replaced when these
    // have changed. The point is first brought inside the new region, which may be smaller.
    if (!TablesFit() || !m_pixelWave) {
        m_cursor = QPoint(std::clamp(m_cursor.x(), 0, std::max(d->m_geometry.roiWidth - 1, 0)),
                          std::clamp(m_cursor.y(), 0, std::max(d->m_geometry.roiHeight - 1, 0)));
        m_pixelWave = std::make_unique<CRmWave>(d->m_frames, d->m_background, m_cursor, d->GetFrameCount(),
                                                0x0000FF, false, d->m_geometry);
        m_pixelWave->SetPosition(QPoint(20, 300), false);
    }
    // Has to be asked before Compute, which makes fitting tables and would hide that the region
    // had changed.
    const bool fitted = TablesFit();
    {
        dialogs::WaitCursor wait;
        Compute(true);
        DrawWavePanel();
    }
    // New region or frame count: the open map window shows the new tables,
    // never the old ones at the new size.
    if (!fitted && m_map->IsOpen()) {
        UpdateColorRanges(m_autoRange);
        DrawMaps();
        ShowMapWindow();
    }
    m_page->update();
}

// Gives the index in m_tables.perSlot of what the panel shows: the region's own slot in region
// mode, otherwise that of the pixel under the cursor. It checks no bounds, so callers test
// ShownSlotValid or the size first.
std::size_t CDlgAPD2::ShownSlot() const
{
    return m_settings.roiMode && m_roiWave ? m_tables.RoiSlot() : m_tables.Index(m_cursor.x(), m_cursor.y());
}

// Tells whether the shown slot can have results. The region's slot is not subject to the pixel
// mask and needs only existing tables.
bool CDlgAPD2::ShownSlotValid() const
{
    if (m_tables.perSlot.empty())
        return false;
    if (m_settings.roiMode && m_roiWave)
        return true;
    // The cursor can lie outside tables made for another region size, so it is tested before it
    // becomes an index into the mask.
    if (m_cursor.x() < 0 || m_cursor.y() < 0 || m_cursor.x() >= m_tables.W || m_cursor.y() >= m_tables.H)
        return false;
    return m_tables.validMask[m_tables.Index(m_cursor.x(), m_cursor.y())] != 0;
}

// The result is null once FreeResults has released the pixel wave and no region is active.
CRmWave* CDlgAPD2::ShownWave() const
{
    return m_settings.roiMode && m_roiWave ? m_roiWave.get() : m_pixelWave.get();
}

void CDlgAPD2::RecomputeShownWave()
{
    if (CRmWave* w = ShownWave())
        w->Compute(m_infoCopy);
}

// Paints the whole panel anew, from the image and raw wave at the top to the histogram at the
// bottom. It stops early when the slot lies beyond the tables, when the pixel is masked out, or
// when the slot has no mean, and what was drawn until then remains. The baseline range is not
// drawn here but by PanelImage.
void CDlgAPD2::DrawWavePanel()
{
    CRmData* d = GetData();
    if (!d || m_panel.isNull() || !m_pixelWave)
        return;
    QPainter p(&m_panel);
    p.fillRect(m_panel.rect(), Qt::white);
    d->DrawImageAt(p, QPoint(10, 10), 0);
    p.setBrush(Qt::NoBrush);
    p.setFont(platform::SuiteFont(16));
    const bool roi = m_settings.roiMode && m_roiWave;
    CRmWave* wave = ShownWave();
    if (!roi)
        wave->SetPoint(m_cursor);
    wave->Compute(m_infoCopy);
    p.setPen(Qt::black);
    // B is the width in pixels that the shown frames are spread over; a negative size counts as 0.
    const int B = std::max<int>(m_infoCopy.waveSize, 0);
    // Each curve stays in its panel: the raw wave, the derivative and the
    // beats laid over each other are 100-pixel boxes stacked under their
    // titles.
    DrawWaveInBox(p, *wave, WaveBoxPanel(QPoint(20, 300), CRmWave::DrawnBoxWidth(m_infoCopy)), 10, 10, m_infoCopy,
                  false, false, WAVE_DRAW_PREVIEW_NO_AXIS);
    const std::vector<double>& w = wave->GetValues();
    p.setPen(Qt::black);
    p.drawLine(20, 300, 20, 400);
    for (int k = 0; k <= 4; ++k)
        p.drawLine(15, 300 + 25 * k, 25, 300 + 25 * k);
    TextAt(p, 20, 300, roi ? std::string("raw wave ROI")
                           : text::FormatC("raw wave(%3d,%3d)", m_cursor.x(), m_cursor.y()));
    // The tables may be empty or made for another size, so the index is compared with their length
    // before any slot is read.
    if (ShownSlot() >= m_tables.perSlot.size())
        return;
    if (!ShownSlotValid()) {
        // Say why the derivative, the beats and the histogram are missing.
        DrawLeftOutPointNote(p, m_cursor.x(), m_cursor.y(), m_tables.maskFrame, m_tables.validCount,
                             d->m_info.unsignedDisplay != 0 ? 520 : 470, m_panel.width() - 4);
        return;
    }
    const ApdMultiSlot& slot = m_tables.perSlot[ShownSlot()];
    // The slot's derivative and baselines, from the wave of the last computation.
    ApdMultiSlotDetail detail;
    // The slot supplies beats and repolarisations; the derivative and baselines are worked out
    // again for this one slot. A region uses its saved values because its wave may since have been
    // recomputed with another gain or start frame, while a pixel's wave is read again under the
    // saved settings.
    if (roi) {
        ComputeApdSlot(m_computedRoiWave.data(), int(m_computedRoiWave.size()), m_computedInfo, m_computedSettings,
                       &detail);
    } else {
        const std::vector<double> at =
            pixelwave::PointWave(d->m_frames, d->m_background, d->m_geometry,
                                 pixelwave::PixelWaveSettings::From(m_computedInfo, d->m_geometry), m_cursor);
        ComputeApdSlot(at.data(), int(at.size()), m_computedInfo, m_computedSettings, &detail);
    }
    const float dt = d->m_geometry.samplingTime;
    const int T = int(detail.smoothedDeriv.size());
    // Both ends are kept within the samples that exist: with 1000 samples an end frame of 1200
    // becomes 999. The inner maximum keeps the upper limit from falling below 0 when there are
    // none.
    const int a = std::clamp<int>(m_infoCopy.startFrame, 0, std::max(T - 1, 0));
    const int e = std::clamp<int>(m_infoCopy.endFrame, 0, std::max(T - 1, 0));
    // Derivative with threshold and beats.
    const int y0 = d->m_info.unsignedDisplay != 0 ? 520 : 470;
    const double G = -double(m_derivGain);
    p.setPen(Qt::black);
    // The box reaches 50 pixels to either side of the zero line, so a zero line at 470 gives an
    // axis from 420 to 520.
    p.drawLine(20, y0 - 50, 20, y0 + 50);
    for (int k = 0; k <= 4; ++k)
        p.drawLine(15, y0 - 50 + 25 * k, 25, y0 - 50 + 25 * k);
    p.drawLine(20, y0, 20 + B, y0);
    for (int k = 1; k <= 9; ++k)
        p.drawLine(20 + k * B / 10, y0 - 5, 20 + k * B / 10, y0 + 5);
    TextAt(p, 20, y0 - 50, "derive wave");
    // Equal ends leave no span to spread over the width, and without samples the first read would
    // be out of range.
    if (a != e && T > 0) {
        PanelClip clip(p, WaveBoxPanel(QPoint(20, y0 - 50), B));
        p.setPen(QPen(QColor(0, 0, 255), 1));
        QPoint last(20, ApdDerivY(y0, G, detail.smoothedDeriv[std::size_t(a)]));
        for (int t = a + 1; t <= e; ++t) {
            const QPoint next(ApdPanelX(t, a, e, B), ApdDerivY(y0, G, detail.smoothedDeriv[std::size_t(t)]));
            p.drawLine(last, next);
            last = next;
        }
        p.setPen(QPen(QColor(0, 127, 0), 1, Qt::DotLine));
        // The threshold is a share of the slot's lowest derivative: 30 % of -2.0 puts the line at
        // -0.6. It uses the current setting, so it follows the bar at once, while the beat lines
        // stay where the last computation found them.
        const int ty = ApdDerivY(y0, G, m_settings.derivThresholdPercent * slot.minDeriv / 100);
        p.drawLine(20, ty, 20 + B, ty);
        for (std::int32_t b : slot.beats) {
            const int x = ApdPanelX(b, a, e, B);
            p.drawLine(x, y0 - 50, x, y0 + 50);
        }
    }
    // The beats laid over each other (the last beat is left out); their
    // title and length label after them, readable over them.
    const int L = m_settings.fixTime ? m_settings.fixTimeFrames : slot.cycleLength;
    const double g2 = m_infoCopy.inverse ? double(m_infoCopy.waveGain) : -double(m_infoCopy.waveGain);
    // Each beat is drawn relative to its own baseline, so all of them share the zero line at y 590
    // and can be compared.
    auto overlapY = [&](double v, double base) { return ApdDerivY(590, -g2, v - base); };
    if (L > 0) {
        PanelClip clip(p, WaveBoxPanel(QPoint(20, 540), B));
        // Marks the point three tenths into the overlaid length, cut to a whole frame: a length of
        // 205 gives 61.
        const int off = TruncD(L * 0.3);
        for (const ApdOverlapBeat& ob : ApdOverlapBeats(slot.beats, L, e)) {
            const std::size_t k = std::size_t(ob.index);
            // A beat without a stored baseline, or with an index of 200 or more, is drawn relative
            // to 0.
            const double base = k < detail.baselines.size() && k < 200 ? detail.baselines[k] : 0.0;
            // The colours repeat after seven beats, and a beat's repolarisation line below takes
            // the same colour as its curve.
            const QColor c = Colour(WAVE_COLORS[k % 7]);
            p.setPen(QPen(c, 1));
            QPoint last(20, overlapY(w[std::size_t(ob.start)], base));
            for (int t = ob.start + 1; t <= ob.start + L - 1 && t < int(w.size()); ++t) {
                // Stretches L frames over B pixels: with L = 200 and B = 400, the 50th frame after
                // the start falls at x = 20 + 100 = 120. The product is formed in 64 bits so that
                // a long beat cannot overflow it before the division.
                const QPoint next(int(20 + std::int64_t(t - ob.start) * B / L), overlapY(w[std::size_t(t)], base));
                p.drawLine(last, next);
                last = next;
            }
            // A negative entry is no frame number, so such a beat gets its curve but no
            // repolarisation line.
            if (k < slot.repols.size() && slot.repols[k] >= 0) {
                p.setPen(QPen(c, 1, Qt::DotLine));
                const int x = int(20 + std::int64_t(slot.repols[k] - ob.start) * B / L);
                p.drawLine(x, 540, x, 640);
            }
        }
        p.setPen(QPen(QColor(0, 127, 0), 1, Qt::DotLine));
        const int ax = int(20 + std::int64_t(off) * B / L);
        p.drawLine(ax, 540, ax, 640);
    }
    p.setPen(Qt::black);
    TextAt(p, 20, 540, "overlapping for raw wave", Align::Left, Clear);
    p.drawLine(20, 540, 20, 640);
    for (int k = 0; k <= 4; ++k)
        p.drawLine(15, 540 + 25 * k, 25, 540 + 25 * k);
    p.drawLine(20, 590, 20 + B, 590);
    // States how long the full width lasts: 200 frames at 2 ms each read 400.00.
    TextAt(p, 20 + B, 610, text::FormatC("%.2f(msec)", double(float(L) * dt)), Align::Right, Clear);
    // The histogram of the slot's APD values.
    if (slot.mean == -1) {
        // A mean of -1 marks a slot without any duration, so only the title is drawn and no rates
        // are formed from it.
        TextAt(p, 20, 660, "histogram for APD");
        return;
    }
    const ApdRateValues r = ApdMultiRates(slot.mean, slot.sd, L, dt);
    // The two lines of values narrowed to the panel where they are wider.
    const int right = m_panel.width() - 4;
    DrawTextInRoom(p, 20, 660,
                   Q(text::FormatC("[histogram for APD]%d, Mean=%.2f, Std=%.2f, usbBPM=%.2f", slot.count, r.mean,
                                   r.sd, r.bpm)),
                   0, right);
    DrawTextInRoom(p, 20, 675,
                   Q(text::FormatC(" Bazett's=%.2f, Fridericia's=%.1f, Framingham's=%.1f", r.bazett, r.fridericia,
                                   r.framingham)),
                   0, right);
    // The counts of all slots lie one after another in a single array. With 50 bins, slot 3 takes
    // entries 150 to 199, so the array must hold at least (3 + 1) * 50 of them before the pointer
    // is formed.
    if (m_tables.binCount <= 0 || m_tables.histograms.size() < (ShownSlot() + 1) * std::size_t(m_tables.binCount))
        return;
    const std::int32_t* counts = m_tables.histograms.data() + ShownSlot() * std::size_t(m_tables.binCount);
    const ApdHistogramLayout h = ApdMultiHistogramBars(counts, m_tables.apdMin, m_tables.apdMax,
                                                       m_tables.meanBeatCount);
    // The frame and the bars end above y 780 (the rectangles leave out their
    // right and bottom edges), where the axis labels hang from.
    p.setBrush(Qt::white);
    gdi::Rectangle(p, 70, 680, 70 + h.width, 780);
    p.setBrush(QColor(0, 0, 255));
    p.setPen(QPen(QColor(0, 0, 255), 1));
    for (const ApdHistogramBar& b : h.bars)
        gdi::Rectangle(p, b.x1, b.top, b.x2, 780);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    const int Wd = h.width;
    // The axis labels hang from their points, as the rise-time window's do:
    // the counts' maximum under the rate line, the values under the plot.
    TextAt(p, 70, 780, text::FormatC("%.2f", double(float(m_tables.apdMin) * dt)), Align::Left, Top);
    TextAt(p, 70 + Wd, 780, text::FormatC("%.2f", double(float(m_tables.apdMax) * dt)), Align::Right, Top);
    // The sum is formed in 64 bits, where it cannot overflow, and halved to a whole frame: 40 and
    // 121 give 80.
    const std::int64_t mid = (std::int64_t(m_tables.apdMin) + m_tables.apdMax) / 2;
    TextAt(p, 70 + Wd / 2, 780, text::FormatC("%.2f", double(float(mid) * dt)), Align::Centre, Top);
    TextAt(p, 70 + Wd / 2, 800, text::FormatC("APD-%d (msec)", m_settings.repolPercent), Align::Centre, Top);
    TextAt(p, 70, 680, text::FormatC("%d", m_tables.meanBeatCount), Align::Right, Top);
    TextAt(p, 70, 730, "(num)", Align::Right, Top);
}

// Marks the baseline range on a copy, so m_panel keeps no trace of it and dragging a marker needs
// just a repaint, not a new drawing of the waves. Without the manual baseline or a valid slot the
// panel is returned unchanged.
QImage CDlgAPD2::PanelImage() const
{
    if (m_panel.isNull() || !m_settings.manualBaseline || !ShownSlotValid())
        return m_panel;
    QImage image = m_panel;
    QPainter p(&image);
    // Combining the bits with AND tints the range without hiding the curves: white turns to the
    // grey 192, while black stays black.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(QRect(QPoint(m_marker1X, 540), QPoint(m_marker2X, 640)));
    return image;
}

// Decides what a drag will move. The wave's point on the image is tested first, then the baseline
// markers, which can be taken only with the manual baseline and within the box of overlaid beats.
void CDlgAPD2::PanelPress(QPoint c)
{
    if (m_pixelWave && m_pixelWave->GetMarkerRect().contains(c)) {
        m_draggingWave = true;
        return;
    }
    if (m_settings.manualBaseline && c.y() >= 540 && c.y() <= 640) {
        // A marker can be taken up to 5 pixels to either side, so one at x = 100 answers from 95
        // to 105. Where both are in reach, the first one is moved.
        if (c.x() >= m_marker1X - 5 && c.x() <= m_marker1X + 5) {
            m_markerDrag = 1;
            return;
        }
        if (c.x() >= m_marker2X - 5 && c.x() <= m_marker2X + 5) {
            m_markerDrag = 2;
            return;
        }
    }
}

void CDlgAPD2::PanelMove(QPoint c)
{
    CRmData* d = GetData();
    if (!d)
        return;
    // A marker only changes its x here; the settings follow in PanelRelease. A repaint is enough
    // because PanelImage draws the range.
    if (m_markerDrag > 0) {
        (m_markerDrag == 1 ? m_marker1X : m_marker2X) = c.x();
        m_page->update();
        return;
    }
    // The rectangle starts at (10, 10), where DrawWavePanel puts the image, and both must be
    // changed together.
    if (!m_draggingWave || !QRect(QPoint(10, 10), d->GetImageRect().size()).contains(c))
        return;
    const QPoint pt = ApdPanelPixel(c, d->GetZoom());
    // Only points of the region are taken.
    if (pt.x() < 0 || pt.y() < 0 || pt.x() >= m_tables.W || pt.y() >= m_tables.H)
        return;
    m_cursor = pt;
    DrawWavePanel();
    m_page->update();
    // An open map window gets the new point too, so both windows refer to the same pixel.
    if (m_map->IsOpen()) {
        m_map->m_cursor = m_cursor;
        m_map->PlaceRangeSpinners();
    }
}

// Ends either kind of drag. Moved markers become fractions in the settings, and the durations
// change only with the next computation.
void CDlgAPD2::PanelRelease()
{
    m_draggingWave = false;
    if (m_markerDrag > 0 && m_settings.manualBaseline) {
        const int B = m_infoCopy.waveSize;
        m_settings.baselineStartFraction = ApdMarkerFraction(m_marker1X, B, m_settings.baselineStartFraction);
        m_settings.baselineEndFraction = ApdMarkerFraction(m_marker2X, B, m_settings.baselineEndFraction);
    }
    m_markerDrag = -1;
}

// Works in two directions: with fromData the limits come from the computed values and are written
// to the fields, without it the fields are read into the tables.
void CDlgAPD2::UpdateColorRanges(bool fromData)
{
    if (fromData) {
        // With no valid pixel there are no values to take limits from, so the former ones stay and
        // are shown again.
        if (m_tables.validCount > 0)
            UpdateMultiColorRanges(m_tables);
        ShowRanges();
        return;
    }
    // Text that is not a number reads as 0.
    const auto read = [&](int k) { return std::atof(m_rangeEdits[std::size_t(k)]->text().toStdString().c_str()); };
    m_tables.meanRangeMax = read(0);
    m_tables.meanRangeMin = read(1);
    m_tables.sdRangeMax = read(2);
    m_tables.sdRangeMin = read(3);
}

void CDlgAPD2::ShowRanges()
{
    const double v[4] = {m_tables.meanRangeMax, m_tables.meanRangeMin, m_tables.sdRangeMax, m_tables.sdRangeMin};
    for (int k = 0; k < 4; ++k)
        m_rangeEdits[std::size_t(k)]->setText(Q(text::FormatC("%.2f", v[k])));
}

// Neither setValue nor setText sends the signals this window listens to, so showing the frame does
// not start another redraw.
void CDlgAPD2::ShowStartFrame()
{
    m_startBar->setValue(m_infoCopy.startFrame);
    m_startEdit->setText(Q(text::FormatC("%3d", int(m_infoCopy.startFrame))));
}

// Composes the map picture from the tables, the palette and the current zoom, without computing
// anything. If the tables no longer fit the measurement, the former picture stays.
void CDlgAPD2::DrawMaps()
{
    const CRmData* d = GetData();
    if (!d || !TablesFit())
        return;
    try {
        m_picture = ComposeApdMultiPicture(*d, m_tables, m_palette.palette, m_zoom, m_colour ? 1 : 0, m_contour);
    } catch (const std::bad_alloc&) {
        // Without its buffers the picture stays white until a later drawing
        // gets them.
        m_picture.image.fill(Qt::white);
        msg::Report("Error[DLG(APD2) 0642]: memory error");
    }
}

// Hands the map window its picture together with the cursor, origins and bars that belong to it,
// so it must follow DrawMaps. The value arrays are passed as raw pointers to this object's
// vectors, which may not be resized or freed while the map window still reads them.
void CDlgAPD2::FillMapWindow()
{
    CDlgAPD2Map& mw = *m_map;
    mw.SetOwner(this);
    mw.SetData(GetData());
    mw.m_picture = m_picture.image;
    mw.m_percent = m_settings.repolPercent;
    mw.m_cursorOn = m_cursorOn;
    mw.m_zoom = m_zoom;
    mw.m_cursor = m_cursor;
    mw.m_origin1 = m_picture.layout.origin1;
    mw.m_origin2 = m_picture.layout.origin2;
    // The map window reads copies that change only here, so a computation
    // that makes new tables never leaves it reading freed ones.
    m_shownMask = m_tables.validMask;
    m_meanMap.resize(m_shownMask.size());
    m_sdMap.resize(m_shownMask.size());
    // Runs over the mask's length, so perSlot must hold at least as many entries in the same
    // order.
    for (std::size_t i = 0; i < m_shownMask.size(); ++i) {
        m_meanMap[i] = m_tables.perSlot[i].mean;
        m_sdMap[i] = m_tables.perSlot[i].sd;
    }
    mw.m_valid = m_shownMask.data();
    mw.m_values1 = m_meanMap.data();
    mw.m_values2 = m_sdMap.data();
    mw.m_bar1 = m_picture.layout.bar1;
    mw.m_bar2 = m_picture.layout.bar2;
}

// Updates the map window only if it is already open; ShowMapWindow is the one that also opens it.
void CDlgAPD2::RefreshMapWindow()
{
    if (!m_map->IsOpen() || !TablesFit())
        return;
    FillMapWindow();
    m_map->PlaceRangeSpinners();
    m_map->resize(m_picture.image.size());
    m_map->show();
}

// The window is filled before Create, so it already has its picture and values when it first
// appears.
void CDlgAPD2::ShowMapWindow()
{
    if (!GetData() || !TablesFit())
        return;
    FillMapWindow();
    CDlgAPD2Map& mw = *m_map;
    // An open map window keeps its place; a new one opens beside this one.
    const bool open = mw.IsOpen();
    if (open)
        mw.PlaceRangeSpinners();
    else
        mw.Create();
    mw.resize(m_picture.image.size());
    if (!open)
        dialogs::PlaceBesideWhenShown(mw, *this);
    mw.show();
    mw.raise();
}

// Takes the point from the map window's m_cursor and not from the argument. In region mode the
// panel goes on showing the region's wave, but the pixel wave moves along and is up to date when
// that mode ends.
void CDlgAPD2::ShowWaveAtCursor(int)
{
    const QPoint c = m_map->m_cursor;
    if (c.x() < 0 || c.y() < 0 || c.x() >= m_tables.W || c.y() >= m_tables.H)
        return;
    m_cursor = c;
    if (m_pixelWave) {
        m_pixelWave->SetPoint(m_cursor);
        m_pixelWave->Compute(m_infoCopy);
    }
    DrawWavePanel();
    m_page->update();
}

// Moves the one limit that the member pointer selects, then redraws the maps and refreshes an open
// map window. With automatic ranges on, the change lasts until the next recalculation replaces it.
void CDlgAPD2::AdjustRange(double ApdMultiTables::*end, int delta)
{
    // Reads the fields first, so limits that were typed but not yet used are not lost. The fields
    // hold two decimals, so a computed limit of 12.346 goes on as 12.35.
    UpdateColorRanges(false);
    m_tables.*end += delta;
    ShowRanges();
    DrawMaps();
    RefreshMapWindow();
}

void CDlgAPD2::AdjustMeanMax(int delta) { AdjustRange(&ApdMultiTables::meanRangeMax, delta); }

void CDlgAPD2::AdjustMeanMin(int delta) { AdjustRange(&ApdMultiTables::meanRangeMin, delta); }

void CDlgAPD2::AdjustSdMax(int delta) { AdjustRange(&ApdMultiTables::sdRangeMax, delta); }

void CDlgAPD2::AdjustSdMin(int delta) { AdjustRange(&ApdMultiTables::sdRangeMin, delta); }

// Choosing the zoom already in use does nothing. A new one redraws the maps and opens the map
// window even if it was closed.
void CDlgAPD2::SetZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, 4);
    m_zoomCombo->setCurrentIndex(zoom - 1);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    DrawMaps();
    ShowMapWindow();
}

void CDlgAPD2::SetOption(int id, bool on)
{
    switch (id) {
        case 1494:
            m_cursorOn = on;
            m_map->ShowCursors(on);
            return;
        case 1492:
        case 1039:
            (id == 1492 ? m_contour : m_colour) = on;
            // With the map window closed the choice is just remembered and takes effect when the
            // maps are next drawn.
            if (m_map->IsOpen()) {
                DrawMaps();
                ShowMapWindow();
            }
            return;
        case 1729:
            // Switches who sets the limits and opens or locks the fields accordingly. The limits
            // themselves stay until the maps are next recalculated or adjusted.
            m_autoRange = on;
            for (QLineEdit* e : m_rangeEdits)
                e->setEnabled(!on);
            return;
        case 1722:
            m_settings.fixTime = on;
            m_fixEdit->setEnabled(on);
            Control(1028)->setEnabled(on);
            return;
        default: return;
    }
}

// Changes the settings and the buttons alone; the durations keep the former baseline until the
// next computation.
void CDlgAPD2::SetBaseline(int id)
{
    apddialog::ChooseBaseline(id, m_settings.manualBaseline, m_settings.baselineMean, m_baseRadio, m_page);
}

// Takes the length for the overlaid beats from the field. The panel shows it at once, while the
// tables change only with a recalculation.
void CDlgAPD2::OnSetFixTime()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const std::string t = m_fixEdit->text().toStdString();
    char* end = nullptr;
    errno = 0;
    const float ms = std::strtof(t.c_str(), &end);
    // The end pointer stays at the start when the text does not begin with a number; anything
    // after a leading number is ignored.
    if (end == t.c_str())
        return;  // no number: the fixed length stays
    // The time becomes whole frames and the remainder is cut off: 100 ms at 3 ms per frame gives
    // 33.
    m_settings.fixTimeFrames = TruncF(ms / d->m_geometry.samplingTime);
    DrawWavePanel();
    m_page->update();
}

// Serves all five bars: works out the new position, puts it on the bar, stores the setting and
// shows its value. Cases that end with break redraw the panel, but none of them recomputes the
// tables.
void CDlgAPD2::OnScroll(int id, int action)
{
    const processing::ScrollCode code = view::control::CodeOfAction(action);
    auto* bar = static_cast<QScrollBar*>(Control(id));
    // While the signal is sent, the slider position is already the one the action proposes, but
    // the bar's value is still the old one. The position set in the cases below is therefore what
    // the bar finally takes.
    const int thumb = bar->sliderPosition();
    switch (id) {
        case 1218:
            m_rawGainPos = processing::StepGainScroll(m_rawGainPos, code, thumb);
            bar->setSliderPosition(m_rawGainPos);
            m_rawGain = GetWaveGainForPos(m_rawGainPos);
            m_rawGainText->setText(Q(text::FormatC("%3d", m_rawGain)));
            m_infoCopy.waveGain = m_rawGain;
            RecomputeShownWave();
            break;
        // The derivative's gain only scales the drawing, so unlike the raw gain it needs no new
        // computation of the wave.
        case 1561:
            m_derivGainPos = processing::StepGainScroll(m_derivGainPos, code, thumb);
            bar->setSliderPosition(m_derivGainPos);
            m_derivGain = GetWaveGainForPos(m_derivGainPos);
            m_derivGainText->setText(Q(text::FormatC("%3d", m_derivGain)));
            break;
        case 1220: {
            // Reversed: the top position is 100 %.
            const int pos = StepLevelScroll(101 - m_settings.derivThresholdPercent, code, thumb);
            bar->setSliderPosition(pos);
            // Turns the position back into a percentage: moving from position 71 to 72 lowers the
            // threshold from 30 % to 29 %.
            m_settings.derivThresholdPercent = 101 - pos;
            m_thresholdText->setText(QString::number(m_settings.derivThresholdPercent));
            break;
        }
        case 1221:
            m_settings.repolPercent = StepLevelScroll(m_settings.repolPercent, code, thumb);
            bar->setSliderPosition(m_settings.repolPercent);
            m_repolEdit->setText(QString::number(m_settings.repolPercent));
            // Returns instead of breaking, so the panel is not redrawn. The stored durations still
            // belong to the former percentage until the next computation.
            return;
        case 1176: {
            // Without a measurement the frame count passed on is 0.
            const int T = GetData() ? GetData()->GetFrameCount() : 0;
            const int a = StepStartFrameScroll(m_infoCopy.startFrame, code, thumb, T);
            m_infoCopy.startFrame = std::uint16_t(a);
            ShowStartFrame();
            RecomputeShownWave();
            break;
        }
        default: return;
    }
    DrawWavePanel();
    m_page->update();
}

void CDlgAPD2::OnStartFrameEdited()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    bool ok = false;
    const int v = m_startEdit->text().trimmed().toInt(&ok);
    // Text that is not a whole number, or a frame that does not exist, counts as 0: with 500
    // frames, 499 is taken while 500 and -1 become 0. ShowStartFrame then puts the accepted number
    // back in the field.
    const int a = ok && v >= 0 && v < d->GetFrameCount() ? v : 0;
    m_infoCopy.startFrame = std::uint16_t(a);
    ShowStartFrame();
    RecomputeShownWave();
    DrawWavePanel();
    m_page->update();
}

std::string CDlgAPD2::ExportName(const std::string& suffix) const
{
    return apddialog::ExportName(GetData(), suffix);
}

// Gives false without fitting tables or when the file cannot be written; only the second case is
// reported to the user.
bool CDlgAPD2::WriteApdMapCsv(const std::string& path)
{
    const CRmData* d = GetData();
    if (!d || !TablesFit())
        return false;
    if (!text::WriteLines(path, ApdMultiMapCsvLines(*d, m_tables, m_settings), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG(APD2) 0644]: file open error! " + path);
        return false;
    }
    return true;
}

namespace {

// The picture writer returns its reason as text, and an empty text means success. Both the map and
// the window picture are saved through here.
bool SavePicture(const QImage& image, const std::string& path)
{
    const std::string reason = SaveApdPicture(image.convertToFormat(QImage::Format_RGB888), path);
    if (reason.empty())
        return true;
    msg::Report("Error[DLG(APD) 0643]: Save image failed:\n" + reason);
    return false;
}

}  // namespace

bool CDlgAPD2::SaveMapPicture(const std::string& path) { return SavePicture(m_picture.image, path); }

void CDlgAPD2::OnSaveApdMap()
{
    // The doubled percent sign prints as one, so 90 gives the suffix "-ApdMapMulti-90%". The two
    // functions let the helper write either the picture or the table of values.
    SaveMapFile(*this, std::nullopt, text::FormatC("-ApdMapMulti-%d%%", m_settings.repolPercent),
                [this](const std::string& p) { return SaveMapPicture(p); },
                [this](const std::string& p) { return WriteApdMapCsv(p); });
}

void CDlgAPD2::OnSaveWindow()
{
    if (!GetData())
        return;
    const auto path = filedialog::AskSaveFileName(
        "bmp", ExportName(text::FormatC("-APD-%d-WaveDlg", m_settings.repolPercent)),
        "bmp Files(*.bmp)|*.bmp|jpg Files(*.jpg)|*.jpg|All Files(*.*)|*.*||");
    if (!path)
        return;
    // The whole window with its frame, as the screen shows it. Where the
    // screen is lower or narrower than the page and the window scrolls over
    // it, the whole page instead: the screen cannot show all of it.
    const QWidget* viewport = m_page->parentWidget();
    // The page's parent is the scroll area's viewport, and the area is the parent of that. Without
    // such an area, or when both bars have a maximum of 0, nothing is scrolled out of sight and
    // the screen image is complete.
    const auto* area = viewport ? qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    const bool inSight = !area || (area->verticalScrollBar()->maximum() <= 0 &&
                                   area->horizontalScrollBar()->maximum() <= 0);
    if (SavePicture(inSight ? ScreenImageOfWindow(*this) : m_page->grab().toImage(), *path))
        Doc().ShowStatusText("file saved : " + *path);
}

void CDlgAPD2::OnSaveOverlapCsv()
{
    const CRmData* d = GetData();
    if (!d || !TablesFit() || !m_pixelWave)
        return;
    const bool roi = m_settings.roiMode && m_roiWave;
    const std::string name = roi ? ExportName("-overlapping_ROI.csv")
                                 : ExportName(text::FormatC("-overlapping_%d_%d.csv", m_cursor.x(), m_cursor.y()));
    const auto path = filedialog::AskSaveFileName("csv", name, filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    const ApdMultiSlot& slot = m_tables.perSlot[ShownSlot()];
    const std::string first = ApdOverlapBackLine(*d, m_cursor.x(), m_cursor.y(), m_pixelWave->GetBackgroundValue());
    // These are the values of the wave as shown, computed with the current gain and start frame,
    // while the beats in the slot come from the last computation.
    const std::vector<double>& w = ShownWave()->GetValues();
    if (!text::WriteLines(*path, ApdOverlapCsvLines(first, slot, w, d->m_info.endFrame), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG(APD2) 0644]: file open error! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgAPD2::OnExportApdValues()
{
    const CRmData* d = GetData();
    if (!d || !TablesFit())
        return;
    const bool roi = m_settings.roiMode && m_roiWave;
    // Checked before a file name is asked for, so the user does not choose one in vain. A region
    // needs no such test because the pixel mask does not apply to it.
    if (!roi && !ShownSlotValid()) {
        msg::Report("ERROR: no APD data!");
        return;
    }
    const std::string name = roi ? ExportName("-APD_ROI.csv")
                                 : ExportName(text::FormatC("-APD_%d_%d.csv", m_cursor.x(), m_cursor.y()));
    const auto path = filedialog::AskSaveFileName("csv", name, filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    const std::vector<std::string> lines =
        ApdValuesCsvLines(d->GetName(), m_tables.perSlot[ShownSlot()], roi, m_cursor.x(), m_cursor.y(),
                          m_settings.repolPercent, d->m_geometry.samplingTime);
    if (!text::WriteLines(*path, lines, text::LineEnd::CrLf))
        msg::Report("Error[DLG(APD2) 0644]: file open error! " + *path);
}

// Reads the points of a region, computes its mean wave's slot and switches the panel to it. Region
// mode then lasts until OnReload or the next opening, and the maps of the pixels are left as they
// are.
void CDlgAPD2::OnLoadRoiPoints()
{
    CRmData* d = GetData();
    if (!d || !TablesFit())
        return;
    const auto path =
        filedialog::AskOpenFileName("csv", filedialog::SingleExtensionFilter("csv"), view::PathWithoutExtension(d->GetPath()) + "-ROI-pt.csv");
    if (!path)
        return;
    const auto lines = text::ReadHeaderLines(*path);
    if (!lines) {
        msg::Report("Error[DLG 0605]: File can not open! " + *path);
        return;
    }
    std::optional<ApdRoiRegion> region = ReadApdRoiPoints(*lines, m_tables.W, m_tables.H);
    // Without a region with points the window stays as it was.
    if (!region)
        return;
    // The wave is completed in a local object and moved into the members afterwards, so the panel
    // never meets a region that is only half set up.
    auto wave = std::make_unique<CRmWave>(d->m_frames, d->m_background, QPoint(0, 0), d->GetFrameCount(),
                                          0x0000FF, false, d->m_geometry);
    wave->SetPosition(QPoint(20, 300), false);
    // Shape 0 is given as its list of pixels, any other shape by its vertices.
    wave->SetRegion(region->shape == 0 ? region->pixels : region->vertices, region->shape);
    wave->Compute(m_infoCopy);
    m_roiWave = std::move(wave);
    m_roi = std::move(region);
    m_settings.roiMode = true;
    {
        dialogs::WaitCursor wait;
        // Keeps the same three records as Compute, so that DrawWavePanel derives the curves from
        // exactly the values the region's slot is computed from.
        m_computedRoiWave = m_roiWave->GetValues();
        m_computedInfo = m_infoCopy;
        m_computedSettings = m_settings;
        ComputeRoiApd(m_computedRoiWave, m_infoCopy, m_settings, m_tables);
        DrawWavePanel();
    }
    m_page->update();
}

// The palette is loaded first in either case; with the map window closed the new colours wait for
// the next drawing of the maps.
void CDlgAPD2::OnLoadColorTable()
{
    // An open map window shows the new colours.
    if (mapcolor::LoadApdMapFile(m_palette) && m_map->IsOpen()) {
        DrawMaps();
        ShowMapWindow();
    }
}

// Closes the map window before clearing the vectors it points into. OnClose and OnDestroyWindow
// both call this, so it must bear being run twice. Afterwards the missing pixel wave and empty
// tables make the drawing methods return early.
void CDlgAPD2::FreeResults()
{
    m_map->DestroyWindow();
    m_pixelWave.reset();
    m_tables = ApdMultiTables{};
    m_picture = ApdMultiPicture{};
    m_panel = QImage();
    m_meanMap.clear();
    m_sdMap.clear();
    m_shownMask.clear();
    m_computedRoiWave.clear();
}

// Fits the measurement's zoom to the space above the waves and remembers which measurement was
// changed, so that its own zoom can be given back later.
void CDlgAPD2::FitZoom(CRmData& data)
{
    // A measurement fitted before (another one handed over since) gets its
    // own zoom back first.
    if (CRmData* fitted = m_zoomFitted.Get(); fitted && fitted != &data)
        fitted->RestoreZoom();
    data.FitZoomToWindow(420, 300);
    m_zoomFitted = view::DataRef(Doc().Registry(), &data);
}

// Null or the measurement already shown changes nothing. Otherwise the former one gets its zoom
// back before the new one takes its place, since it would else keep the zoom fitted for this
// window.
void CDlgAPD2::TakeMeasurement(CRmData* data)
{
    if (!data || data == GetData())
        return;
    if (CRmData* fitted = m_zoomFitted.Get()) {
        fitted->RestoreZoom();
        m_zoomFitted.Reset();
    }
    SetData(data);
}

// The fitted zoom belongs to this window alone, so the measurement gets its own back on closing.
// Resetting the reference keeps that from being done a second time.
void CDlgAPD2::OnClose()
{
    m_map->DestroyWindow();
    if (CRmData* fitted = m_zoomFitted.Get())
        fitted->RestoreZoom();
    m_zoomFitted.Reset();
    FreeResults();
}

void CDlgAPD2::OnDestroyWindow() { FreeResults(); }
