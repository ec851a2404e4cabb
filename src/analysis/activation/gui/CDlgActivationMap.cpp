/*
 * Runs the control window of the activation map: its controls fill m_settings, and Reload hands a
 * copy of them to ComputeActivationMap and keeps the result. The map, stripe graph and pixel count
 * windows are owned here and read that result, so they close before it is dropped. Most settings
 * take effect only at the next Reload, while the colour bar switches refit the map window at once.
 * Stripes travel from the edit fields through ReadStripeEdits to ShowStripe, which needs a result
 * and the stripe switch on. m_filling is raised while code sets the stripe and pixel count boxes,
 * so that their handlers do nothing.
 */
#include "analysis/activation/gui/CDlgActivationMap.h"

#include "analysis/activation/ActivationFiles.h"
#include "analysis/activation/gui/CDlgActivationGraph.h"
#include "analysis/activation/gui/CDlgActivationMapMap.h"
#include "analysis/activation/gui/CDlgActivationPixNum.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/FileDialogs.h"
#include "platform/TextFile.h"
#include "platform/gui/ReadableWindows.h"
#include "platform/gui/TopDownSlider.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"
#include "view/gui/ScrollBarActions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

const char* kBmpFilter = "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||";
const char* kSetFilter = "setup Files(*.set2)|*.set2|All Files(*.*)|*.*||";

// Same order as the entries of the filter combo box, whose index selects the size; "NONE" is size
// 1.
const int kFilterSizes[5] = {1, 3, 5, 7, 9};

}  // namespace

CDlgActivationMap::CDlgActivationMap(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_ACTIVATION_MAP_CLOSED, .closedW = 1})
{
    // These last from one opening of the window to the next. The threshold, the interval and the
    // palette are set by OnInitDialog instead, because they depend on the measurement.
    m_settings.filterSize = 1;
    m_settings.thresholdMode = kActivationNone;
    m_settings.colorMode = 1;
    m_settings.areaMode = kAreaAll;
    m_settings.windowZoom = 2;
    m_settings.showBackImage = true;
    m_settings.contourLines = true;
    // The companions keep a reference to this window and exist for its whole life, open or not, so
    // the handlers made in BuildControls can use the pointers without a test.
    m_map = std::make_unique<CDlgActivationMapMap>(doc, *this);
    m_graph = std::make_unique<CDlgActivationGraph>(doc, *this);
    m_pixNum = std::make_unique<CDlgActivationPixNum>(doc, *this);
    for (QWidget* panel : {static_cast<QWidget*>(m_map.get()), static_cast<QWidget*>(m_graph.get()),
                           static_cast<QWidget*>(m_pixNum.get())})
        AddPanel(*panel);
    BuildControls();
}

CDlgActivationMap::~CDlgActivationMap()
{
    // The companions go first: they read this window's results.
    m_graph.reset();
    m_pixNum.reset();
    m_map.reset();
}

