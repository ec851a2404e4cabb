/*
 * Fills the Control page from the display record of the current measurement and writes each change
 * the user makes straight back into that record. ShowDataSettings binds m_record and m_geometry to
 * a measurement, or to the page's own neutral pair, and sets the widgets from them; the handlers
 * then edit the bound record and ask the canvas view for the redraw their field needs. m_loading
 * keeps the filling from being taken for input, and m_pos holds the bar positions from which the
 * next scroll step starts. Work outside the page goes through the functions in m_links.
 * EnableControls must come before ShowDataSettings, which switches single controls off again.
 */
#include "view/gui/CControlView.h"

#include "app/CommandTable.h"
#include "canvas/FontFromLogFont.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "view/GainScales.h"
#include "view/PanelOperations.h"
#include "view/ChannelWaves.h"
#include "view/gui/CDlgControlOption.h"
#include "view/gui/ChannelWaveWindows.h"
#include "view/gui/CDlgHistgramBack.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/RightAlignedMenu.h"
#include "view/gui/ScrollBarActions.h"
#include "view/gui/SidePanelKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

using view::control::Bar;
using view::control::CodeOfAction;
using view::control::ScrollCode;

namespace {

// Reads the bytes as UTF-8, the encoding toStdString() gives back when a text field is committed.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The tool tips of the page's controls.
void Tip(QWidget* w, const char* text)
{
    w->setToolTip(QString::fromLatin1(text));
}

}  // namespace

// The neutral record is made first, because ShowCurrentData at the end binds the page to it when
// no measurement is current. BuildMain has to precede UpdateLinkedButtons and ShowCurrentData,
// since both use the widgets without testing that they exist.
CControlView::CControlView(CTarqoView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName("CControlView");
    view::control::MakeNeutralRecord(m_neutral, m_neutralGeometry);
    // The page supplies this link itself, as it does showOption, refreshOption, enableOption and
    // openAnalogDetail below; SetLinks keeps these five when its caller leaves them empty.
    m_links.openBackgroundLevel = [this] { OpenBackgroundLevelCorrection(); };
    // The page's two side windows belong to the main window, as every side
    // window does: made with the canvas view as their parent, they stand
    // above the main window whatever the user clicks there (the memory
    // list, the canvas). They are windows of their own, so the page's
    // enabling and keys do not reach them.
    m_option = new CDlgControlOption(&m_view);
    // The window reports through these three callbacks. Closing hides it instead of deleting it,
    // so the same object serves the next opening.
    m_option->changed = [this] { OnOptionChanged(); };
    m_option->applyAll = [this] { OnApplyDisplayAll(); };
    m_option->closed = [this] { m_option->hide(); };
    m_links.showOption = [this] {
        if (!m_option)
            return;
        // A window that is already open only comes to the front; its controls are not built or
        // filled a second time.
        if (m_option->isVisible()) {
            m_option->raise();
            return;
        }
        // The window is made at each opening: its controls as built first.
        m_optionTemplate.Open(*m_option);
        m_option->EnableControls(true);
        m_option->ShowOptions(m_record, m_geometry);
        m_option->show();
    };
    // A hidden option window is left alone: showOption fills it from the bound record when it
    // opens.
    m_links.refreshOption = [this](RmInfoBlock& r, RmGeometry& g) {
        if (m_option && m_option->isVisible())
            m_option->ShowOptions(&r, &g);
    };
    m_links.enableOption = [this](bool enable) {
        if (m_option && m_option->isVisible())
            m_option->EnableControls(enable);
    };
    // Like the option window, this one is made once and then only shown and hidden. After a change
    // in it the waves are recomputed first and the page is then filled again from the current
    // record.
    m_analogDetailWindow = new CDlgAnaDetail(&m_view);
    m_analogDetailWindow->changed = [this] {
        m_view.RecomputeWavesAndRender();
        ShowCurrentData();
    };
    m_analogDetailWindow->closed = [this] {
        m_analogDetailWindow->hide();
        m_view.RecomputeWavesAndRender();
        ShowCurrentData();
    };
    // The ticks of the list are stored before the copy, because ApplyAnalogToChecked picks its
    // targets from the document. When it returns false, the canvas is neither drawn nor marked as
    // modified.
    m_analogDetailWindow->applyAll = [this] {
        if (m_links.storeCheckStates)
            m_links.storeCheckStates();
        if (!view::channels::ApplyAnalogToChecked(m_view.Doc()))
            return;
        m_view.RenderCanvas();
        m_view.Repaint();
        m_view.m_modified = 1;
    };
    // Drops the pointers into a measurement that is being removed. The detail window lets go of it
    // if it shows that one, and the page falls back to the neutral record if m_record is that
    // measurement's m_info. Removing another measurement leaves the page as it is.
    m_removal = m_view.Doc().OnDataRemoval([this](CRmData* data, view::DataId) {
        if (m_analogDetailWindow && m_analogDetailWindow->Data() == data) {
            m_analogDetailWindow->SetData(nullptr);
            m_analogDetailWindow->hide();
        }
        if (m_record == (data ? &data->m_info : nullptr))
            ShowEmptyPage();
    });
    m_view.SetAnalogDetailWindow(m_analogDetailWindow);
    m_links.openAnalogDetail = [this] { m_view.OpenAnalogDetailWindow(); };
    BuildMain();
    // Must follow BuildMain: the filter reaches only the children that exist now, and a control
    // added later would handle its keys without HandleKey seeing them first.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    UpdateLinkedButtons();
    ShowCurrentData();
}

