/*
 * Runs the APD window of one measurement: a wave panel with settings beside it, plus map,
 * histogram and manual-correction windows that it owns. Opening takes a snapshot of the chart
 * settings, makes four waves, fills m_tables and draws. From there DrawWavePanel paints m_panel,
 * DrawPicture composes m_picture from the tables, and ShowMapWindow hands that picture to the map
 * window, so these two run in that order. Activation, baseline and repolarization choices are just
 * stored until OnRedraw computes the maps again, while display options redraw from the existing
 * tables. Closing frees the results.
 */
#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/MapColorFile.h"

#include "analysis/activation/ApdSingleFiles.h"
#include "analysis/activation/ApdWavePanel.h"
#include "analysis/activation/gui/ApdDialogParts.h"
#include "analysis/activation/gui/CDlgAPD_Histogram.h"
#include "analysis/activation/gui/CDlgAPD_manual.h"
#include "analysis/activation/gui/MapFileSave.h"
#include "analysis/activation/gui/StepBar.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/PictureView.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/ReadableWindows.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/WaitCursor.h"
#include "processing/WaveChartInfo.h"
#include "processing/gui/PickDialogParts.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <new>
#include <utility>

// OnReload asks this; Yes runs DetectDvdtFrames and enables the maximal dV/dt button, No disables
// that button.
const char* const kApdDvdtQuestion =
    "Attention!\nWhen [WaveFilter] pixel size is not 0(1x1),\n[maximal dV/dt] auto-detection may take "
    "time.\nDo you need [maximal dV/dt] auto-detection function? \n[Yes] enables thefunction.\n[No] "
    "disables the function.";

namespace {

// The order must match the texts and places in BuildControls and the values in ShowOptionChecks;
// SetOption switches on these same ids.
const int kCheckIds[5] = {1492, 1493, 1494, 1039, 1521};
// The wave panel: the image and the four wave boxes, 430 pixels wide.
constexpr int kSinglePanelHeight = 800;

}  // namespace

CDlgAPD::CDlgAPD(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_APD_CLOSED, .sendClosed = true})
{
    setMouseTracking(true);
    BuildControls();
    // The three side windows are objects for this window's whole life; Create and DestroyWindow
    // open and close them. That is why the handlers can ask IsOpen() without a null check.
    m_map = std::make_unique<CDlgApdMap>(doc, *this, HubId());
    m_histogram = std::make_unique<CDlgAPD_Histogram>(doc, *this);
    m_manual = std::make_unique<CDlgAPD_manual>(doc, *this);
    for (QWidget* panel : {static_cast<QWidget*>(m_map.get()), static_cast<QWidget*>(m_histogram.get()),
                           static_cast<QWidget*>(m_manual.get())})
        AddPanel(*panel);
}

CDlgAPD::~CDlgAPD()
{
    // The side windows are closed while this object's members still exist, since the map window
    // holds a pointer to m_tables.
    m_map->DestroyWindow();
    m_histogram->DestroyWindow();
    m_manual->DestroyWindow();
}