// Creates each control, places it on the grid by a running row number and connects it. The
// handlers run later, so they may name controls that are created further down.
void CDlgActivationMap::BuildControls()
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The number becomes the object name, which is what Control() searches for.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* recalc = new QPushButton("Re-Calc.", this);
    named(recalc, 1232);
    connect(recalc, &QPushButton::clicked, this, [this] { OnRecalc(); });
    grid->addWidget(recalc, row++, 0, 1, 4);

    grid->addWidget(new QLabel("(1) Spatial Filter", this), row, 0);
    m_filterCombo = new QComboBox(this);
    named(m_filterCombo, 1178);
    // The first item added to an empty combo box becomes current and signals index 0. The items go
    // in before the connection, so that this does not reach m_settings.
    m_filterCombo->addItems({"NONE", "3", "5", "7", "9"});
    connect(m_filterCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < 5)
            m_settings.filterSize = kFilterSizes[i];
    });
    grid->addWidget(m_filterCombo, row++, 1);

    grid->addWidget(new QLabel("(2) Interval", this), row, 0);
    m_intervalEdit = new QLineEdit(this);
    named(m_intervalEdit, 1203);
    grid->addWidget(m_intervalEdit, row, 1);
    grid->addWidget(new QLabel("ms", this), row, 2);
    m_samplingText = new QLabel(this);
    named(m_samplingText, 1202);
    grid->addWidget(m_samplingText, row++, 3);
    m_startText = new QLabel(this);
    named(m_startText, 1105);
    m_lastText = new QLabel(this);
    named(m_lastText, 1106);
    grid->addWidget(m_startText, row, 0);
    grid->addWidget(new QLabel("Frm  --", this), row, 1);
    grid->addWidget(m_lastText, row, 2);
    grid->addWidget(new QLabel("Frm", this), row++, 3);
    m_inverseCheck = new QCheckBox("Inverse", this);
    named(m_inverseCheck, 1351);
    connect(m_inverseCheck, &QCheckBox::toggled, this, [this](bool on) { m_settings.inverse = on; });
    grid->addWidget(m_inverseCheck, row++, 0);

    grid->addWidget(new QLabel("(3) Threshold", this), row, 0);
    m_thresholdSlider = new QSlider(Qt::Vertical, this);
    named(m_thresholdSlider, 1221);
    m_thresholdSlider->setRange(0, 128);
    m_thresholdSlider->setSingleStep(1);
    m_thresholdSlider->setPageStep(10);
    // Position 0 (threshold 128) at the top. The arrow and page keys move the
    // handle the way they point (Up and Left lower the position), as a click
    // in the trough does, and every move follows the slider's own steps.
    dialogs::MakeTopDownSlider(*m_thresholdSlider);
    // Qt emits actionTriggered when the slider position has been changed but value() has not. The
    // position set here replaces Qt's own and becomes the new value.
    connect(m_thresholdSlider, &QAbstractSlider::actionTriggered, this, [this](int action) {
        m_thresholdSlider->setSliderPosition(view::control::ScrollWithin(
            {0, 128, 10, 118}, m_thresholdSlider->value(), view::control::CodeOfAction(action),
            m_thresholdSlider->sliderPosition()));
    });
    // The scale is reversed: position 28 gives threshold 128 - 28 = 100. ShowSettings applies the
    // same formula the other way round.
    connect(m_thresholdSlider, &QSlider::valueChanged, this, [this](int pos) {
        m_settings.threshold = 128 - pos;
        m_thresholdText->setText(QString::fromStdString(text::FormatC("%3d", m_settings.threshold)));
    });
    grid->addWidget(m_thresholdSlider, row, 1, 3, 1);
    m_thresholdText = new QLabel(this);
    named(m_thresholdText, 1033);
    grid->addWidget(m_thresholdText, row, 2);
    const char* modes[3] = {"Peak", "50% of Vmax-Vmin", "None"};
    const int modeIds[3] = {1395, 1367, 1394};
    // Radio buttons with one parent exclude each other unless they are grouped, so each set needs
    // its own group. The button's id in the group is the value stored in the settings.
    auto* modeGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_modeRadio[std::size_t(i)] = new QRadioButton(modes[i], this);
        named(m_modeRadio[std::size_t(i)], modeIds[i]);
        modeGroup->addButton(m_modeRadio[std::size_t(i)], i);
        grid->addWidget(m_modeRadio[std::size_t(i)], row + i, 3);
    }
    // idClicked comes from user clicks only. Code that calls setChecked on a radio button must set
    // the matching setting itself, as Reload does for the area mode.
    connect(modeGroup, &QButtonGroup::idClicked, this, [this](int id) { m_settings.thresholdMode = id; });
    row += 3;

    // Lays out one set of radio buttons from column 0 of the current row and moves on to the next
    // row. The n-th text takes the n-th id, so ids needs at least as many entries as texts. The
    // setter receives the button's index, not its control id.
    auto radios = [&](auto& arr, std::initializer_list<const char*> texts,
                      std::initializer_list<int> ids, auto setter) {
        auto* group = new QButtonGroup(this);
        int i = 0;
        auto idIt = ids.begin();
        for (const char* t : texts) {
            arr[std::size_t(i)] = new QRadioButton(t, this);
            named(arr[std::size_t(i)], *idIt++);
            group->addButton(arr[std::size_t(i)], i);
            grid->addWidget(arr[std::size_t(i)], row, i);
            ++i;
        }
        connect(group, &QButtonGroup::idClicked, this, setter);
        ++row;
    };
    radios(m_colorRadio, {"mono", "Color"}, {1344, 1345}, [this](int id) { m_settings.colorMode = id; });
    auto* loadCsv = new QPushButton("Load CSV File", this);
    named(loadCsv, 1348);
    connect(loadCsv, &QPushButton::clicked, this, [this] { OnLoadColorCsv(); });
    // radios() has already advanced the row, so row - 1 puts this button beside "mono" and
    // "Color", in columns 2 and 3.
    grid->addWidget(loadCsv, row - 1, 2, 1, 2);

    grid->addWidget(new QLabel("(5) Zoom", this), row, 0);
    m_zoomCombo = new QComboBox(this);
    named(m_zoomCombo, 1120);
    // Filled before the connection, as with the filter: index 0 signalled here would turn the
    // default zoom of 2 into 1.
    m_zoomCombo->addItems({"x1", "x2", "x3", "x4"});
    connect(m_zoomCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_settings.windowZoom = i + 1;
    });
    grid->addWidget(m_zoomCombo, row, 1);
    m_backCheck = new QCheckBox("display back image", this);
    named(m_backCheck, 1531);
    connect(m_backCheck, &QCheckBox::toggled, this, [this](bool on) { m_settings.showBackImage = on; });
    grid->addWidget(m_backCheck, row++, 2, 1, 2);

    radios(m_areaRadio, {"Rectangle", "Polygon", "All area"}, {1346, 1347, 1212},
           [this](int id) { m_settings.areaMode = id; });

    m_barCheck = new QCheckBox("Color Bar", this);
    named(m_barCheck, 1053);
    // The bar changes the window's layout and not the computed map, so the window is refitted
    // without a Reload. Before the first result there is no picture to fit.
    connect(m_barCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.colorBar = on;
        if (m_hasResult)
            m_map->FitWindow();
    });
    grid->addWidget(m_barCheck, row++, 0);
    radios(m_barRadio, {"Horizon", "Vert"}, {1349, 1350}, [this](int id) {
        m_settings.barVertical = id == 1;
        if (m_hasResult)
            m_map->FitWindow();
    });
    m_contourCheck = new QCheckBox("Contour line", this);
    named(m_contourCheck, 1370);
    connect(m_contourCheck, &QCheckBox::toggled, this, [this](bool on) { m_settings.contourLines = on; });
    grid->addWidget(m_contourCheck, row++, 0);

    auto button = [&](const char* text, int id, int col, auto slot) {
        auto* b = new QPushButton(text, this);
        named(b, id);
        connect(b, &QPushButton::clicked, this, slot);
        grid->addWidget(b, row, col);
        return b;
    };
    button("BMP export", 1057, 0, [this] { OnBmpExport(); });
    button("CSV export\n( time of all )", 1418, 1, [this] { OnCsvExport(); });
    button("Setup Save", 1511, 2, [this] { OnSetupSave(); });
    button("Setup Load", 1055, 3, [this] { OnSetupLoad(); });
    ++row;

    // Stripes and help line.
    m_stripeCheck = new QCheckBox("Stripe Information", this);
    named(m_stripeCheck, 1530);
    grid->addWidget(m_stripeCheck, row, 0, 1, 2);
    m_stripe2Check = new QCheckBox("stripe2", this);
    named(m_stripe2Check, 1545);
    grid->addWidget(m_stripe2Check, row++, 2);
    // Four fields for each stripe, in the order start x, start y, end x, end y. Field k of stripe
    // index s is entry s * 4 + k, the layout that SetStripeField and ReadStripeEdits rely on.
    const int editIds[8] = {1438, 1439, 1005, 1006, 1440, 1441, 1007, 1008};
    for (int s = 0; s < 2; ++s) {
        grid->addWidget(new QLabel(s == 0 ? "Start\npoint" : "stripe2", this), row, 0);
        for (int k = 0; k < 4; ++k) {
            // A reference to the array element, so that the new field is stored in the member.
            QLineEdit*& e = m_stripeEdits[std::size_t(s * 4 + k)];
            e = new QLineEdit(this);
            named(e, editIds[s * 4 + k]);
            // textEdited fires for typing only, not for setText. SetStripeField can therefore
            // write clamped values back without starting this handler. Typing stores the numbers
            // and enables "Set"; the stripe is not rebuilt until that button is pressed.
            connect(e, &QLineEdit::textEdited, this, [this, s] {
                ReadStripeEdits(s + 1);
                m_setButtons[std::size_t(s)]->setEnabled(true);
                update();
            });
            grid->addWidget(e, row, 1 + k % 2 + (k / 2) * 0);
            // The start point fills one row and the end point the next: k = 0 and 1 go to columns
            // 1 and 2, then k = 2 and 3 to the same columns one row down.
            if (k == 1) {
                ++row;
                if (s == 0)
                    grid->addWidget(new QLabel("End\npoint", this), row, 0);
            }
        }
        m_setButtons[std::size_t(s)] = new QPushButton("Set", this);
        named(m_setButtons[std::size_t(s)], s == 0 ? 1260 : 1261);
        // The map first gets the line as typed. ShowStripe then builds the stripe, clamps the ends
        // and sends the line again.
        connect(m_setButtons[std::size_t(s)], &QPushButton::clicked, this, [this, s] {
            ReadStripeEdits(s + 1);
            m_map->SetLine(s, m_stripeStart[std::size_t(s)], m_stripeEnd[std::size_t(s)]);
            ShowStripe(s + 1);
        });
        grid->addWidget(m_setButtons[std::size_t(s)], row++, 3);
    }
    m_helpButton = new QPushButton("Help line Disp", this);
    named(m_helpButton, 1546);
    grid->addWidget(m_helpButton, row, 0);
    m_angleEdit = new QLineEdit(this);
    named(m_angleEdit, 1547);
    grid->addWidget(m_angleEdit, row, 1);
    grid->addWidget(new QLabel("deg", this), row, 2);
    m_helpSpin = new QSpinBox(this);
    named(m_helpSpin, 1512);
    // The number itself has no meaning: the handler looks only at whether it rose or fell. The
    // wide range keeps the arrows from running into a limit.
    m_helpSpin->setRange(-1000000, 1000000);
    grid->addWidget(m_helpSpin, row++, 3);

    m_pixNumCheck = new QCheckBox("pixel num graph", this);
    named(m_pixNumCheck, 1573);
    grid->addWidget(m_pixNumCheck, row, 0, 1, 2);
    auto* help = new QPushButton("Help", this);
    named(help, 57670);
    // The program's help: the window has none of its own.
    connect(help, &QPushButton::clicked, this, [this] { Doc().Commands().Run(ID_HELP); });
    grid->addWidget(help, row, 2);
    auto* close = new QPushButton("Close", this);
    named(close, 1342);
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    grid->addWidget(close, row, 3);

    // m_stripeInfo is set before anything else because ShowStripe returns at once while it is off.
    // Switching off also ends stripe 2 and the help line, which both depend on stripe 1.
    connect(m_stripeCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        m_stripeInfo = on;
        if (on) {
            for (int s = 0; s < 1; ++s) {
                SetStripeField(1, 0, m_stripeStart[0]);
                SetStripeField(1, 1, m_stripeEnd[0]);
            }
            m_map->SetLine(0, m_stripeStart[0], m_stripeEnd[0]);
            ShowStripe(1);
            m_helpIndex = 0;
        } else {
            m_graph->DestroyWindow();
            m_stripe2 = false;
            m_helpOn = false;
            // Without the flag, unticking the box would run the stripe 2 handler in the middle of
            // this one.
            m_filling = true;
            m_stripe2Check->setChecked(false);
            m_filling = false;
            m_helpButton->setText("Help line Disp");
        }
        // Comes after ShowStripe and follows the switches as they now stand; it also leaves both
        // "Set" buttons disabled until a field is edited.
        EnableStripeControls();
        m_map->update();
    });
    connect(m_stripe2Check, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        // Set before ShowStripe(2), which takes the height of the graph window from it: 530 with
        // two graphs, 270 with one.
        m_stripe2 = on;
        EnableStripeControls();
        if (on) {
            SetStripeField(2, 0, m_stripeStart[1]);
            SetStripeField(2, 1, m_stripeEnd[1]);
            m_map->SetLine(1, m_stripeStart[1], m_stripeEnd[1]);
            ShowStripe(2);
        } else if (m_graph->IsOpen()) {
            m_graph->resize(480, 270);
        }
        m_map->update();
    });
    // Switches the help line on or off. If no line can be computed, for instance from a stripe
    // without points, the state and the caption stay as they were.
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        if (m_helpOn) {
            m_helpOn = false;
            m_helpButton->setText("Help line Disp");
        } else if (ComputeHelpLineNow()) {
            m_helpOn = true;
            m_helpButton->setText("Help line Clear");
        }
        EnableHelpLineControls();
        // Slots 0 and 1 of the map window hold the two stripes; slot 3 holds the help line.
        m_map->SetLine(3, m_helpLine.p1, m_helpLine.p2);
    });
    connect(m_helpSpin, &QSpinBox::valueChanged, this, [this](int v) {
        // The last value is kept up to date even when the change is ignored, so that the next
        // difference is measured from the right place.
        const int delta = v - m_spinLast;
        m_spinLast = v;
        if (m_filling || delta == 0)
            return;
        // The up arrow is the up-down's negative change (its default range
        // runs downwards): it moves the point toward the end of stripe 1, the
        // down arrow toward its start.
        const int n = int(m_stripes[0].points.size());
        // Moves one point per change, however large the change is. With 40 points the index stops
        // at 0 and 39. With none, std::max turns -1 into 0, because clamp needs an upper bound
        // that is not below the lower one.
        m_helpIndex = std::clamp(m_helpIndex + (delta > 0 ? 1 : -1), 0, std::max(n - 1, 0));
        m_helpOn = ComputeHelpLineNow();
        // The caption says what a click does next: a line that could not be
        // made is off, and the button offers to show one.
        m_helpButton->setText(m_helpOn ? "Help line Clear" : "Help line Disp");
        EnableHelpLineControls();
        m_map->SetLine(3, m_helpLine.p1, m_helpLine.p2);
    });
    connect(m_pixNumCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        m_pixNumOn = on;
        if (on)
            ShowPixelCountGraph();
        else
            m_pixNum->DestroyWindow();
    });
    setWindowTitle("Show Activation Map");
}

