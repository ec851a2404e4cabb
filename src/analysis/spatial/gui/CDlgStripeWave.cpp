/*
 * Shows the values along one stripe at the measurement's current frame as a line chart, with an
 * optional second measurement over it and an optional FWHM read-out, and exports both as CSV.
 * HandOver has to supply the measurement and path before the window opens. From there
 * ComputeProfile turns the path into pixels and samples, DrawProfile renders those into an
 * off-screen chart, and paintEvent copies the chart and lays the markers over it. A control
 * handler re-enters this chain at the first stage its setting affects. Scale, path length, marker
 * switches and frame range are read from the stripe map at the time of use.
 */
#include "analysis/spatial/gui/CDlgStripeWave.h"

#include "analysis/spatial/gui/CDlg3DGL.h"
#include "analysis/spatial/gui/CDlgStripeMapGL.h"
#include "app/CTarqoApp.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

CModelessWindow::Options WaveOptions()
{
    CModelessWindow::Options o;
    o.keyFilter = false;
    return o;
}

}  // namespace

// The map is dereferenced without a null test when drawing and exporting, so it must be given and
// must outlive this window. Controls start at y = 155 because the chart takes the top 150 rows.
CDlgStripeWave::CDlgStripeWave(CTarqoDoc& doc, QWidget* parent, const CDlgStripeMapGL* map)
    : CModelessWindow(doc, parent, WaveOptions()), m_map(map)
{
    setWindowTitle("Stripe Wave");
    // With a parent set, this flag is what makes the widget a window of its own instead of a child
    // drawn inside the parent.
    setWindowFlag(Qt::Window);
    auto* gl = new QLabel("Gain", this);
    gl->setGeometry(10, 155, 40, 18);
    m_gainBar = new QScrollBar(Qt::Vertical, this);
    m_gainBar->setObjectName("1218");
    m_gainBar->setGeometry(14, 175, 18, 110);
    m_gainBar->setRange(0, 46);
    m_gainBar->setPageStep(10);
    // actionTriggered fires after the slider position has moved but before value() follows, so the
    // handler sees both the old and the requested position. A setValue from code does not fire it.
    connect(m_gainBar, &QAbstractSlider::actionTriggered, this, &CDlgStripeWave::OnGainAction);
    m_gainText = new QLabel(this);
    m_gainText->setObjectName("1252");
    m_gainText->setGeometry(36, 220, 40, 18);
    m_startZeroCheck = new QCheckBox("Start Zero", this);
    m_startZeroCheck->setObjectName("1081");
    m_startZeroCheck->setGeometry(80, 155, 110, 22);
    connect(m_startZeroCheck, &QCheckBox::toggled, this, &CDlgStripeWave::OnStartZero);
    connect(dialogs::MakeButton(this, 1232, "CSV Export", QRect(80, 185, 110, 26)),
            &QPushButton::clicked, this, &CDlgStripeWave::OnCsvExport);
    auto* ml = new QLabel("Merge data", this);
    ml->setGeometry(200, 155, 90, 18);
    m_secondCombo = new QComboBox(this);
    m_secondCombo->setObjectName("1635");
    m_secondCombo->setGeometry(200, 175, 180, 24);
    // activated reports user choices only, so a setCurrentIndex from code does not call the
    // handler again.
    connect(m_secondCombo, &QComboBox::activated, this, &CDlgStripeWave::OnSelectSecondData);
    auto* fl = new QLabel("Spatial-Filter", this);
    fl->setGeometry(200, 205, 90, 18);
    m_filterCombo = new QComboBox(this);
    m_filterCombo->setObjectName("1178");
    m_filterCombo->setGeometry(200, 225, 100, 24);
    // The order is fixed: the item index itself is the filter number passed to
    // ComputeStripeProfile.
    m_filterCombo->addItems({"NONE", " 3 x 3", " 5 x 5", " 7 x 7", " 9 x 9", "11x11", " 4 x 4"});
    connect(m_filterCombo, &QComboBox::activated, this, &CDlgStripeWave::OnSelectFilter);
    m_fwhmCheck = new QCheckBox("FWHM", this);
    m_fwhmCheck->setObjectName("1662");
    m_fwhmCheck->setGeometry(400, 155, 70, 22);
    connect(m_fwhmCheck, &QCheckBox::toggled, this, &CDlgStripeWave::OnFwhmCheck);
    m_fwhmText = new QLabel(" ", this);
    m_fwhmText->setObjectName("1663");
    m_fwhmText->setGeometry(475, 157, 100, 18);
    connect(dialogs::MakeButton(this, 1233, "FWHM CSV Export( All Frm)", QRect(400, 185, 190, 26)),
            &QPushButton::clicked, this, &CDlgStripeWave::OnFwhmCsvExport);
    auto* close = dialogs::MakeButton(this, 1419, "Close", QRect(500, 260, 80, 26));
    close->hide();
    connect(close, &QPushButton::clicked, this, &CModelessWindow::OnCloseButton);
}