// Both windows are children of the canvas view, so Qt would not delete them together with the
// page, while their callbacks hold the page's this pointer. Deleting them here ends those
// callbacks with the page; a null pointer is simply passed over.
CControlView::~CControlView()
{
    delete m_option.data();
    delete m_analogDetailWindow.data();
}

CDlgControlOption& CControlView::OptionWindow()
{
    return *m_option;
}

CDlgAnaDetail& CControlView::AnalogDetailWindow()
{
    return *m_analogDetailWindow;
}

// Turns Qt's slider signals into scroll codes. actionTriggered comes when the slider position has
// moved but the value has not, so the handler gets sliderPosition() and may still correct it. The
// end of a drag is reported separately as ThumbPosition, which lets a handler do its costly work
// once. setValue() from code does not emit actionTriggered.
void CControlView::ConnectBar(QScrollBar* bar,
                              const std::function<void(ScrollCode, int)>& handler)
{
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, handler](int action) {
        if (m_loading)
            return;
        handler(CodeOfAction(action), bar->sliderPosition());
    });
    connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar, handler] {
        if (!m_loading)
            handler(ScrollCode::ThumbPosition, bar->sliderPosition());
    });
}

// Creates the widgets row by row and connects them at the end. The connections use clicked,
// activated and editingFinished, which setChecked, setCurrentIndex and setText do not emit, so
// ShowDataSettings can fill these controls without running their handlers.
void CControlView::BuildMain()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    // Name and title font.
    auto* name = new QGridLayout;
    aliasEdit = new QLineEdit(this);
    fontButton = new QPushButton("font ", this);
    fontLabel = new QLabel(this);
    titleApplyAll = new QPushButton("Apply All", this);
    name->addWidget(new QLabel("Name", this), 0, 0);
    name->addWidget(aliasEdit, 0, 1, 1, 3);
    name->addWidget(fontButton, 1, 0);
    name->addWidget(fontLabel, 1, 1, 1, 2);
    name->addWidget(titleApplyAll, 1, 3);
    outer->addLayout(name);

    outer->addWidget(BuildFrameGroup());

    // The seven vertical bars with their labels.
    auto* bars = new QGridLayout;
    // Column i belongs to Bar(i). The same order holds for the tips, vbars, vlabels, m_pos and the
    // two arrays in ShowDataSettings, so a bar that moves in one has to move in all of them.
    static const char* kBarTitles[7] = {"monitor", "thres", "image", "wave",
                                        "spatial", "time", "analog"};
    static const char* kBarTips[7] = {"monitor(back ground)gain",
                                      "threshold level for superimpose",
                                      "image gain",
                                      "wave gain",
                                      "spatial filter for wave",
                                      "low-pass filter for wave",
                                      "external analog signal gain"};
    for (int i = 0; i < 7; ++i) {
        const Bar bar = Bar(i);
        const view::control::BarLimits l = view::control::LimitsOf(bar);
        vbars[i] = new QScrollBar(Qt::Vertical, this);
        // The range is set once, here. ShowDataSettings changes only the value of these bars,
        // which Qt clamps to this range.
        vbars[i]->setRange(l.lower, l.upper);
        vbars[i]->setPageStep(10);
        vbars[i]->setMinimumHeight(110);
        Tip(vbars[i], kBarTips[i]);
        vlabels[i] = new QLabel(this);
        vlabels[i]->setMinimumWidth(32);
        bars->addWidget(new QLabel(kBarTitles[i], this), 0, i, Qt::AlignHCenter);
        bars->addWidget(vbars[i], 1, i, Qt::AlignHCenter);
        bars->addWidget(vlabels[i], 2, i, Qt::AlignHCenter);
        ConnectBar(vbars[i], [this, bar](ScrollCode code, int thumb) { OnVScroll(bar, code, thumb); });
    }
    outer->addLayout(bars);

    // Monitor settings.
    auto* monitor = new QGridLayout;
    autoGainButton = new QPushButton("auto", this);
    Tip(autoGainButton, "auto set for monitor(back ground)gain");
    backgroundSet = new QPushButton("Set", this);
    monitorOffsetEdit = new QLineEdit(this);
    Tip(monitorOffsetEdit, "monitor(back ground)offset");
    imageOffsetEdit = new QLineEdit(this);
    Tip(imageOffsetEdit, "Image offset");
    zeroOffsetButton = new QPushButton("z", this);
    monitor->addWidget(autoGainButton, 0, 0);
    monitor->addWidget(backgroundSet, 0, 1);
    monitor->addWidget(new QLabel("m.offset", this), 0, 2);
    monitor->addWidget(monitorOffsetEdit, 0, 3);
    monitor->addWidget(new QLabel("i.offset", this), 1, 0);
    monitor->addWidget(imageOffsetEdit, 1, 1, 1, 2);
    monitor->addWidget(zeroOffsetButton, 1, 3);
    outer->addLayout(monitor);

    // Switches.
    auto* switches = new QGridLayout;
    pseudoColor = new QCheckBox("Ps-Color", this);
    Tip(pseudoColor, "pseudo color");
    inverse = new QCheckBox("inverse", this);
    Tip(inverse, "invert polarity");
    eliminateNeg = new QCheckBox("Eliminate neg", this);
    Tip(eliminateNeg, "remove negative signal");
    real = new QCheckBox("Real", this);
    Tip(real, "show real image");
    interpolation = new QCheckBox("interpolation", this);
    Tip(interpolation, "interpolation image");
    zeroBox = new QCheckBox("zero", this);
    circle = new QCheckBox("circle", this);
    softCubic = new QCheckBox("soft cubic", this);
    Tip(softCubic, "filter with 3x3 & 3frames cubic for wave");
    QCheckBox* boxes[8] = {pseudoColor, inverse, eliminateNeg, real,
                           interpolation, zeroBox, circle, softCubic};
    // Four boxes to a row: zeroBox, at index 5, lands in row 1, column 1.
    for (int i = 0; i < 8; ++i) switches->addWidget(boxes[i], i / 4, i % 4);
    filterCombo = new QComboBox(this);
    filterCombo->addItems({"No Filter", "Transparent&Filter", "Filter"});
    Tip(filterCombo, "image filter & superimpose selection box");
    zoomCombo = new QComboBox(this);
    // The position of an item is what OnZoom hands to ZoomOfItem, so the order of kZoomItems
    // carries meaning.
    for (const char* item : view::control::kZoomItems) zoomCombo->addItem(item);
    waveSizeCombo = new QComboBox(this);
    waveSizeCombo->addItems({"150", "200", "300", "400"});
    switches->addWidget(filterCombo, 2, 0, 1, 2);
    switches->addWidget(zoomCombo, 2, 2);
    switches->addWidget(waveSizeCombo, 2, 3);
    analogDetail = new QCheckBox("analog detail", this);
    analogDetailSet = new QPushButton("Set", this);
    regionButton = new QPushButton("region Set", this);
    regionLabel = new QLabel(this);
    switches->addWidget(analogDetail, 3, 0);
    switches->addWidget(analogDetailSet, 3, 1);
    switches->addWidget(regionButton, 3, 2);
    switches->addWidget(regionLabel, 3, 3);
    pmSet = new QPushButton("Set", this);
    pmClear = new QPushButton("Clear", this);
    pmLabel = new QLabel(this);
    switches->addWidget(new QLabel("Personal Mark", this), 4, 0);
    switches->addWidget(pmSet, 4, 1);
    switches->addWidget(pmClear, 4, 2);
    switches->addWidget(pmLabel, 4, 3);
    outer->addLayout(switches);

    auto* bottom = new QGridLayout;
    displayApplyAll = new QPushButton("Apply All", this);
    showOption = new QPushButton("show Option", this);
    returnDefault = new QPushButton("Return to default", this);
    saveSetting = new QPushButton("Save current setting", this);
    hrButton = new QPushButton("HR", this);
    bottom->addWidget(displayApplyAll, 0, 0);
    bottom->addWidget(showOption, 0, 1);
    bottom->addWidget(hrButton, 0, 2);
    bottom->addWidget(returnDefault, 1, 0);
    bottom->addWidget(saveSetting, 1, 1, 1, 2);
    outer->addLayout(bottom);
    outer->addStretch(1);

    // Commands.
    connect(aliasEdit, &QLineEdit::editingFinished, this, [this] { OnAliasCommit(); });
    connect(imageOffsetEdit, &QLineEdit::editingFinished, this, [this] { OnOffsetCommit(true); });
    connect(monitorOffsetEdit, &QLineEdit::editingFinished, this,
            [this] { OnOffsetCommit(false); });
    connect(fontButton, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(titleApplyAll, &QPushButton::clicked, this, [this] { OnApplyTitleAll(); });
    connect(zeroOffsetButton, &QPushButton::clicked, this, [this] { OnAutoImageOffset(); });
    connect(autoGainButton, &QPushButton::clicked, this, [this] { OnAutoMonitorGain(); });
    // The link is looked up at the click and not when connecting, so a function installed later by
    // SetLinks is the one that runs.
    connect(backgroundSet, &QPushButton::clicked, this, [this] {
        if (Current() && m_links.openBackgroundLevel)
            m_links.openBackgroundLevel();
    });
    // Connects a plain switch: it stores 1 or 0 in the given field of the bound record and then
    // calls the given redraw. The field is a pointer to member taken as auto, so fields of
    // different integer types can share the helper. The last argument tells whether the map
    // windows are told as well; of the switches below only inverse asks for that.
    auto toggle = [this](QCheckBox* box, auto field, void (CControlView::*redraw)(), bool maps) {
        connect(box, &QCheckBox::clicked, this, [this, box, field, redraw, maps] {
            if (!IsBound())
                return;
            m_record->*field = box->isChecked() ? 1 : 0;
            (this->*redraw)();
            if (maps)
                PassToMaps();
        });
    };
    toggle(pseudoColor, &RmInfoBlock::pseudoColor, &CControlView::RedrawImages, false);
    toggle(inverse, &RmInfoBlock::inverse, &CControlView::RedrawData, true);
    toggle(eliminateNeg, &RmInfoBlock::eliminateNeg, &CControlView::RedrawImages, false);
    toggle(real, &RmInfoBlock::real, &CControlView::RedrawData, false);
    toggle(interpolation, &RmInfoBlock::interpolation, &CControlView::RedrawImages, false);
    toggle(zeroBox, &RmInfoBlock::zero, &CControlView::RedrawWaves, false);
    connect(circle, &QCheckBox::clicked, this, [this] {
        if (!IsBound())
            return;
        m_record->circle = circle->isChecked() ? 1 : 0;
        // The label is made from the radius and the circle switch together, so it changes here
        // although the bar has not moved.
        vlabels[int(Bar::Spatial)]->setText(
            Q(view::control::SpatialLabel(m_record->spatialRadius, m_record->circle != 0)));
        RedrawWaves();
    });
    connect(softCubic, &QCheckBox::clicked, this, [this] {
        if (!IsBound())
            return;
        m_record->softCubic = softCubic->isChecked() ? 1 : 0;
        const bool on = m_record->softCubic != 0;
        // Soft cubic takes the place of the spatial and time settings, so their bars and labels
        // and the circle box are locked while it is on. Their values stay in the record and apply
        // again once it is switched off.
        for (QWidget* w : {static_cast<QWidget*>(vlabels[int(Bar::TimeConstant)]),
                           static_cast<QWidget*>(vlabels[int(Bar::Spatial)]),
                           static_cast<QWidget*>(vbars[int(Bar::TimeConstant)]),
                           static_cast<QWidget*>(vbars[int(Bar::Spatial)]),
                           static_cast<QWidget*>(circle)})
            w->setEnabled(!on);
        RedrawWaves();
    });
    connect(filterCombo, &QComboBox::activated, this, [this](int item) {
        if (!IsBound())
            return;
        // The record counts the modes from 1: item 0, "No Filter", is stored as 1 and item 2,
        // "Filter", as 3.
        m_record->filterMode = std::int16_t(item + 1);
        RedrawImages();
    });
    connect(zoomCombo, &QComboBox::activated, this, [this](int item) { OnZoom(item); });
    connect(waveSizeCombo, &QComboBox::activated, this, [this](int item) {
        if (!IsBound())
            return;
        // Items 0 to 2 take their size from kWaveSizes; any other index gives 400, which is the
        // text of item 3.
        m_record->waveSize = std::int16_t(item >= 0 && item < 3 ? view::control::kWaveSizes[item] : 400);
        RedrawWaves();
    });
    connect(analogDetail, &QCheckBox::clicked, this, [this] {
        if (!IsBound())
            return;
        m_record->analogDetail = analogDetail->isChecked() ? 1 : 0;
        // The button needs both the tick and a link, the rule UpdateLinkedButtons also applies; it
        // is repeated here because the tick has just changed.
        analogDetailSet->setEnabled(analogDetail->isChecked() && bool(m_links.openAnalogDetail));
        RedrawWaves();
    });
    connect(analogDetailSet, &QPushButton::clicked, this, [this] {
        if (Current() && m_links.openAnalogDetail)
            m_links.openAnalogDetail();
    });
    connect(regionButton, &QPushButton::clicked, this, [this] { OnRegion(); });
    connect(pmSet, &QPushButton::clicked, this, [this] { OnPersonalMarkSet(); });
    connect(pmClear, &QPushButton::clicked, this, [this] { OnPersonalMarkClear(); });
    connect(displayApplyAll, &QPushButton::clicked, this, [this] { OnApplyDisplayAll(); });
    connect(showOption, &QPushButton::clicked, this, [this] {
        if (Current() && m_links.showOption)
            m_links.showOption();
    });
    connect(returnDefault, &QPushButton::clicked, this, [this] { OnReturnToDefault(); });
    connect(saveSetting, &QPushButton::clicked, this, [this] {
        if (m_links.saveUserSetup)
            m_links.saveUserSetup();
    });
    connect(hrButton, &QPushButton::clicked, this, [this] { OnStretchedCopy(); });
}