// Finds a control by the number given to it in BuildControls, or returns null when no child has
// that name.
QWidget* CDlgActivationMap::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Copies m_settings into the controls. The combo box, check box and slider handlers do not test
// m_filling: a control that changes writes the value it shows back into m_settings. Values out of
// range are clamped to a choice that exists.
void CDlgActivationMap::ShowSettings()
{
    m_filling = true;
    // A listed size gives its index, for example 5 gives 2. A size that is not listed gives 5, one
    // past the end, which is held at the last entry.
    const int fi = int(std::find(std::begin(kFilterSizes), std::end(kFilterSizes), m_settings.filterSize) -
                       std::begin(kFilterSizes));
    m_filterCombo->setCurrentIndex(std::min(fi, 4));
    m_zoomCombo->setCurrentIndex(std::clamp(m_settings.windowZoom, 1, 4) - 1);
    m_areaRadio[std::size_t(std::clamp(m_settings.areaMode, 0, 2))]->setChecked(true);
    m_colorRadio[std::size_t(std::clamp(m_settings.colorMode, 0, 1))]->setChecked(true);
    m_barCheck->setChecked(m_settings.colorBar);
    m_barRadio[m_settings.barVertical ? 1 : 0]->setChecked(true);
    m_inverseCheck->setChecked(m_settings.inverse);
    m_contourCheck->setChecked(m_settings.contourLines);
    m_modeRadio[std::size_t(std::clamp(m_settings.thresholdMode, 0, 2))]->setChecked(true);
    m_backCheck->setChecked(m_settings.showBackImage);
    m_thresholdSlider->setValue(128 - m_settings.threshold);
    // Written here as well because the slider sends no valueChanged when its position stays the
    // same, as for threshold 128 with the handle already at 0.
    m_thresholdText->setText(QString::fromStdString(text::FormatC("%3d", m_settings.threshold)));
    m_filling = false;
}