CDlgStripeWave::~CDlgStripeWave() = default;

// Only stores the input; nothing is sampled or drawn here. An open window shows the new path after
// Refresh, a closed one when it opens.
void CDlgStripeWave::HandOver(CRmData* data, int kind, const std::vector<QPoint>& path, int stripe,
                              int chartWidth, const std::array<int, 3>& markers)
{
    SetData(data);
    m_kind = kind;
    m_path = path;
    m_stripe = stripe;
    m_chartWidth = chartWidth;
    m_markers = markers;
}

// The position is counted from the chart's left axis; paintEvent adds the 30 pixel margin. Markers
// are not part of the chart image, so a repaint is enough and no redraw of the curves is needed. A
// marker number outside 0 to 2 is ignored.
void CDlgStripeWave::SetMarker(int marker, int chartPosition)
{
    if (marker >= 0 && marker < 3)
        m_markers[std::size_t(marker)] = chartPosition;
    update();
}

// Loads the controls from the measurement, then builds the chart. The measurement is used without
// a null test, so HandOver must have run first. Gain, filter and zero setting are taken afresh at
// each opening, while the FWHM switch keeps its last state.
void CDlgStripeWave::OnInitDialog()
{
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString(text::FormatC("Stripe Map: %d (%s - %dfrm)", m_stripe + 1,
                                                        d->GetName().c_str(),
                                                        int(d->m_info.frameCursors[0]))));
    m_gain = d->m_info.waveGain;
    // A gain on a step shows the position of the next higher one.
    m_gainPos = GetPosForWaveGain(m_gain, GainLookup::Strict);
    m_gainBar->setValue(m_gainPos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_gain)));
    // The stored setting is used directly as a combo index: 2 selects 5 x 5. A value outside 0 to
    // 5 starts as NONE.
    m_filter = d->m_info.spatialRadius <= 5 && d->m_info.spatialRadius >= 0 ? d->m_info.spatialRadius : 0;
    m_filterCombo->setCurrentIndex(m_filter);
    {
        // setChecked emits toggled, which would run the handlers before the chart exists and the
        // profile is sampled. The blockers end with this scope, so later clicks get through.
        const QSignalBlocker b1(m_startZeroCheck), b2(m_fwhmCheck);
        m_startZero = d->m_info.zero != 0;
        m_startZeroCheck->setChecked(m_startZero);
        m_fwhmCheck->setChecked(m_fwhmOn);
    }
    m_secondCombo->clear();
    m_secondCombo->addItem("NONE");
    for (const auto& other : Doc().GetDataList())
        if (other.get() != d)
            m_secondCombo->addItem(QString::fromStdString(other->GetName()));
    m_secondCombo->setCurrentIndex(0);
    m_second.Reset();
    // A null chart marks the closed state for DrawProfile and paintEvent, so it has to exist
    // before the first drawing.
    m_chart = imagefile::NewImage(720, 150, QImage::Format_RGB888);
    ComputeProfile();
    DrawProfile();
}

// Follows a changed frame, path or map setting by sampling again; it does nothing while the window
// is closed.
void CDlgStripeWave::Refresh()
{
    CRmData* d = GetData();
    if (!IsOpen() || !d)
        return;
    setWindowTitle(QString::fromStdString(text::FormatC("Stripe Map: %d (%s - %dfrm)", m_stripe + 1,
                                                        d->GetName().c_str(),
                                                        int(d->m_info.frameCursors[0]))));
    ComputeProfile();
    DrawProfile();
    update();
}