// Replaces the whole set of links. Apart from the five kept below, a link the caller leaves empty
// is cleared, even if an earlier call had set it, so each call has to pass all the links it wants
// to stay.
void CControlView::SetLinks(Links links)
{
    // The page's own windows stay unless a link replaces them.
    if (!links.openBackgroundLevel)
        links.openBackgroundLevel = m_links.openBackgroundLevel;
    if (!links.showOption)
        links.showOption = m_links.showOption;
    if (!links.openAnalogDetail)
        links.openAnalogDetail = m_links.openAnalogDetail;
    if (!links.refreshOption)
        links.refreshOption = m_links.refreshOption;
    if (!links.enableOption)
        links.enableOption = m_links.enableOption;
    m_links = std::move(links);
    UpdateLinkedButtons();
}

// A button that works through a link is enabled only when the page is enabled and the link is set.
// This has to run after each change of m_links and after the sweep in EnableControls, which sets
// every child to the same state.
void CControlView::UpdateLinkedButtons()
{
    const bool on = m_enabled;
    movieButton->setEnabled(on && bool(m_links.startMovie));
    movieExport->setEnabled(on && bool(m_links.movieExport));
    partialSave->setEnabled(on && bool(m_links.partialSave));
    showOption->setEnabled(on && bool(m_links.showOption));
    backgroundSet->setEnabled(on && bool(m_links.openBackgroundLevel));
    saveSetting->setEnabled(on && bool(m_links.saveUserSetup));
    analogDetailSet->setEnabled(on && analogDetail->isChecked() && bool(m_links.openAnalogDetail));
}