// Brings the window to its starting state for the current measurement. One must be set before the
// window opens, since its fields are read straight away.
void CDlgActivationMap::OnInitDialog()
{
    CRmData* d = GetData();
    {
        MapPalette map;
        map.palette = m_settings.mapPalette;
        const std::string key = CTarqoApp::Instance().GetActivationMapColorFile();
        // The colour file in use is the one "Setup Save" records: the key's
        // file once read, none while the measurement's own table is used.
        if (LoadMapColorTable(map, MapColorRow::ActivationMap, key, d->m_palette))
            m_colorTablePath = key;
        else if (key.empty())
            m_colorTablePath.clear();
        m_settings.mapPalette = map.palette;
    }
    // Held to the slider's range, so that 128 - threshold is a position the slider can take.
    m_settings.threshold = std::clamp(d->m_info.threshold, 0, 128);
    m_settings.intervalMs = DefaultActivationInterval(*d);
    ShowSettings();
    m_intervalEdit->setText(QString::fromStdString(text::FormatC("%.2f", double(m_settings.intervalMs))));
    m_startText->setText(QString::number(d->m_info.startFrame));
    m_lastText->setText(QString::number(d->m_info.endFrame));
    m_samplingText->setText(QString::fromStdString(
        text::FormatC("sampling = %.2f ms", double(d->m_geometry.samplingTime))));
    // The switches are cleared directly, and the boxes are then unticked with m_filling raised.
    // The toggle handlers would otherwise act on companion windows during the set-up.
    m_stripeInfo = m_stripe2 = m_helpOn = false;
    m_pixNumOn = false;
    m_filling = true;
    m_stripeCheck->setChecked(false);
    m_stripe2Check->setChecked(false);
    m_pixNumCheck->setChecked(false);
    m_filling = false;
    m_angleEdit->setText("90");
    m_helpButton->setText("Help line Disp");
    EnableStripeControls();
    setWindowTitle(QString::fromStdString(text::FormatC("Activation Map Control( %s )", d->GetName().c_str())));
    // With no previous measurement, Reload treats the current one as new and sets up its interval
    // and stripe ends.
    m_prevData = view::kNoData;
    m_hasResult = false;
    // Must come before Reload, which updates the caption, bitmap and size of the map window.
    m_map->Create();
    Reload();
    // The map window (sized by the computation) opens beside this window.
    dialogs::PlaceBesideWhenShown(*m_map, *this);
    for (int s = 0; s < 2; ++s) {
        // Reload resets the end points but not the computed stripes. Emptying them keeps the
        // points of an earlier opening from serving the help line.
        m_stripes[std::size_t(s)] = ActivationStripe{};
        DefaultStripeEnds(s + 1, d->m_geometry.roiWidth, d->m_geometry.roiHeight,
                          m_stripeStart[std::size_t(s)], m_stripeEnd[std::size_t(s)]);
    }
}