// Brings the pixel list, both profiles and, if switched on, the FWHM up to date, but draws
// nothing. Callers follow it with DrawProfile.
void CDlgStripeWave::ComputeProfile()
{
    CRmData* d = GetData();
    if (!d)
        return;
    m_pixels = CollectStripePixels(m_kind, m_path, d->m_geometry.roiWidth, d->m_geometry.roiHeight);
    const int f = d->m_info.frameCursors[0];
    ComputeStripeProfile(*d, m_pixels, m_filter, f, false, m_first);
    // While the switch is off the old width and end indices stay as they are; OnFwhmCheck computes
    // them anew when it is turned on.
    if (m_fwhmOn)
        m_fwhm = ComputeStripeFwhm(m_first.values, d->m_info.inverse != 0, m_pixels,
                                   m_map->UmPerPixel(), &m_left, &m_right);
    // Emptied first, so that without a second measurement no old curve can be drawn or exported.
    m_secondValues = {};
    // This moves the second measurement's own frame cursor, not a copy. At frame 120 a measurement
    // of 100 frames is set to 99; one without frames is set to 0.
    if (CRmData* s = m_second.Get()) {
        // The second measurement shows the same frame, held to its own count.
        s->m_info.frameCursors[0] = std::clamp(f, 0, std::max(s->GetFrameCount() - 1, 0));
        ComputeStripeProfile(*s, m_pixels, m_filter, s->m_info.frameCursors[0], true, m_secondValues);
    }
}

QString CDlgStripeWave::FwhmText() const
{
    return m_fwhmText->text();
}

// Renders the stored samples without sampling again, which is why gain and zero changes need only
// this step. It also sets the FWHM label, so the label and the red line always come from the same
// pass.
void CDlgStripeWave::DrawProfile()
{
    CRmData* d = GetData();
    if (m_chart.isNull() || !d)
        return;
    m_chart.fill(Qt::white);
    QPainter p(&m_chart);
    const int W = m_chartWidth;
    p.setPen(Qt::black);
    // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // it is shrunk by one to keep them inside the image.
    p.drawRect(QRect(0, 0, W + 60, 150).adjusted(0, 0, -1, -1));
    const int n = int(m_pixels.size());
    // An empty path ends here with just the border, before anything divides by n or reads the
    // first sample.
    if (n == 0) {
        m_fwhmText->setText(m_fwhmOn ? "---" : " ");
        update();
        return;
    }
    p.drawLine(30, 80, W + 30, 80);
    p.drawLine(W + 30, 75, W + 30, 85);
    p.drawLine(30, 30, 30, 130);
    for (int y : {130, 105, 80, 55, 30}) p.drawLine(25, y, 35, y);
    // Screen y grows downwards and the result is subtracted from the baseline at 80. With gain 64
    // and a value of 10, the normal case gives -20 and y = 100, below the line; the inverse case
    // gives 20 and y = 60.
    const double g = d->m_info.inverse ? m_gain : -m_gain;
    auto scaled = [&](const std::vector<double>& v, int i) {
        // Start Zero subtracts the first sample, so values 5 and 8 become 0 and 3 and the curve
        // begins on the baseline.
        const double x = m_startZero ? v[std::size_t(i)] - v[0] : v[std::size_t(i)];
        return TruncD(g * x / 32.0);
    };
    // Divides by n, not n - 1, so the last sample stops short of the right tick: with W = 500 and
    // n = 100 it lies at 525, the tick at 530.
    auto X = [&](int i) { return i == 0 ? 30 : 30 + (W * i) / n; };
    auto series = [&](const std::vector<double>& v, QColor colour) {
        // A profile shorter than the pixel list, such as an empty one, is left out instead of
        // being read past its end.
        if (int(v.size()) < n)
            return;
        p.setPen(QPen(colour, 1));
        QPolygon line;
        for (int i = 0; i < n; ++i) line << QPoint(X(i), SubSat(80, scaled(v, i)));
        p.drawPolyline(line);
        // The 4 x 4 marks at the ends, their corners taken where a
        // saturated position cannot wrap.
        auto mark = [&](QPoint c) {
            p.drawRect(
                QRect(QPoint(c.x() - 2, SubSat(c.y(), 2)), QPoint(c.x() + 1, AddSat(c.y(), 1))));
        };
        // The end mark still uses the curve's colour; the pen then turns red, so red shows where
        // the stripe starts.
        mark(line.back());
        p.setPen(QPen(Qt::red, 1));
        mark(line.front());
    };
    series(m_first.values, QColor(0, 0, 255));
    if (m_second.Get())
        series(m_secondValues.values, QColor(0, 255, 0));
    p.setPen(Qt::black);
    // Scale times path length in pixels: 0.5 um per pixel over 240 pixels prints 120.00 um.
    const double len = double(m_map->UmPerPixel()) * m_map->PathLengthD();
    p.drawText(QRect(0, 0, W + 30, 145), Qt::AlignRight | Qt::AlignBottom,
               QString::fromStdString(text::FormatC("%.2f um", len)));
    if (!m_fwhmOn) {
        m_fwhmText->setText(" ");
    } else if (m_fwhm > 0 && m_left >= 0 && m_right >= 0) {
        m_fwhmText->setText(QString::fromStdString(text::FormatC("%.2f um", m_fwhm)));
        // The line is drawn level at the mean height of the two end samples. The sum is taken in
        // 64 bits because two large scaled values could overflow 32; their mean fits again.
        const std::int64_t mid =
            (std::int64_t(scaled(m_first.values, m_left)) + scaled(m_first.values, m_right)) / 2;
        const int y = SubSat(80, std::int32_t(mid));
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(X(m_left), y, X(m_right), y);
    } else {
        m_fwhmText->setText("---");
    }
    update();
}