CRmData* CControlView::Current() const
{
    return m_view.GetCurrentData();
}

// ---- following the current measurement ------------------------------------------------

void CControlView::StopMovie()
{
    // The movie is stopped only when the links can tell that it runs and can stop it. The button's
    // text goes back to "movie" in either case.
    if (m_links.movieRunning && m_links.movieRunning() && m_links.stopMovie)
        m_links.stopMovie();
    movieButton->setText("movie");
}

// The range goes first: Qt clamps a value to the range in force, so a position of 200 set while
// the old range ends at 99 would end up as 99.
void CControlView::SetBar(QScrollBar* bar, int lo, int hi, int pos)
{
    bar->setRange(lo, hi);
    bar->setValue(pos);
}

// Binds the page to the given pair and shows it. The pointers are borrowed, so the record has to
// live until another one is bound; the removal callback of the constructor sees to that for a
// removed measurement. With a null argument the page stays bound and filled as it was.
void CControlView::ShowDataSettings(RmInfoBlock* record, RmGeometry* geometry)
{
    if (!record || !geometry)
        return;
    // Any refill ends a running movie, also the one OnOptionChanged makes for the same
    // measurement.
    StopMovie();
    // Until this is cleared below, the bar handlers, OnAliasCommit and OnOffsetCommit return at
    // once. An early return added in between would leave the page deaf to them.
    m_loading = true;
    m_record = record;
    m_geometry = geometry;
    const view::control::PageState s = view::control::ShowDataSettings(*record, *geometry);
    aliasEdit->setText(Q(record->displayName));

    // The three frame bars share one range, which depends on the measurement and so has to be set
    // before their values, or those would be clamped to the range of the previous one.
    for (QScrollBar* b : {cursorBar, startBar, endBar}) b->setRange(0, s.barMax);
    cursorBar->setValue(s.cursorPos);
    // The number is padded to three places: frame 7 appears as two blanks and a 7.
    cursorEdit->setText(Q(text::FormatC("%3d", s.cursorPos)));
    firstLabel->setText("  0");
    // Frames count from 0, so a measurement of 100 frames shows 99 as its last.
    lastLabel->setText(Q(text::FormatC("%3d", s.frameCount - 1)));
    startBar->setValue(s.startPos);
    startEdit->setText(Q(text::FormatC("%3d", int(record->startFrame))));
    endBar->setValue(s.endPos);
    endEdit->setText(Q(text::FormatC("%3d", s.endPos)));
    speedSlider->setValue(record->movieSpeed);
    speedEdit->setText(Q(text::FormatC("%3d", record->movieSpeed)));

    const int pos[7] = {s.monitorGainPos, s.thresholdPos,   s.imageGainPos,  s.waveGainPos,
                        s.spatialPos,     s.timeConstantPos, s.analogGainPos};
    const std::string labels[7] = {s.monitorGainLabel, s.thresholdLabel,    s.imageGainLabel,
                                   s.waveGainLabel,    s.spatialLabel,      s.timeConstantLabel,
                                   s.analogGainLabel};
    for (int i = 0; i < 7; ++i) {
        // OnVScroll steps from m_pos and not from the widget, so the two have to be set together.
        m_pos[i] = pos[i];
        vbars[i]->setValue(pos[i]);
        vlabels[i]->setText(Q(labels[i]));
    }

    pseudoColor->setChecked(record->pseudoColor != 0);
    zeroBox->setChecked(record->zero != 0);
    inverse->setChecked(record->inverse != 0);
    circle->setChecked(record->circle != 0);
    softCubic->setChecked(record->softCubic != 0);
    eliminateNeg->setChecked(record->eliminateNeg != 0);
    real->setChecked(record->real != 0);
    interpolation->setChecked(record->interpolation != 0);
    // These single settings rely on EnableControls having run before: its sweep would otherwise
    // enable the bars again.
    for (QWidget* w : {static_cast<QWidget*>(vlabels[int(Bar::TimeConstant)]),
                       static_cast<QWidget*>(vlabels[int(Bar::Spatial)]),
                       static_cast<QWidget*>(vbars[int(Bar::TimeConstant)]),
                       static_cast<QWidget*>(vbars[int(Bar::Spatial)])})
        w->setEnabled(!s.softCubic);
    filterCombo->setCurrentIndex(s.filterItem);

    for (int k = 0; k < 4; ++k) cursorLabel[k]->setText(Q(s.cursorLabels[k]));
    CheckActiveCursorRadio();
    imageOffsetEdit->setText(QString::number(record->imageOffset));
    monitorOffsetEdit->setText(QString::number(record->monitorOffset));
    timeZeroLabel->setText(QString::number(record->t0Frame));
    stepCombo->setCurrentIndex(s.stepItem);
    regionButton->setText(Q(s.regionButton));
    regionLabel->setText(Q(s.regionLabel));
    regionLabel->setEnabled(s.regionOn);
    waveSizeCombo->setCurrentIndex(s.waveSizeItem);
    zoomCombo->setCurrentIndex(s.zoomItem);
    interpolation->setChecked(record->interpolation != 0);
    interpolation->setEnabled(s.interpolationEnabled);
    analogDetail->setChecked(s.analogDetail);
    // The tick was set on the line above without a signal, so the button's state has to be worked
    // out here as well.
    analogDetailSet->setEnabled(s.analogDetail && bool(m_links.openAnalogDetail) && m_enabled);

    vbars[int(Bar::WaveGain)]->setEnabled(s.waveGainEnabled);
    vlabels[int(Bar::WaveGain)]->setEnabled(s.waveGainEnabled);
    endBar->setEnabled(s.endEnabled);
    endEdit->setEnabled(s.endEnabled);
    vbars[int(Bar::ImageGain)]->setEnabled(s.imageGainEnabled);
    vlabels[int(Bar::ImageGain)]->setEnabled(s.imageGainEnabled);

    pmLabel->setText(Q(s.personalMarkLabel));
    rangeSaved->setChecked(record->useAltRange != 0);
    fontLabel->setText(Q(s.titleFontLabel));
    m_loading = false;
    // Runs after m_loading is cleared. The neutral record is not handed on, so an open option
    // window is not filled with placeholder settings.
    if (m_links.refreshOption && m_record != &m_neutral)
        m_links.refreshOption(*m_record, *m_geometry);
}