// Creates the controls and connects them; their values are filled in later by OnInitDialog. Ids
// become object names, through which Control finds a widget again. Positions depend on the order
// of the statements, because every bar that grows moves the rows placed after it.
void CDlgAPD::BuildControls()
{
    // The 430-pixel wave panel and, right of it, the settings at their places
    // in dialog units of the window's font, on one page that scrolls where
    // the screen is lower (or narrower) than the window.
    m_page = new PictureView(nullptr, [this] { return PanelImage(); },
                             {[this](QPoint p) { PanelPress(p); }, [this](QPoint p) { PanelMove(p); },
                              [this] { PanelRelease(); }});
    m_page->setMouseTracking(true);
    QWidget* const page = m_page;
    const dialogs::DialogUnits du(this);
    // The rows under a bar move down by what the bar grows past its place.
    int down = 0;
    // The settings column starts at x 266 in dialog units, which lands at pixel 440, 10 right of
    // the wave panel; At(268, ...) is therefore 2 units further in. `down` is captured by
    // reference, so a call uses the growth added up so far.
    auto At = [&du, &down](int x, int y, int w, int h) {
        return QRect(440 + du.X(x - 266), du.Y(y) + down, du.X(w), du.Y(h));
    };
    // The window steps its bars itself; each is as tall as its thumb and a
    // page on either side need.
    auto bar = [page, &down](int lo, int hi, const char* id, QRect r) {
        auto* b = stepbar::Make(page, lo, hi, id);
        // A bar that needs 60 pixels in a 50-pixel place grows by 10, and the caller adds those 10
        // to `down`. A bar that fits adds nothing.
        const int grow = std::max(0, b->minimumHeight() - r.height());
        r.setHeight(r.height() + grow);
        b->setGeometry(r);
        return std::pair{b, grow};
    };
    // The page holds the whole 800-pixel panel as well.
    const QSize size(440 + du.X(140) + 10, std::max(du.Y(433), kSinglePanelHeight));
    auto button = [page](const char* text, int id, QRect r) { return apddialog::Button(page, text, id, r); };
    auto label = [page](const char* text, QRect r) { return pickdialog::Text(page, text, r); };
    connect(button("Canvas setting\nreload", 1339, At(268, 7, 51, 24)), &QPushButton::clicked, this,
            [this] { OnReload(); });
    label("** Please push when you change the setting on [control]page such as [start frm],[end frm],etc. ",
          At(323, 7, 77, 37));
    label("(0). Select wave gain", At(266, 45, 70, 10));
    const auto [gainBar, gainGrow] = bar(0, 46, "1218", At(361, 43, 10, 31));
    m_gainBar = gainBar;
    connect(m_gainBar, &QScrollBar::actionTriggered, this, [this](int a) { OnGainScroll(a); });
    m_gainText = pickdialog::Text(page, "100", At(336, 57, 23, 10), "1284");
    m_gainText->setAlignment(Qt::AlignRight);
    // Added only after the whole gain row has been placed, so the controls beside the bar keep
    // their places and the rows below move.
    down += gainGrow;
    label("(1). Select base Line setting", At(266, 74, 110, 10));
    // The handler reads m_baseRadio through `this` at click time, when the array has long been
    // assigned. Repainting the page is enough to show or hide the marker band, because PanelImage
    // adds it on the fly.
    m_baseRadio = apddialog::BaselineRadios(
        page, {At(286, 84, 30, 10), At(286, 96, 114, 10), At(313, 112, 28, 10), At(343, 112, 34, 10)},
        [this](int id) {
            apddialog::ChooseBaseline(id, m_settings.manualBaseline, m_settings.baselineMean, m_baseRadio, m_page);
        });
    label("(2). Select Activation Time setting", At(266, 124, 120, 10));
    const char* ruleTexts[4] = {"maximal dV/dt", "half-maximal amplitude", "maximal amplitude",
                                "half-maximal dV/dt"};
    const int ruleIds[4] = {1477, 1478, 1479, 1481};
    const QRect ruleAt[4] = {At(297, 139, 61, 10), At(297, 154, 90, 10), At(297, 167, 77, 10),
                             At(297, 160, 74, 10)};
    const int ruleModes[4] = {kApdMaxDvdt, kApdHalfAmplitude, kApdMaxAmplitude, kApdHalfDvdt};
    // These buttons are siblings of the baseline ones on the page, so they need a group of their
    // own to be exclusive among themselves.
    auto* g3 = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(ruleTexts[i], page);
        r->setObjectName(QString::number(ruleIds[i]));
        r->setGeometry(ruleAt[i]);
        g3->addButton(r);
        m_ruleRadio[std::size_t(i)] = r;
        const int mode = ruleModes[i];
        // The click stores the rule; the maps keep their values until OnRedraw computes them.
        connect(r, &QRadioButton::clicked, this, [this, mode] { m_settings.activationMode = mode; });
    }
    // Half-maximal dV/dt is hidden and disabled, as the window's template has it.
    m_ruleRadio[3]->hide();
    m_ruleRadio[3]->setEnabled(false);
    label("(3). Select Repolarization Time(%)", At(266, 185, 120, 10));
    const auto [levelBar, levelGrow] = bar(1, 100, "1221", At(330, 196, 10, 40));
    m_levelBar = levelBar;
    connect(m_levelBar, &QScrollBar::actionTriggered, this, [this](int a) { OnLevelScroll(a); });
    m_levelEdit = new QLineEdit(page);
    m_levelEdit->setObjectName("1290");
    m_levelEdit->setReadOnly(true);
    m_levelEdit->setGeometry(At(293, 212, 21, 12));
    label("%", At(317, 215, 8, 8));
    down += levelGrow;
    label("(4).", At(266, 247, 12, 8));
    connect(button("Redraw APD Map", 1232, At(280, 243, 109, 21)), &QPushButton::clicked, this,
            [this] { OnRedraw(); });
    auto* box = new QGroupBox("APD Map Option", page);
    box->setGeometry(At(268, 266, 132, 119));
    // The frame is a sibling of the controls inside it, not their parent. At the bottom of the
    // stacking order it cannot cover them or take their clicks.
    box->lower();
    const char* checkTexts[5] = {"Contour line", "Map Control", "Cursor ON", "Color bar",
                                 "Conduction\n Velocity"};
    const QRect checkAt[5] = {At(280, 280, 54, 10), At(280, 292, 54, 10), At(280, 304, 49, 10),
                              At(280, 316, 45, 10), At(343, 277, 50, 19)};
    for (int i = 0; i < 5; ++i) {
        auto* c = new QCheckBox(checkTexts[i], page);
        c->setObjectName(QString::number(kCheckIds[i]));
        c->setGeometry(checkAt[i]);
        m_checks[std::size_t(i)] = c;
        const int id = kCheckIds[i];
        // clicked comes from the user and not from setChecked, so ShowOptionChecks can set the
        // boxes without running SetOption.
        connect(c, &QCheckBox::clicked, this, [this, id](bool on) { SetOption(id, on); });
    }
    connect(button("Load CSV File", 1502, At(279, 332, 53, 14)), &QPushButton::clicked, this,
            [this] { OnLoadColorTable(); });
    auto* fov = new QGroupBox("Filed of View", page);
    fov->setObjectName("1522");
    fov->setGeometry(At(338, 299, 57, 45));
    fov->lower();
    pickdialog::Text(page, "X", At(343, 316, 8, 8), "1523");
    pickdialog::Text(page, "Y", At(343, 332, 8, 8), "1524");
    pickdialog::Text(page, "mm", At(379, 317, 14, 8), "1527");
    pickdialog::Text(page, "mm", At(379, 333, 14, 8), "1528");
    // Id 1525 is the X size and 1526 the Y size, 16 units lower.
    for (int i = 0; i < 2; ++i) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QString::number(1525 + i));
        e->setGeometry(At(349 + i, 311 + 16 * i, 29, 14));
        m_fovEdits[std::size_t(i)] = e;
        const int id = 1525 + i;
        connect(e, &QLineEdit::textChanged, this, [this, id](const QString& t) { SetFov(id, t); });
    }
    // "Tile" ends where its list begins (the template lets the two overlap).
    label("Tile", At(275, 353, 12, 8));
    m_tileCombo = new QComboBox(page);
    m_tileCombo->setObjectName("1539");
    m_tileCombo->addItems({"horizontal", "vertical"});
    m_tileCombo->setGeometry(At(287, 351, 47, 12));
    // activated is sent for a user's choice and not for setCurrentIndex, so SetTile and SetZoom
    // can set their lists without being called again.
    connect(m_tileCombo, &QComboBox::activated, this, [this](int i) { SetTile(i == 1); });
    m_histCheck = new QCheckBox("Histogram", page);
    m_histCheck->setObjectName("1558");
    m_histCheck->setGeometry(At(342, 350, 50, 10));
    connect(m_histCheck, &QCheckBox::clicked, this, [this](bool on) { OnHistogram(on); });
    label("Zoom", At(276, 368, 20, 8));
    m_zoomCombo = new QComboBox(page);
    m_zoomCombo->setObjectName("1535");
    m_zoomCombo->addItems({" x1", " x2", " x3", " x4"});
    m_zoomCombo->setGeometry(At(296, 367, 34, 12));
    connect(m_zoomCombo, &QComboBox::activated, this, [this](int i) { SetZoom(i + 1); });
    connect(button("Save APD Map\n(bmp / csv)", 1243, At(338, 360, 60, 22)), &QPushButton::clicked, this,
            [this] { OnSave(); });
    label("(5).", At(270, 394, 12, 8));
    connect(button("Modify Activation time && Replarization time by manual.\n(if it is necessary.)", 1536,
                   At(285, 392, 110, 33)),
            &QPushButton::clicked, this, [this] { OnManual(); });
    // The help button has no target in this system. Help and Close stand
    // under the panel (the window's font puts their row over its last
    // wave box otherwise).
    const int buttonsY = std::max(du.Y(411), kSinglePanelHeight + 4);
    button("Help", 57670, QRect(du.X(161), buttonsY, 66, 21));
    connect(button("Close", 2, QRect(du.X(213), buttonsY, 68, 21)), &QPushButton::clicked, this,
            [this] { OnCloseButton(); });
    page->setMinimumSize(size);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    // The page follows the scroll area as it grows but never gets smaller than its minimum size;
    // below that, scroll bars appear.
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    resize(size);
}