// Recomputes the map from the settings and the interval field. The result is replaced only on
// success: a bad interval or a failed computation returns early and leaves the last result in
// place. With a new measurement, the defaults that depend on it are set first.
void CDlgActivationMap::Reload()
{
    CRmData* d = GetData();
    if (!d) {
        // Handed no measurement (none is current): the window takes back the
        // one it computed last, computing nothing now.
        if (CRmData* previous = Doc().Registry().Find(m_prevData))
            SetData(previous);
        return;
    }
    dialogs::WaitCursor wait;
    const bool newData = GetDataId() != m_prevData;
    if (newData) {
        // The graphs of the previous measurement close; "Re-Calc." opens
        // them again for this one where their switches are on.
        FreeBuffers();
        m_settings.intervalMs = DefaultActivationInterval(*d);
        m_intervalEdit->setText(QString::fromStdString(text::FormatC("%.2f", double(m_settings.intervalMs))));
        for (int s = 0; s < 2; ++s)
            DefaultStripeEnds(s + 1, d->m_geometry.roiWidth, d->m_geometry.roiHeight,
                              m_stripeStart[std::size_t(s)], m_stripeEnd[std::size_t(s)]);
        // The mode is set by hand because setChecked does not raise idClicked. With "All area"
        // chosen, the ScaleArea step below is skipped for a new measurement.
        m_settings.areaMode = kAreaAll;
        m_areaRadio[2]->setChecked(true);
        m_prevData = GetDataId();
    }
    float interval = 0;
    // The field, not m_settings, is the source of the interval. Callers that change the setting
    // must therefore write it to the field before calling Reload.
    if (!ParseActivationInterval(m_intervalEdit->text().toStdString(), interval)) {
        msg::Report("Error[DLG 0516]: interval time Error!");
        m_intervalEdit->setText(QString::fromStdString(text::FormatC("%.3f", double(m_settings.intervalMs))));
        return;
    }
    // Works on a copy, so a typed interval enters m_settings only after a successful computation.
    ActivationSettings s = m_settings;
    s.intervalMs = interval;
    // -1 matches no real picture, so the first result counts as a change of size.
    const int oldW = m_hasResult ? m_result.picture.Width() : -1;
    const int oldH = m_hasResult ? m_result.picture.Height() : -1;
    ActivationResult r;
    if (!ComputeActivationMap(*d, s, r))
        return;
    m_result = std::move(r);
    m_hasResult = true;
    // The interval is read back from the result, and the field then shows the value that the map
    // was made with.
    m_settings.intervalMs = m_result.intervalMs;
    m_startText->setText(QString::number(m_result.S));
    m_lastText->setText(QString::number(m_result.L));
    m_intervalEdit->setText(QString::fromStdString(text::FormatC("%.3f", double(m_result.intervalMs))));
    setWindowTitle(QString::fromStdString(text::FormatC("Activation Map Ctrl( %s )", d->GetName().c_str())));
    // A rectangle or polygon has to follow the picture when its size changes. m_polygonLoaded
    // forces the same step after a setup was loaded, even at an equal size. An early return above
    // leaves that flag set for the next successful run.
    if ((oldW != m_result.picture.Width() || oldH != m_result.picture.Height() || m_polygonLoaded) &&
        m_settings.areaMode != kAreaAll)
        m_map->ScaleArea();
    m_polygonLoaded = false;
    m_map->ShowCaption();
    m_map->UpdateBitmapSize();
    m_map->FitWindow();
    update();
}