// Without a current measurement the page is only disabled and bound to the neutral record; its
// texts stay as they were, while ShowEmptyPage also replaces them.
void CControlView::ShowCurrentData()
{
    CRmData* c = Current();
    if (!c) {
        EnableControls(false);
        return;
    }
    // Comes before the filling because it enables every child, and ShowDataSettings then locks
    // those that this record does not allow.
    EnableControls(true);
    ShowDataSettings(&c->m_info, &c->m_geometry);
}

// The neutral record is made afresh, so nothing written into it earlier shows up.
void CControlView::ShowEmptyPage()
{
    EnableControls(false);
    view::control::MakeNeutralRecord(m_neutral, m_neutralGeometry);
    ShowDataSettings(&m_neutral, &m_neutralGeometry);
    // Needed a second time, because ShowDataSettings enables some controls one by one, such as the
    // region label or the end bar, according to the record.
    EnableControls(false);
}

// Disabling also rebinds the page to the neutral pair, so no pointer into a measurement is kept.
// Enabling leaves m_record as it is; the caller has to bind a measurement next, as ShowCurrentData
// does.
void CControlView::EnableControls(bool enable)
{
    StopMovie();
    m_enabled = enable;
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(enable);
    if (!enable) {
        m_record = &m_neutral;
        m_geometry = &m_neutralGeometry;
    }
    UpdateLinkedButtons();
    if (m_links.enableOption)
        m_links.enableOption(enable);
    // Asks for the focus on the movie button, which takes it out of a text field of the page.
    if (enable && movieButton)
        movieButton->setFocus();
}