void CDlgAPD::showEvent(QShowEvent* event)
{
    // The texts are fitted as the window shows (controls may have grown):
    // the page keeps room for all of them, and the window takes the page's
    // size (the screen's rules then keep it on the screen, scrolling).
    const QRect used = m_page->childrenRect();
    // QRect::right() is the last covered pixel, so + 11 leaves a 10-pixel margin: a control that
    // ends at pixel 599 asks for a width of 610. The size can only grow here.
    const QSize need = m_page->minimumSize().expandedTo(QSize(used.right() + 11, used.bottom() + 1));
    if (need != m_page->minimumSize()) {
        m_page->setMinimumSize(need);
        resize(size().expandedTo(need));
    }
    CModelessWindow::showEvent(event);
}

// Gives nullptr when no control carries the id.
QWidget* CDlgAPD::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// The waves and the map computation read this copy, so the gain bar can change it without touching
// the measurement, and settings changed elsewhere take effect here only after OnReload. Needs a
// measurement.
void CDlgAPD::TakeSnapshot()
{
    m_infoCopy = processing::PlainWaveChartInfo(GetData()->m_info);
}

// Makes the four waves of the panel. The first four non-analog waves of the measurement give their
// points and defaults fill the rest: with two such waves, points 0 and 1 are theirs and 2 and 3
// stay default. Needs a measurement and a current snapshot.
void CDlgAPD::MakeWaves()
{
    CRmData* d = GetData();
    std::array<QPoint, 4> points = ApdDefaultWavePoints(d->m_geometry.roiWidth, d->m_geometry.roiHeight);
    std::size_t next = 0;
    for (const auto& w : d->m_waves)
        if (w && !w->IsAnalog() && next < 4)
            points[next++] = w->GetPoint();
    // Default points of a small region are kept inside it.
    for (QPoint& p : points)
        p = QPoint(std::clamp(p.x(), 0, std::max(d->m_geometry.roiWidth - 1, 0)),
                   std::clamp(p.y(), 0, std::max(d->m_geometry.roiHeight - 1, 0)));
    for (int k = 0; k < 4; ++k) {
        auto w = std::make_unique<CRmWave>(d->m_frames, d->m_background, points[std::size_t(k)],
                                           d->GetFrameCount(), WAVE_COLORS[std::size_t(k)], false,
                                           d->m_geometry);
        // The boxes start at y 300, 420, 540 and 660. DrawWavePanel uses the same steps, and the
        // last box ends at 760, within the 800-pixel panel.
        w->SetPosition(QPoint(20, 300 + 120 * k), false);
        w->Compute(m_infoCopy);
        m_waves[std::size_t(k)] = std::move(w);
    }
}

// Applies a changed snapshot to the waves while keeping their points. Entries are null after
// FreeResults, hence the check.
void CDlgAPD::RecomputeWaves()
{
    for (auto& w : m_waves)
        if (w)
            w->Compute(m_infoCopy);
}