// The base class paints first, then the chart, then the dotted markers on top. Moving a marker
// therefore leaves the chart image untouched.
void CDlgStripeWave::paintEvent(QPaintEvent* event)
{
    CModelessWindow::paintEvent(event);
    if (m_chart.isNull())
        return;
    QPainter p(this);
    // The image is 720 pixels wide, so a chart width above 660 is cut off at the right edge.
    p.drawImage(QPoint(0, 0), m_chart, QRect(0, 0, std::min(m_chartWidth + 60, 720), 150));
    static const QColor colours[3] = {QColor(255, 0, 255), QColor(0, 255, 0), QColor(255, 200, 50)};
    for (int m = 0; m < 3; ++m)
        if (m_map->MarkerOn(m)) {
            p.setPen(QPen(colours[m], 1, Qt::DotLine));
            const int x = m_markers[std::size_t(m)] + 30;
            p.drawLine(x, 30, x, 130);
        }
}

// Works out the step from the old value and the requested position, then writes the result back as
// the slider position, which Qt adopts as the value once the signal returns.
void CDlgStripeWave::OnGainAction(int action)
{
    m_gainPos = StepGainAction(m_gainBar->value(), action, m_gainBar->sliderPosition());
    m_gainBar->setSliderPosition(m_gainPos);
    m_gain = GetWaveGainForPos(m_gainPos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_gain)));
    DrawProfile();
}

void CDlgStripeWave::OnStartZero(bool on)
{
    m_startZero = on;
    DrawProfile();
}

// A filter changes the samples themselves, so the profile is computed again before drawing.
// Numbers outside the known filters fall back to NONE.
void CDlgStripeWave::OnSelectFilter(int filter)
{
    m_filter = filter >= 0 && filter < kStripeFilters ? filter : 0;
    if (m_filterCombo->currentIndex() != m_filter)
        m_filterCombo->setCurrentIndex(m_filter);
    ComputeProfile();
    DrawProfile();
}

// Uses the samples already held, since the switch does not change them. Turning it off only clears
// the read-out and the line.
void CDlgStripeWave::OnFwhmCheck(bool on)
{
    m_fwhmOn = on;
    if (CRmData* d = GetData(); d && on)
        m_fwhm = ComputeStripeFwhm(m_first.values, d->m_info.inverse != 0, m_pixels,
                                   m_map->UmPerPixel(), &m_left, &m_right);
    DrawProfile();
}