// Fills the page at each showing from whatever measurement is current by then, so changes made
// while it was hidden appear.
void CControlView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowCurrentData();
}

// ---- redraws ------------------------------------------------------------------------------

void CControlView::RedrawImages()
{
    // The handlers choose between this, RedrawWaves and RedrawData by what their field affects;
    // the settings of the title and the name go through RedrawCanvas instead.
    m_view.RecomputeImagesAndRender();
}

void CControlView::RedrawWaves()
{
    m_view.RecomputeWavesAndRender();
}

void CControlView::RedrawData()
{
    m_view.RefreshCurrentData();
}

// For a change that only moves a frame cursor. The images take over the cursors before the
// measurement is invalidated, and the invalid areas are rendered before the view repaints. Without
// a current measurement, areas that were already invalid are still drawn.
void CControlView::RedrawCursorImages()
{
    if (CRmData* c = Current()) {
        c->SyncImagesToCursors();
        m_view.InvalidateData(c);
    }
    m_view.RenderDirtyRects();
    m_view.Repaint();
    m_view.m_modified = 1;
}

void CControlView::RedrawCanvas()
{
    m_view.RefreshCanvas();
}

void CControlView::PassToMaps()
{
    if (m_links.passToMapWindows)
        m_links.passToMapWindows();
}

// OnVScroll calls this after the threshold, image gain and wave gain bars. With fmax at 0 the
// option window is left as it is.
void CControlView::RefreshOptionIfNormalised()
{
    if (IsBound() && m_record->fmax != 0 && m_links.refreshOption)
        m_links.refreshOption(*m_record, *m_geometry);
}

// ---- the vertical bars -------------------------------------------------------------------

void CControlView::OnVScroll(Bar bar, ScrollCode code, int thumb)
{
    const int i = int(bar);
    if (!IsBound()) {
        // With no measurement bound the bar goes back to its last position, so a scroll changes
        // neither the page nor a record.
        vbars[i]->setValue(m_pos[i]);
        return;
    }
    // The new position is worked out from the last accepted one in m_pos, the scroll code and the
    // thumb; the position Qt has proposed counts only as the thumb argument.
    const int p = view::control::ScrollVertical(bar, m_pos[i], code, thumb);
    m_pos[i] = p;
    // Inside actionTriggered, Qt takes the slider position as the new value once the handler
    // returns. Setting it to p makes Qt end on the position stored in m_pos instead of its own
    // step.
    vbars[i]->setSliderPosition(p);
    vbars[i]->setValue(p);
    vlabels[i]->setText(Q(view::control::ApplyVertical(bar, p, *m_record)));
    if (code == ScrollCode::ThumbTrack)
        return;  // the record is written; the picture follows on release
    // Monitor gain and threshold affect the images only, image gain both images and waves, and the
    // remaining four bars the waves only. A new bar falls into the default and would have to be
    // listed if it changes the images.
    switch (bar) {
    case Bar::MonitorGain:
    case Bar::Threshold: Current()->UpdateImages(); break;
    case Bar::ImageGain: Current()->UpdateImages(); Current()->RecomputeWaves(); break;
    default: Current()->RecomputeWaves(); break;
    }
    if (bar == Bar::Threshold || bar == Bar::ImageGain || bar == Bar::WaveGain)
        RefreshOptionIfNormalised();
    // Only the measurement's own area is marked and rendered. During a drag this point is not
    // reached, so the map windows too hear of the change only on release.
    m_view.InvalidateData(Current());
    m_view.RenderDirtyRects();
    m_view.Repaint();
    m_view.m_modified = 1;
    PassToMaps();
}

// ---- other commands ----------------------------------------------------------------------

void CControlView::OnAliasCommit()
{
    if (!IsBound() || m_loading)
        return;
    const std::string text = aliasEdit->text().toStdString();
    // An empty name is not accepted: the field shows the record's title again, and the stored
    // display name stays.
    if (text.empty()) {
        aliasEdit->setText(Q(m_record->title));
        return;
    }
    // editingFinished also comes when the field merely loses the focus, so unchanged text must not
    // refresh the list and redraw the canvas.
    if (text == m_record->displayName)
        return;
    // The limit counts bytes, not characters: of a name of 100 ASCII letters the first 79 are
    // kept.
    m_record->displayName = text.substr(0, 79);
    if (m_links.refreshList)
        m_links.refreshList();
    RedrawCanvas();
}