// Fills the controls from the measurement, then computes and draws. The order matters: the
// snapshot comes before the waves, the tables are allocated before the mask and the maps, and the
// palette is loaded before the first picture.
void CDlgAPD::OnInitDialog()
{
    CRmData* d = GetData();
    // Setting the field-of-view texts below sends textChanged, which reaches SetFov; this flag
    // makes SetFov ignore it while the window is being filled.
    m_filling = true;
    setWindowTitle(QString::fromStdString(text::FormatC("Show APD Map(%s)", d->GetName().c_str())));
    m_waveGain = d->m_info.waveGain;
    m_waveGainPos = GetPosForWaveGain(m_waveGain, GainLookup::Strict);
    m_gainBar->setValue(m_waveGainPos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    apddialog::ShowBaseline(m_baseRadio, m_settings.manualBaseline, m_settings.baselineMean);
    m_levelBar->setValue(m_settings.repolPercent);
    m_levelEdit->setText(QString::number(m_settings.repolPercent));
    ShowOptionChecks();
    const int W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight;
    // The field of view starts with the region's size in pixels, so one pixel counts as one
    // millimetre until the user types a size. A width of 100 shows as 100.00.
    m_fovX = float(W);
    m_fovY = float(H);
    m_fovEdits[0]->setText(QString::fromStdString(text::FormatC("%.2f", double(m_fovX))));
    m_fovEdits[1]->setText(QString::fromStdString(text::FormatC("%.2f", double(m_fovY))));
    // Taken before FitZoomToWindow is called, and limited to the four entries of the zoom list.
    m_zoom = std::clamp<int>(d->GetZoom(), 1, 4);
    m_zoomCombo->setCurrentIndex(m_zoom - 1);
    m_tileCombo->setCurrentIndex(m_tileVertical ? 1 : 0);
    m_histogramOn = false;
    m_histCheck->setChecked(false);
    // The baseline range starts from the markers and stays within the frames.
    const int T = d->GetFrameCount();
    m_settings.baselineStart = std::clamp(m_settings.baselineStart, 0, std::max(T - 1, 0));
    m_settings.baselineEnd = std::clamp(m_settings.baselineEnd, 0, std::max(T - 1, 0));
    d->FitZoomToWindow(420, 300);
    TakeSnapshot();
    MakeWaves();
    // Without this image DrawWavePanel returns at once, so it must exist before the first drawing.
    m_panel = imagefile::NewImage(430, kSinglePanelHeight, QImage::Format_RGB32);
    mapcolor::LoadApdMapTable(m_palette, d->m_palette);
    {
        // The block ends the wait cursor before the map window opens.
        dialogs::WaitCursor wait;
        m_tables.Allocate(*d);
        BuildValidMask(*d, m_tables);
        for (QRadioButton* r : m_ruleRadio)
            r->setChecked(false);
        // The answer given beforehand picks the starting rule and overrides the stored one:
        // maximal dV/dt with detection, or maximal amplitude without it.
        if (m_dvdtYes) {
            m_settings.activationMode = kApdMaxDvdt;
            m_ruleRadio[0]->setChecked(true);
            EnableDvdtRules(true);
            DetectDvdtAndComputeApdMaps(*d, m_infoCopy, m_settings, m_tables);
        } else {
            EnableDvdtRules(false);
            m_settings.activationMode = kApdMaxAmplitude;
            m_ruleRadio[2]->setChecked(true);
            ComputeApdMaps(*d, m_infoCopy, m_settings, m_tables);
        }
        DrawWavePanel();
        DrawPicture();
    }
    // Cursor k of the map and wave k of the panel stand for the same point. PanelMove carries a
    // change to the map, ShowWaveAtCursor carries one back.
    for (int k = 0; k < 4; ++k)
        m_map->m_cursor[std::size_t(k)] = m_waves[std::size_t(k)]->GetPoint();
    ShowMapWindow();
    // -1 means that nothing is being dragged; a dragged marker is 1 or 2.
    m_dragWave = m_dragMarker = -1;
    m_filling = false;
}

void CDlgAPD::EnableDvdtRules(bool on)
{
    m_ruleRadio[0]->setEnabled(on);
    m_ruleRadio[3]->setEnabled(false);  // stays hidden and disabled
}

void CDlgAPD::ShowOptionChecks()
{
    const bool v[5] = {m_contourLines, m_mapControl, m_cursorOn, m_colorMode == 1, m_cv};
    for (int i = 0; i < 5; ++i)
        m_checks[std::size_t(i)]->setChecked(v[i]);
    // Ids 1522 to 1528 are the field-of-view frame, its labels and its two edits, which matter
    // only with conduction velocity on.
    for (int id = 1522; id <= 1528; ++id)
        if (QWidget* w = Control(id))
            w->setEnabled(m_cv);
}

// Tells whether the tables still have the measurement's region size and frame count. Since the
// tables are indexed by pixel, those made for another size must not be drawn or corrected. Without
// a measurement the answer is false.
bool CDlgAPD::TablesFit() const
{
    const CRmData* d = GetData();
    return d && m_tables.W == d->m_geometry.roiWidth && m_tables.H == d->m_geometry.roiHeight &&
           m_tables.T == d->m_geometry.frameCount;
}

// Takes over settings changed elsewhere and offers the dV/dt detection. It does not call
// ComputeApdMaps, so the map values follow with the next OnRedraw.
void CDlgAPD::OnReload()
{
    CRmData* d = GetData();
    if (!d)
        return;
    d->FitZoomToWindow(420, 300);
    TakeSnapshot();
    // Another window changed the region or the frames: the tables are made
    // again for the new sizes (manual values are dropped).
    if (!TablesFit()) {
        m_tables.Allocate(*d);
        MakeWaves();
    }
    // The mask is built anew even when the tables kept their sizes.
    BuildValidMask(*d, m_tables);
    const bool yes = msg::Show(kApdDvdtQuestion, msg::Buttons::YesNo) == msg::Answer::Yes;
    if (yes) {
        dialogs::WaitCursor wait;
        DetectDvdtFrames(*d, m_tables);
    }
    EnableDvdtRules(yes);
    // Waves that were not made anew above still hold curves computed with the old snapshot.
    RecomputeWaves();
    DrawWavePanel();
    m_page->update();
    DrawPicture();
    ShowMapWindow();
}

// Computes the maps with the current choices and shows the result in all open views. This is where
// a changed rule, baseline or percentage takes effect.
void CDlgAPD::OnRedraw()
{
    CRmData* d = GetData();
    if (!d)
        return;
    {
        dialogs::WaitCursor wait;
        if (!TablesFit()) {
            m_tables.Allocate(*d);
            BuildValidMask(*d, m_tables);
            MakeWaves();
        }
        const int T = d->GetFrameCount();
        // The markers are kept as panel pixels and converted again here, because after a reload
        // the same pixel can stand for another frame.
        m_settings.baselineStart = ApdMarkerFrame(m_markerX1, m_infoCopy.startFrame, m_infoCopy.endFrame,
                                                  std::max<int>(m_infoCopy.waveSize, 0), T);
        m_settings.baselineEnd = ApdMarkerFrame(m_markerX2, m_infoCopy.startFrame, m_infoCopy.endFrame,
                                                std::max<int>(m_infoCopy.waveSize, 0), T);
        ComputeApdMaps(*d, m_infoCopy, m_settings, m_tables);
        DrawWavePanel();
        m_page->update();
        DrawPicture();
    }
    ShowMapWindow();
    // An open histogram is refreshed; one that is ticked but not open is created.
    if (m_histogramOn)
        GiveHistogramData(m_histogram->IsOpen());
}

// Hands the APD map to the histogram window, then refreshes or opens it. Needs a measurement.
void CDlgAPD::GiveHistogramData(bool refresh)
{
    const CRmData* d = GetData();
    const ApdRange& r = m_tables.apdRange;
    m_histogram->SetData(GetData());
    // The colour limits are passed as offsets from the data minimum: with data from 100 and
    // colours from 120 to 180, the histogram gets 20 and 80.
    m_histogram->SetMap(m_tables.apd, r.dataMin, r.dataMax, d->m_geometry.samplingTime,
                        r.colorMin - r.dataMin, r.colorMax - r.dataMin);
    if (refresh)
        m_histogram->Refresh();
    else
        m_histogram->Create();
}

void CDlgAPD::OnHistogram(bool on)
{
    m_histogramOn = on;
    if (!on) {
        m_histogram->DestroyWindow();
        return;
    }
    // With equal or reversed limits there is no spread to chart, so the tick is taken back below.
    if (m_tables.apdRange.dataMin < m_tables.apdRange.dataMax) {
        if (!m_histogram->IsOpen())
            GiveHistogramData(false);
        return;
    }
    msg::Report("Error[DLG(APD) 0633]: There is no data that corresponds to the histogram chart making.");
    m_histCheck->setChecked(false);
    m_histogramOn = false;
}

void CDlgAPD::OnManual()
{
    if (!GetData())
        return;
    // A window that is already open is just brought to the front, without being created again.
    if (!m_manual->IsOpen()) {
        m_manual->SetData(GetData());
        m_manual->Create();
    }
    m_manual->raise();
}

// Puts the manual corrections into the tables and redraws, without computing the maps again. The
// wave panel is drawn too, since corrected points get solid marks there instead of dotted ones.
void CDlgAPD::ApplyManual()
{
    CRmData* d = GetData();
    if (!d || !TablesFit())
        return;
    {
        dialogs::WaitCursor wait;
        ApplyManualCorrections(*d, m_tables);
        DrawPicture();
    }
    ShowMapWindow();
    DrawWavePanel();
    m_page->update();
}

// Moves one colour limit and redraws from the existing tables. The histogram shows the APD range
// alone; the activation and repolarization ranges appear as bands in the wave panel, so either one
// or the other is brought up to date.
void CDlgAPD::AdjustColorRange(ApdRangeEnd which, int delta)
{
    AdjustApdColorRange(m_tables, which, delta);
    DrawPicture();
    ShowMapWindow();
    if (which == ApdRangeEnd::ApdMax || which == ApdRangeEnd::ApdMin) {
        if (m_histogram->IsOpen()) {
            const ApdRange& r = m_tables.apdRange;
            m_histogram->SetRange(r.colorMin - r.dataMin, r.colorMax - r.dataMin);
        }
    } else {
        DrawWavePanel();
        m_page->update();
    }
}

// Moves wave `index` to its map cursor and draws the panel. The picture is left alone here;
// OnMapCursorReleased composes it when the conduction velocity needs the new points.
void CDlgAPD::ShowWaveAtCursor(int index)
{
    if (index < 0 || index > 3 || !m_waves[std::size_t(index)])
        return;
    m_map->update();
    m_waves[std::size_t(index)]->SetPoint(m_map->m_cursor[std::size_t(index)]);
    m_waves[std::size_t(index)]->Compute(m_infoCopy);
    DrawWavePanel();
    m_page->update();
}

void CDlgAPD::OnMapCursorReleased()
{
    if (m_cv && m_map->IsOpen()) {
        DrawPicture();
        ShowMapWindow();
    }
    m_page->update();
}

// An unchanged zoom does nothing. A new one also opens the map window if it is closed, unlike
// SetTile.
void CDlgAPD::SetZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, 4);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    m_zoomCombo->setCurrentIndex(zoom - 1);
    DrawPicture();
    ShowMapWindow();
}