// Index 0, or one outside the list, removes the second curve. Otherwise the measurement is looked
// up by its name in the document's current list, as the combo holds only names from when the
// window opened.
void CDlgStripeWave::OnSelectSecondData(int index)
{
    CRmData* d = GetData();
    if (!d)
        return;
    if (index <= 0 || index >= m_secondCombo->count()) {
        m_second.Reset();
        ComputeProfile();
        DrawProfile();
        return;
    }
    if (m_secondCombo->currentIndex() != index)
        m_secondCombo->setCurrentIndex(index);
    const std::string name = m_secondCombo->itemText(index).toStdString();
    const auto& list = Doc().GetDataList();
    CRmData* found = nullptr;
    // Searching from the end means that the later entry wins when two share a name.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->GetName() == name) {
            found = it->get();
            break;
        }
    // If the name is no longer in the list, an earlier choice that still exists stays in use
    // without a message.
    if (!found) {
        if (!m_second.Get())
            msg::Show("Error[DLG 0576]: Please Select Second Data!");
        return;
    }
    // The pixel list is built from the first measurement's size and applied to both, so the second
    // must have the same width and height. A mismatch drops any earlier choice too, and the redraw
    // below removes its curve.
    if (found->m_geometry.roiWidth != d->m_geometry.roiWidth ||
        found->m_geometry.roiHeight != d->m_geometry.roiHeight) {
        msg::Show("Error[DLG 0577]: Please Select same size data!");
        m_second.Reset();
    } else {
        m_second = view::DataRef(Doc().Registry(), found);
    }
    ComputeProfile();
    DrawProfile();
}

std::string CDlgStripeWave::DefaultName(const std::string& suffix) const
{
    const CRmData* d = GetData();
    return view::ExportBaseName(d->GetName(), d->GetPath(), TheApp().m_exportToCurrentFolder != 0) +
           suffix;
}

// Gathers the state now on display, so the export matches the chart's frame, filter and FWHM
// without sampling again. The second side stays unset when no second measurement is chosen.
StripeProfileCsv CDlgStripeWave::CsvInput() const
{
    const CRmData* d = GetData();
    StripeProfileCsv in;
    in.pixels = m_pixels;
    in.frame = d->m_info.frameCursors[0];
    in.pathLength = m_map->PathLengthD();
    in.umPerPixel = m_map->UmPerPixel();
    in.filter = m_filter;
    in.fwhmOn = m_fwhmOn;
    in.fwhm = m_fwhm;
    in.first = StripeCsvSideOf(*d);
    in.first.profile = m_first;
    if (const CRmData* s = m_second.Get()) {
        in.second = StripeCsvSideOf(*s);
        in.second->profile = m_secondValues;
    }
    return in;
}

void CDlgStripeWave::OnCsvExport()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const auto path = filedialog::AskSaveFileName(
        "csv", DefaultName(text::FormatC("-StripeWave%dfrm.csv", int(d->m_info.frameCursors[0]))),
        filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    if (!WriteCrLfText(*path, StripeProfileCsvText(CsvInput()))) {
        msg::Report("Error[DLG 0587]: File can not open! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

// Writes the FWHM over the map's frame range instead of the single frame shown. The end is held to
// the measurement: a map end of 500 with 300 frames gives 299, which also appears in the proposed
// file name.
void CDlgStripeWave::OnFwhmCsvExport()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const int S = m_map->StartFrame();
    const int E = std::min(m_map->EndFrame(), d->GetFrameCount() - 1);
    const auto path = filedialog::AskSaveFileName(
        "csv", DefaultName(text::FormatC("-StripeWave%d-%dfrm_FWHM.csv", S, E)),
        filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    StripeProfileCsv in = CsvInput();
    // This export covers the first measurement only, so the second side is taken out of the shared
    // input.
    in.second.reset();
    std::string textOut;
    {
        // The scope ends the wait cursor before a message can appear.
        dialogs::WaitCursor wait;
        textOut = StripeFwhmCsvText(*d, in, S, E, d->m_info.inverse != 0);
    }
    if (!WriteCrLfText(*path, textOut)) {
        msg::Report("Error[DLG 0587]: File can not open! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

// Drops the samples and the chart; the null chart makes later draw calls return early. The hook
// runs last, so nothing here touches the window after the owner has been told.
void CDlgStripeWave::OnClose()
{
    m_pixels.clear();
    m_first = {};
    m_secondValues = {};
    m_chart = QImage();
    if (onClosed)
        onClosed();
}