// Serves both offset fields. The image offset refreshes the whole measurement, the monitor offset
// only the images.
void CControlView::OnOffsetCommit(bool image)
{
    if (!IsBound() || m_loading)
        return;
    QLineEdit* edit = image ? imageOffsetEdit : monitorOffsetEdit;
    bool ok = false;
    const int v = view::control::ParseOffset(edit->text().toStdString(), &ok);
    std::int32_t& field = image ? m_record->imageOffset : m_record->monitorOffset;
    if (!ok) {
        edit->setText("0");
        field = 0;
        return;
    }
    // Enter and the later loss of focus both end in this method; the second time the value is
    // equal and nothing is redrawn.
    if (field == v)
        return;
    field = v;
    if (image)
        RedrawData();
    else
        RedrawImages();
    PassToMaps();
}

// setText does not emit editingFinished, so OnOffsetCommit does not run for the computed value and
// the redraw and the map windows are served here.
void CControlView::OnAutoImageOffset()
{
    CRmData* c = Current();
    if (!c || !IsBound())
        return;
    m_record->imageOffset = c->ComputeAutoImageOffset();
    imageOffsetEdit->setText(QString::number(m_record->imageOffset));
    RedrawData();
    PassToMaps();
}

// Stores the computed gain and offset, then sets the bar, the label and the offset field from what
// was stored. The bar's position is derived from the integer field, so it agrees with the record
// even when the gain was cut to fit.
void CControlView::OnAutoMonitorGain()
{
    CRmData* c = Current();
    if (!c || !IsBound())
        return;
    float gain = 1;
    std::int32_t offset = 0;
    c->ComputeAutoMonitorGain(gain, offset);
    // In tenths, at most the 3276.7 that the 16-bit field holds.
    m_record->monitorGain = std::int16_t(std::min(TruncF(gain * 10), std::int32_t(32767)));
    // m_pos has to follow, or the next step of the bar would start from the position before the
    // automatic setting.
    m_pos[int(Bar::MonitorGain)] = GetPosForMonitorGain(m_record->monitorGain);
    vbars[int(Bar::MonitorGain)]->setValue(m_pos[int(Bar::MonitorGain)]);
    // A gain of 2.5 is stored as 25 and shown as "2.5"; a gain of 4000 would be 40000, is held at
    // 32767 and shown as "3276.7".
    vlabels[int(Bar::MonitorGain)]->setText(Q(text::FormatC("%.1f", m_record->monitorGain / 10.0)));
    m_record->monitorOffset = offset;
    monitorOffsetEdit->setText(QString::number(offset));
    RedrawData();
    PassToMaps();
}

void CControlView::OnFont()
{
    if (!IsBound())
        return;
    // The choice is made on copies, so a cancelled dialog leaves the record untouched. A
    // chooseFont link takes the place of Qt's dialog and may change the colour too; Qt's dialog
    // returns only a font, and the colour stays.
    RmLogFont font = m_record->titleFont;
    std::uint32_t color = m_record->titleColor;
    bool chosen = false;
    if (m_links.chooseFont) {
        chosen = m_links.chooseFont(font, color);
    } else {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, FontFromLogFont(font), this);
        if (ok) {
            font = LogFontFromFont(f);
            chosen = true;
        }
    }
    if (!chosen)
        return;
    m_record->titleColor = color;
    m_record->titleFont = font;
    fontLabel->setText(Q(view::control::TitleFontLabel(*m_record)));
    RedrawCanvas();
}

void CControlView::OnZoom(int item)
{
    CRmData* c = Current();
    if (!c || !IsBound())
        return;
    bool warn = false;
    // The zoom depends on the item and on the width of the measured region. When that combination
    // is refused, the user is warned and the box moves to item 1; setCurrentIndex does not emit
    // activated, so this method is not entered again.
    const int z = view::control::ZoomOfItem(item, m_geometry->roiWidth, &warn);
    if (warn) {
        msg::Report(view::control::kZoomWarning);
        zoomCombo->setCurrentIndex(1);
    }
    m_record->zoom = z;
    // Zoom 6 and 8 exclude interpolation: it is cleared in the record and its box is locked. Going
    // back to another zoom unlocks the box but does not restore the tick.
    if (z == 6 || z == 8) {
        m_record->interpolation = 0;
        interpolation->setChecked(false);
        interpolation->setEnabled(false);
    } else {
        interpolation->setEnabled(true);
    }
    RedrawImages();
}

void CControlView::OnRegion()
{
    CRmData* c = Current();
    if (!c || !IsBound())
        return;
    // A negative regionFrame means that no region is set. The button toggles between that and the
    // frame of the first cursor, whichever cursor is active: with that cursor at 25 the label
    // reads "25 frm", and the next press stores -1.
    m_record->regionFrame = m_record->regionFrame < 0 ? m_record->frameCursors[0] : -1;
    // Read from the stored value and not from the press: if the first cursor is itself negative,
    // the region stays off and the button keeps its text.
    const bool on = m_record->regionFrame >= 0;
    regionButton->setText(on ? "clear" : "region Set");
    regionLabel->setEnabled(on);
    regionLabel->setText(on ? Q(text::FormatC("%d frm", m_record->regionFrame))
                            : QString(7, QChar(' ')));
    // While a region is set, the filter controls for the waves are locked; clearing it enables all
    // six together.
    for (QWidget* w : {static_cast<QWidget*>(softCubic), static_cast<QWidget*>(circle),
                       static_cast<QWidget*>(vlabels[int(Bar::TimeConstant)]),
                       static_cast<QWidget*>(vlabels[int(Bar::Spatial)]),
                       static_cast<QWidget*>(vbars[int(Bar::TimeConstant)]),
                       static_cast<QWidget*>(vbars[int(Bar::Spatial)])})
        w->setEnabled(!on);
    c->UpdateWaveRegions();
    m_view.InvalidateData(c);
    m_view.RenderDirtyRects();
    m_view.Repaint();
}