void CDlgAPD::SetTile(bool vertical)
{
    m_tileVertical = vertical;
    m_tileCombo->setCurrentIndex(vertical ? 1 : 0);
    if (m_map->IsOpen()) {
        DrawPicture();
        ShowMapWindow();
    }
}

void CDlgAPD::SetOption(int id, bool on)
{
    switch (id) {
        case 1492: m_contourLines = on; break;
        case 1493: m_mapControl = on; break;
        case 1494:
            m_cursorOn = on;
            // The marks are painted by the map window over the picture, so no new picture is
            // needed.
            m_map->ShowCursors(on);
            return;
        case 1039: m_colorMode = on ? 1 : 0; break;
        case 1521:
            m_cv = on;
            for (int w = 1522; w <= 1528; ++w)
                if (QWidget* c = Control(w))
                    c->setEnabled(on);
            break;
        default: return;
    }
    // With the map window closed the option is just stored, and the next DrawPicture reads it.
    if (m_map->IsOpen()) {
        DrawPicture();
        ShowMapWindow();
    }
    // Map Control also switches the range bands over the first wave.
    if (id == 1493) {
        DrawWavePanel();
        m_page->update();
    }
}

void CDlgAPD::SetFov(int id, const QString& t)
{
    if (m_filling)
        return;
    bool ok = false;
    // Text such as " 12.5 " gives 12.5; an empty field fails to convert.
    const float v = t.trimmed().toFloat(&ok);
    if (!ok)
        return;  // not one number: the last value stays
    (id == 1525 ? m_fovX : m_fovY) = v;
    if (m_map->IsOpen()) {
        DrawPicture();
        ShowMapWindow();
    }
}