// Recomputes, then rebuilds whatever is switched on. This also reopens graphs that Reload closed
// for a new measurement or that the user closed, since closing them leaves their switches on. If
// Reload fails but an older result exists, the graphs are rebuilt from that one.
void CDlgActivationMap::OnRecalc()
{
    Reload();
    if (!m_hasResult)
        return;
    if (m_stripeInfo) {
        m_map->SetLine(0, m_stripeStart[0], m_stripeEnd[0]);
        ShowStripe(1);
        if (m_stripe2) {
            m_map->SetLine(1, m_stripeStart[1], m_stripeEnd[1]);
            ShowStripe(2);
        }
        if (m_helpOn)
            m_map->SetLine(3, m_helpLine.p1, m_helpLine.p2);
    }
    if (m_pixNumOn)
        ShowPixelCountGraph();
}

// Writes one end point to both its fields and its stored position, so that the two agree. s is 1
// or 2 and end is 0 for start, 1 for end: the end of stripe 2 has base 4 + 2 = 6 and uses fields 6
// and 7.
void CDlgActivationMap::SetStripeField(int s, int end, QPoint roi)
{
    const std::size_t base = std::size_t(s - 1) * 4 + std::size_t(end) * 2;
    m_stripeEdits[base]->setText(QString::number(roi.x()));
    m_stripeEdits[base + 1]->setText(QString::number(roi.y()));
    (end == 0 ? m_stripeStart : m_stripeEnd)[std::size_t(s - 1)] = roi;
}

void CDlgActivationMap::ReadStripeEdits(int s)
{
    // Each field is taken when it reads as an unsigned integer.
    const std::size_t base = std::size_t(s - 1) * 4;
    int v[4];
    QPoint& a = m_stripeStart[std::size_t(s - 1)];
    QPoint& b = m_stripeEnd[std::size_t(s - 1)];
    // The stored coordinates stand in for fields that do not parse, such as one that is empty
    // while the user retypes it.
    const int cur[4] = {a.x(), a.y(), b.x(), b.y()};
    // Any unsigned number is stored as the 32-bit coordinate it gives (the
    // stripe then clamps it into the region). It is held within 16 bits here
    // so that the map window's scaling of the typed line cannot overflow;
    // the region's clamp gives the same end point either way.
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        const uint u = m_stripeEdits[base + std::size_t(k)]->text().trimmed().toUInt(&ok);
        // For example, 40000 becomes 32767, and 4294967295 turns into -1 as an int and stays -1.
        v[k] = ok ? std::clamp(static_cast<int>(u), -32768, 32767) : cur[k];
    }
    a = QPoint(v[0], v[1]);
    b = QPoint(v[2], v[3]);
}