// The mark takes the frame of the first cursor, not of the active one, and is kept in the
// geometry, not in the display record.
void CControlView::OnPersonalMarkSet()
{
    if (!Current() || !IsBound())
        return;
    m_geometry->personalMarkFrame = std::uint16_t(m_record->frameCursors[0]);
    pmLabel->setText(Q(text::FormatC("PM=%d frm", int(m_geometry->personalMarkFrame))));
    RedrawWaves();
}

// The cleared mark is stored as 0, and blanks take the place of its label.
void CControlView::OnPersonalMarkClear()
{
    if (!Current() || !IsBound())
        return;
    pmLabel->setText("      ");
    m_geometry->personalMarkFrame = 0;
    RedrawWaves();
}

void CControlView::OnReturnToDefault()
{
    CRmData* c = Current();
    if (!c)
        return;
    c->ResetDisplaySettings();
    // The reset changes the record in place without touching the widgets, so the page has to be
    // filled again.
    ShowDataSettings(&c->m_info, &c->m_geometry);
    RedrawData();
}

void CControlView::OnStretchedCopy()
{
    CRmData* c = Current();
    if (!c)
        return;
    // The list lends plain pointers to all measurements for the length of the call; the view keeps
    // owning them. If no copy is made, nothing is added, otherwise ownership of the new
    // measurement moves to the view.
    std::vector<const CRmData*> list;
    for (const auto& d : m_view.GetDataList()) list.push_back(d.get());
    if (auto made = view::panels::MakeStretchedCopy(*c, list))
        m_view.AddData(std::move(made));
}

// The ticks are stored first, because ApplyToChecked finds its targets in the document and would
// otherwise work from an older choice. The canvas is redrawn only when it returns true.
void CControlView::OnApplyTitleAll()
{
    if (m_links.storeCheckStates)
        m_links.storeCheckStates();
    if (view::panels::ApplyToChecked(m_view.Doc(), view::panels::CopyTitleFont))
        RedrawCanvas();
}

// Runs for the page's own button and for the option window's applyAll, so both copy the same
// settings.
void CControlView::OnApplyDisplayAll()
{
    if (m_links.storeCheckStates)
        m_links.storeCheckStates();
    if (view::panels::ApplyToChecked(m_view.Doc(), view::panels::CopyDisplaySettings))
        RedrawCanvas();
}

// The option window edits the bound record directly; this brings the rest into line. The refill at
// the end also passes through refreshOption, so the window that caused the change is shown the
// record again.
void CControlView::OnOptionChanged()
{
    CRmData* c = Current();
    if (!c || !IsBound())
        return;
    c->UpdateImages();  // the colour bar follows the record with the images
    RedrawCanvas();
    ShowDataSettings(m_record, m_geometry);
}

// A given function runs in place of the modal exec() and returns the dialog's answer, so the
// dialog can be driven without a user. The measurement takes the gain and offset only on Accepted;
// the bar, label and offset field then follow through ShowDataSettings.
void CControlView::OpenBackgroundLevelCorrection(const std::function<int(CDlgHistgramBack&)>& run)
{
    CRmData* c = Current();
    if (!c)
        return;
    CDlgHistgramBack dlg(*c, window());
    const int answer = run ? run(dlg) : dlg.exec();
    if (answer != QDialog::Accepted)
        return;
    c->m_info.monitorGain = dlg.ResultGain();
    c->m_info.monitorOffset = dlg.ResultOffset();
    ShowDataSettings(&c->m_info, &c->m_geometry);
    RedrawData();
}

// ---- keys and the context menu -------------------------------------------------------------

bool CControlView::HandleKey(int key, Qt::KeyboardModifiers modifiers, QObject* focus)
{
    // Delete is the one key held back from the canvas, and only while a text field has the focus.
    // Other keys are offered to the canvas first, even from a text field, and reach the control
    // when this returns false.
    if (key == Qt::Key_Delete && SidePanelKeys::EditsText(focus))
        return false;  // the edit deletes text
    // The arrows move the current wave's point and the function keys run
    // what they run on the canvas, whatever control has the focus, by the
    // canvas's own rule for Shift, Ctrl and Alt.
    return m_view.RunTableKey(key, modifiers);
}

// Sees a key before the focused child does. Returning true ends it there, so an arrow used by the
// canvas does not also move a bar or a combo box.
bool CControlView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleKey(key->key(), key->modifiers(), watched))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Gets the keys the focused child passed up and those sent to the page itself. What the key table
// does not use goes on to the canvas view.
void CControlView::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event->key(), event->modifiers(), this)) {
        // The canvas gets a new event with the same key, modifiers and text; auto-repeat and count
        // are not copied. The original stays accepted, so Qt does not pass it on to the page's
        // parent as well.
        QKeyEvent forward(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
        QCoreApplication::sendEvent(&m_view, &forward);
    }
}

void CControlView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!Current())
        return;
    QMenu menu(this);
    QAction* reset = menu.addAction("Return to Default Setup");
    // Dismissing the menu yields no match with reset, and the settings stay.
    if (ExecRightAligned(menu, event->globalPos()) == reset)
        OnReturnToDefault();
}