// Qt sends actionTriggered after moving the slider position but before setting the value. Writing
// the position back here replaces Qt's own step with that of StepLevelScroll. The percentage is
// stored for the next computation.
void CDlgAPD::OnLevelScroll(int action)
{
    const int thumb = m_levelBar->sliderPosition();
    m_settings.repolPercent = StepLevelScroll(m_settings.repolPercent, view::control::CodeOfAction(action), thumb);
    m_levelBar->setSliderPosition(m_settings.repolPercent);
    m_levelEdit->setText(QString::number(m_settings.repolPercent));
}

// Steps the bar as OnLevelScroll does, but the effect is immediate: the gain goes into the
// snapshot and the four waves are computed and drawn again. The maps are not computed.
void CDlgAPD::OnGainScroll(int action)
{
    const int thumb = m_gainBar->sliderPosition();
    m_waveGainPos = processing::StepGainScroll(m_waveGainPos, view::control::CodeOfAction(action), thumb);
    m_gainBar->setSliderPosition(m_waveGainPos);
    m_waveGain = GetWaveGainForPos(m_waveGainPos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    m_infoCopy.waveGain = m_waveGain;
    RecomputeWaves();
    DrawWavePanel();
    m_page->update();
}

// Paints the image, the four waves and their time marks into m_panel. The baseline markers are
// left to PanelImage, so dragging one does not need this drawing. Callers update the page
// afterwards.
void CDlgAPD::DrawWavePanel()
{
    CRmData* d = GetData();
    if (!d || m_panel.isNull())
        return;
    QPainter p(&m_panel);
    p.fillRect(m_panel.rect(), Qt::white);
    // The labels in the window's 16-pixel font, as the other wave panels.
    p.setFont(platform::SuiteFont(16));
    d->DrawImageAt(p, QPoint(10, 10), 0);
    const int a = d->m_info.startFrame, e = d->m_info.endFrame, B = d->m_info.waveSize;
    for (int k = 0; k < 4; ++k) {
        CRmWave* w = m_waves[std::size_t(k)].get();
        if (!w)
            continue;
        const int y = 300 + 120 * k;
        p.setPen(Qt::black);
        // Each wave stays in its box: the four boxes stand 20 pixels apart,
        // each under its point's label.
        DrawWaveInBox(p, *w, WaveBoxPanel(QPoint(20, y), CRmWave::DrawnBoxWidth(m_infoCopy)), 10, 10, m_infoCopy,
                      false, false, WAVE_DRAW_PREVIEW_NO_AXIS);
        p.setPen(Qt::black);
        p.drawLine(20, y, 20, y + 100);
        // Five ticks at 0, 25, 50, 75 and 100 pixels divide the axis into quarters.
        for (int j = 0; j <= 4; ++j)
            p.drawLine(15, y + 25 * j, 25, y + 25 * j);
        const QPoint pt = w->GetPoint();
        p.drawText(QPoint(20, y), QString::fromStdString(text::FormatC("(%3d,%3d)", pt.x(), pt.y())));
        // The waves' points can lie outside the tables, for example while these are still empty;
        // such a wave gets no time marks.
        if (pt.x() < 0 || pt.y() < 0 || pt.x() >= m_tables.W || pt.y() >= m_tables.H)
            continue;
        const std::size_t i = m_tables.Index(pt.x(), pt.y());
        if (!m_tables.validMask[i])
            continue;
        // Draws a frame as a vertical line in the box, solid for a manual value and dotted for a
        // detected one. Frames after the shown range are left out. In the manual tables -1 stands
        // for no correction.
        auto mark = [&](int f, bool manual, QColor dotted, QColor solid) {
            if (f > e)
                return;
            const int X = ApdPanelX(f, a, e, B);
            p.setPen(manual ? QPen(solid, 1) : QPen(dotted, 1, Qt::DotLine));
            p.drawLine(X, y, X, y + 100);
        };
        mark(m_tables.activation[i], m_tables.manualActivation[i] != -1, QColor(0, 127, 0), QColor(0, 255, 0));
        mark(m_tables.repol[i], m_tables.manualRepol[i] != -1, QColor(255, 0, 0), QColor(255, 0, 0));
    }
    if (m_mapControl) {
        // The ranges marked over the first wave, inside its box.
        const PanelClip clip(p, WaveBoxPanel(QPoint(20, 300), CRmWave::DrawnBoxWidth(m_infoCopy)));
        // The colours are combined bit by bit with AND: white turns into the band's colour and
        // black wave lines stay black, so the curve remains visible under the bands.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        auto band = [&](const ApdRange& r, QColor c, bool data) {
            const int f1 = data ? r.dataMin : r.colorMin, f2 = data ? r.dataMax : r.colorMax;
            const auto [x1, x2] = ApdPanelBand(f1, f2, a, e, B);
            p.setPen(QPen(c, 1));
            // The range of the data is hatched and the range of the colours is filled, so both can
            // be read where they overlap.
            p.setBrush(data ? QBrush(c, Qt::DiagCrossPattern) : QBrush(c));
            p.drawRect(QRect(QPoint(x1, 300), QPoint(x2, 400)));
        };
        band(m_tables.activationRange, QColor(0, 255, 0), true);
        band(m_tables.activationRange, QColor(0, 255, 0), false);
        band(m_tables.repolRange, QColor(255, 128, 64), true);
        band(m_tables.repolRange, QColor(255, 128, 64), false);
    }
}