// Builds stripe s from its end points and shows it in the fields, the map and the graph. It does
// nothing without a measurement, a result or the stripe switch. The stripe must be stored before
// the graph window is opened or redrawn, because DrawGraph reads it back through Stripe().
void CDlgActivationMap::ShowStripe(int s)
{
    if (!GetData() || !m_stripeInfo || !m_hasResult)
        return;
    const std::size_t i = std::size_t(s - 1);
    m_stripes[i] = BuildActivationStripe(m_stripeStart[i], m_stripeEnd[i], m_result,
                                         GetData()->m_geometry.frameCount);
    // The clamped end points replace the typed ones, in the fields and the map.
    SetStripeField(s, 0, m_stripeStart[i]);
    SetStripeField(s, 1, m_stripeEnd[i]);
    m_map->SetLine(s - 1, m_stripeStart[i], m_stripeEnd[i]);
    if (m_graph->IsOpen())
        m_graph->Redraw(s);
    else {
        // The graph window takes its title from the measurement as it opens, so the data is set
        // before Create.
        m_graph->SetData(GetData());
        m_graph->SetOwner(HubId());
        m_graph->Create();
        if (s == 2)
            m_graph->Redraw(2);
    }
    m_graph->resize(480, m_stripe2 ? 530 : 270);
    // Fields and stripe agree again, so "Set" stays disabled until the next edit.
    m_setButtons[i]->setEnabled(false);
}

// Computes the help line at point m_helpIndex of stripe 1, using the angle typed in the field. On
// failure it returns false and m_helpLine keeps its previous value, which the callers still pass
// to the map.
bool CDlgActivationMap::ComputeHelpLineNow()
{
    if (!m_hasResult)
        return false;
    const std::optional<HelpLine> h = ComputeHelpLine(
        m_stripes[0].points, m_helpIndex, m_angleEdit->text().toStdString(), m_result.W, m_result.H);
    if (!h)
        return false;
    m_helpLine = *h;
    return true;
}

void CDlgActivationMap::EnableStripeControls()
{
    for (QLineEdit* e : m_stripeEdits)
        e->setEnabled(m_stripeInfo);
    m_helpButton->setEnabled(m_stripeInfo);
    m_stripe2Check->setEnabled(m_stripeInfo);
    m_angleEdit->setEnabled(m_stripeInfo);
    m_helpSpin->setEnabled(m_stripeInfo);
    for (QPushButton* b : m_setButtons)
        b->setEnabled(false);
    // Narrows the first loop: the fields of stripe 2 need both switches on.
    for (int k = 4; k < 8; ++k)
        m_stripeEdits[std::size_t(k)]->setEnabled(m_stripeInfo && m_stripe2);
}

// The angle can be edited only while the line is off and the point moved only while it is on. A
// new angle therefore takes effect when the line is shown again.
void CDlgActivationMap::EnableHelpLineControls()
{
    m_helpSpin->setEnabled(m_helpOn);
    m_angleEdit->setEnabled(!m_helpOn);
}

// Refreshes the pixel count window and brings it to the front if it is open; otherwise it gives
// the window its data and owner and opens it.
void CDlgActivationMap::ShowPixelCountGraph()
{
    if (!GetData() || !m_hasResult)
        return;
    if (m_pixNum->IsOpen()) {
        m_pixNum->Redraw();
        m_pixNum->raise();
    } else {
        m_pixNum->SetData(GetData());
        m_pixNum->SetOwner(HubId());
        m_pixNum->Create();
    }
}

// Closes a companion window when it reports that the user closed it. The check boxes and their
// flags are left alone, so "Re-Calc." opens the window again.
std::intptr_t CDlgActivationMap::OnPrivateMessage(const view::PrivateMessage& message)
{
    if (message.message == WM_ACTIVATION_GRAPH_CLOSED) {
        m_graph->DestroyWindow();
        return 0;
    }
    if (message.message == WM_ACTIVATION_PIXNUM_CLOSED) {
        m_pixNum->DestroyWindow();
        return 0;
    }
    return CModelessWindow::OnPrivateMessage(message);
}

// Closes the two graph windows only; the result and the map window are untouched.
void CDlgActivationMap::FreeBuffers()
{
    m_graph->DestroyWindow();
    m_pixNum->DestroyWindow();
}

void CDlgActivationMap::OnClose()
{
    FreeBuffers();
    m_settings.polygon.clear();
    m_map->DestroyWindow();
}

// The companions close before the result is cleared, since they draw from it.
void CDlgActivationMap::OnDestroyWindow()
{
    FreeBuffers();
    m_map->DestroyWindow();
    m_hasResult = false;
    m_result = ActivationResult{};
}

std::string CDlgActivationMap::DefaultPathName(const std::string& suffix) const
{
    const CRmData* d = GetData();
    return ActivationPathName(d ? d->GetPath() : std::string(), suffix);
}