// Gives the page its image. With a manual baseline the range between the markers is added to a
// copy, so m_panel stays as drawn and moving a marker takes just a page update.
QImage CDlgAPD::PanelImage() const
{
    if (m_panel.isNull() || !m_settings.manualBaseline)
        return m_panel;
    QImage image = m_panel;
    QPainter p(&image);
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(QRect(QPoint(m_markerX1, 300), QPoint(m_markerX2, 400)));
    return image;
}

// Decides what a drag will move. A wave's marker on the image comes first, in index order; the
// baseline markers can be taken only in the first wave's box and with the manual range on.
void CDlgAPD::PanelPress(QPoint c)
{
    CRmData* d = GetData();
    if (!d)
        return;
    if (QRect(QPoint(10, 10), d->GetImageRect().size()).contains(c)) {
        for (int k = 0; k < 4; ++k)
            if (m_waves[std::size_t(k)] && m_waves[std::size_t(k)]->GetMarkerRect().contains(c)) {
                m_dragWave = k;
                return;
            }
    }
    if (m_settings.manualBaseline && c.y() >= 300 && c.y() < 400) {
        // The grip is 10 pixels wide: a marker at 100 is taken from 95 to 104. Where both grips
        // overlap, the first marker wins.
        if (c.x() >= m_markerX1 - 5 && c.x() < m_markerX1 + 5)
            m_dragMarker = 1;
        else if (c.x() >= m_markerX2 - 5 && c.x() < m_markerX2 + 5)
            m_dragMarker = 2;
    }
}

void CDlgAPD::PanelMove(QPoint c)
{
    CRmData* d = GetData();
    if (!d)
        return;
    if (m_dragMarker > 0) {
        (m_dragMarker == 1 ? m_markerX1 : m_markerX2) = c.x();
        m_page->update();
        return;
    }
    // Outside the image the move is ignored and the wave keeps its last point.
    if (m_dragWave < 0 || !QRect(QPoint(10, 10), d->GetImageRect().size()).contains(c))
        return;
    CRmWave* w = m_waves[std::size_t(m_dragWave)].get();
    w->SetPoint(ApdPanelPixel(c, d->GetZoom()));
    w->Compute(m_infoCopy);
    DrawWavePanel();
    m_page->update();
    if (m_map->IsOpen()) {
        m_map->m_cursor[std::size_t(m_dragWave)] = w->GetPoint();
        // PlaceRangeSpinners ends with an update, which repaints the mark at its new point.
        m_map->PlaceRangeSpinners();
    }
}

// Ends a drag. A moved point changes the picture only through the conduction velocity, so the
// picture is composed just in that case; a moved baseline marker is turned into frames, which the
// next OnRedraw uses.
void CDlgAPD::PanelRelease()
{
    if (m_dragWave >= 0 && m_cv && m_map->IsOpen()) {
        DrawPicture();
        ShowMapWindow();
    }
    if (m_dragMarker > 0 && m_settings.manualBaseline && GetData()) {
        const int T = GetData()->GetFrameCount(), w = std::max<int>(m_infoCopy.waveSize, 0);
        m_settings.baselineStart = ApdMarkerFrame(m_markerX1, m_infoCopy.startFrame, m_infoCopy.endFrame, w, T);
        m_settings.baselineEnd = ApdMarkerFrame(m_markerX2, m_infoCopy.startFrame, m_infoCopy.endFrame, w, T);
    }
    m_dragWave = m_dragMarker = -1;
}