// The m_exportToCurrent hook, when set, decides in place of the program's setting. The name and
// path are empty without a measurement.
std::string CDlgActivationMap::ExportName(const std::string& suffix) const
{
    const CRmData* d = GetData();
    const bool current =
        m_exportToCurrent ? m_exportToCurrent() : CTarqoApp::Instance().m_exportToCurrentFolder == 1;
    return ActivationExportName(current, d ? d->GetName() : std::string(),
                                d ? d->GetPath() : std::string(), suffix);
}

// Asks for a path through the m_askPath hook if one is set, otherwise through the file dialog. A
// cancelled dialog gives an empty string, which callers take as the signal to stop.
std::string CDlgActivationMap::Ask(const FileAsk& ask)
{
    if (m_askPath)
        return m_askPath(this, ask);
    // The two dialog functions take the filter and the default name in opposite order.
    const std::optional<std::string> path =
        ask.save ? filedialog::AskSaveFileName(ask.defaultExtension, ask.defaultName, ask.filter)
                 : filedialog::AskOpenFileName(ask.defaultExtension, ask.filter, ask.defaultName);
    return path.value_or(std::string());
}

void CDlgActivationMap::Status(const std::string& text)
{
    if (m_statusText)
        m_statusText(text);
    else
        Doc().ShowStatusText(text);
}

// Exports the last computed result; settings changed since then have no effect until "Re-Calc.".
void CDlgActivationMap::OnCsvExport()
{
    if (!m_hasResult)
        return;
    const std::string path = Ask({true, ExportName("-ActivationMap.csv"), "csv", filedialog::SingleExtensionFilter("csv")});
    if (path.empty())
        return;
    dialogs::WaitCursor wait;
    if (WriteActivationCsv(m_result, path))
        Status("file saved : " + path);
}

void CDlgActivationMap::OnBmpExport()
{
    if (!GetData() || !m_hasResult)
        return;
    const std::string path = Ask({true, DefaultPathName("-ActivationMap.bmp"), "bmp", kBmpFilter});
    if (path.empty())
        return;
    if (m_map->SavePicture(path))
        Status("file saved : " + path);
    else
        msg::Report("Error[DLG 0524]: File can not open! " + path);
}

// Saves the settings as they stand now, so no result is needed. An interval typed but not yet
// computed is saved if it parses; otherwise the one in m_settings is kept.
void CDlgActivationMap::OnSetupSave()
{
    const std::string path = Ask({true, DefaultPathName("-ActivationMap.set2"), "set2", kSetFilter});
    if (path.empty())
        return;
    ActivationSetup setup{m_settings, m_colorTablePath};
    float interval = 0;
    if (ParseActivationInterval(m_intervalEdit->text().toStdString(), interval))
        setup.settings.intervalMs = interval;
    if (SaveActivationSetup(setup, path))
        Status("file saved : " + path);
}

void CDlgActivationMap::OnSetupLoad()
{
    const std::string path = Ask({false, DefaultPathName("-ActivationMap.set2"), "set2", kSetFilter});
    if (path.empty())
        return;
    // Starts from the current values and is copied back only after the file has loaded, so a
    // failed load changes nothing in the window.
    ActivationSetup setup{m_settings, m_colorTablePath};
    if (!LoadActivationSetup(path, setup))
        return;
    m_settings = setup.settings;
    m_map->ScaleArea();
    if (!setup.colorPath.empty()) {
        MapPalette map;
        map.palette = m_settings.mapPalette;
        // The path is recorded only once the table has been read. On failure the palette from the
        // setup stays in use and the earlier path is kept.
        if (ReadColorTableFile(map, setup.colorPath)) {
            m_settings.mapPalette = map.palette;
            m_colorTablePath = setup.colorPath;
        }
    }
    // The controls and the interval field are filled before Reload, which parses the interval from
    // the field and would otherwise use the old text.
    ShowSettings();
    m_intervalEdit->setText(QString::fromStdString(text::FormatC("%.2f", double(m_settings.intervalMs))));
    m_polygonLoaded = true;
    Reload();
}

void CDlgActivationMap::OnLoadColorCsv()
{
    const std::string current = CTarqoApp::Instance().GetActivationMapColorFile();
    const std::string path = Ask({false, current, "", "CSVﾌｧｲﾙ (*.csv)|*.csv|全ﾌｧｲﾙ (*.*)|*.*|"});
    if (path.empty())
        return;
    // Reads into a copy, so a file that cannot be read leaves the palette as it is.
    MapPalette map;
    map.palette = m_settings.mapPalette;
    if (!ReadColorTableFile(map, path))
        return;
    m_settings.mapPalette = map.palette;
    m_colorTablePath = path;
    // Recorded in the program's settings, from which OnInitDialog loads the table when the window
    // opens again. The Reload that follows redraws the map in the new colours and also applies
    // other settings still waiting.
    CTarqoApp::Instance().SetActivationMapColorFile(path);
    Reload();
}