// Composes the map picture from the tables and the display settings. Without a measurement or with
// tables of another size it returns early and leaves the earlier picture in place.
void CDlgAPD::DrawPicture()
{
    const CRmData* d = GetData();
    if (!d || !TablesFit())
        return;
    ApdPictureSettings s;
    s.zoom = m_zoom;
    s.vertical = m_tileVertical;
    s.contourLines = m_contourLines;
    s.mapControl = m_mapControl;
    s.colorMode = m_colorMode;
    s.conductionVelocity = m_cv;
    s.fovX = m_fovX;
    s.fovY = m_fovY;
    s.p0 = m_waves[0] ? m_waves[0]->GetPoint() : QPoint();
    s.p1 = m_waves[1] ? m_waves[1]->GetPoint() : QPoint();
    try {
        m_picture = ComposeApdPicture(*d, m_tables, m_palette.palette, s);
    } catch (const std::bad_alloc&) {
        // Without its buffers the picture stays white until a later drawing
        // gets them.
        m_picture.image.fill(Qt::white);
        msg::Report("Error[DLG(APD) 0632]: memory error");
    }
}

// Hands the current picture, layout and options to the map window and opens it if needed. It
// composes nothing itself, so DrawPicture has to run first when something has changed.
void CDlgAPD::ShowMapWindow()
{
    if (!GetData())
        return;
    m_map->SetData(GetData());
    m_map->m_picture = m_picture.image;
    m_map->m_percent = m_settings.repolPercent;
    m_map->m_cursorCount = 4;
    m_map->m_bar = m_picture.layout.barAnchors;
    m_map->m_origin = m_picture.layout.mapOrigins;
    m_map->m_cursorOn = m_cursorOn;
    m_map->m_zoom = m_zoom;
    m_map->m_vertical = m_tileVertical;
    // The map window gets a pointer, not a copy, so it sees later changes of the tables and must
    // be closed before they go away.
    m_map->m_tables = &m_tables;
    // An open map window keeps its place; a new one opens beside this one.
    const bool open = m_map->IsOpen();
    if (open)
        m_map->PlaceRangeSpinners();
    else
        m_map->Create();
    // The picture is drawn unscaled, so the window takes its size after every change of zoom or
    // tiling.
    m_map->resize(m_picture.image.size());
    if (!open)
        dialogs::PlaceBesideWhenShown(*m_map, *this);
    m_map->show();
    m_map->raise();
}

std::string CDlgAPD::ExportName(const std::string& suffix) const
{
    return apddialog::ExportName(GetData(), suffix);
}

bool CDlgAPD::SaveMapPicture(const std::string& path)
{
    // This is a separate image, so the marks drawn below do not end up in the picture on the
    // screen. They have to be added because the map window normally paints them itself.
    QImage image = m_picture.image.convertToFormat(QImage::Format_RGB888);
    if (m_cv && GetData()) {
        std::array<QPoint, 4> c = m_map->m_cursor;
        DrawApdCursorMarks(image, *GetData(), m_picture.layout, m_zoom, c, 2);
    }
    // An empty reason means that the file was saved.
    if (const std::string reason = SaveApdPicture(image, path); !reason.empty()) {
        msg::Report("Error[DLG(APD) 0630]: Save image failed:\n" + reason);
        return false;
    }
    return true;
}

// Writes the tables as CSV lines ending in CR LF. A file that cannot be written is reported; a
// missing measurement just gives false.
bool CDlgAPD::WriteMapsCsv(const std::string& path)
{
    if (!GetData())
        return false;
    if (!text::WriteLines(path, ApdMapsCsvLines(*GetData(), m_tables, m_settings), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG(APD) 0631]: file open error! " + path);
        return false;
    }
    return true;
}

void CDlgAPD::OnSave()
{
    // The doubled percent sign prints one, so a level of 90 gives the suffix "-ApdMap-90%".
    SaveMapFile(*this, std::nullopt, text::FormatC("-ApdMap-%d%%", m_settings.repolPercent),
                [this](const std::string& p) { return SaveMapPicture(p); },
                [this](const std::string& p) { return WriteMapsCsv(p); });
}

// With the map window closed the loaded palette is kept for the next picture.
void CDlgAPD::OnLoadColorTable()
{
    // An open map window shows the new colours.
    if (mapcolor::LoadApdMapFile(m_palette) && m_map->IsOpen()) {
        DrawPicture();
        ShowMapWindow();
    }
}

// Receives what the side windows report. Their closed messages lead to DestroyWindow here, and the
// histogram's also takes back its tick, so that OnRedraw does not open it again. Other messages go
// to the base class.
std::intptr_t CDlgAPD::OnPrivateMessage(const view::PrivateMessage& message)
{
    switch (message.message) {
        case WM_APD_MAP_CLOSED: m_map->DestroyWindow(); return 0;
        case WM_APD_MANUAL_CLOSED: m_manual->DestroyWindow(); return 0;
        case WM_APD_MANUAL_APPLY: ApplyManual(); return 0;
        case WM_APD_HISTOGRAM_CLOSED:
            m_histogram->DestroyWindow();
            m_histogramOn = false;
            m_histCheck->setChecked(false);
            return 0;
        default: return CModelessWindow::OnPrivateMessage(message);
    }
}

// Closes the side windows before dropping the tables and pictures, because the map window points
// to m_tables. It can run twice, from OnClose and from OnDestroyWindow; the second run finds
// everything empty.
void CDlgAPD::FreeResults()
{
    m_map->DestroyWindow();
    m_histogram->DestroyWindow();
    m_manual->DestroyWindow();
    for (auto& w : m_waves) w.reset();
    m_tables = ApdSingleTables{};
    m_picture = ApdPicture{};
    m_panel = QImage();
}

// RestoreZoom undoes the fitting done for the wave panel; without a measurement there is no zoom
// to restore.
void CDlgAPD::OnClose()
{
    if (CRmData* d = GetData())
        d->RestoreZoom();
    FreeResults();
}

void CDlgAPD::OnDestroyWindow() { FreeResults(); }
