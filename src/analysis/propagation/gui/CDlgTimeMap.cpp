/*
 * Draws the timing map of a measurement with a chosen number of lines and shows it beside its
 * frame range and interval. Compute renders into m_picture, which both the view and the BMP export
 * read. The slider changes the line count and the interval text at once, but the picture follows
 * only when OnRecalc runs. With no measurement, ShowNoMeasurement whitens the picture and clears
 * the texts that described it.
 */
#include "analysis/propagation/gui/CDlgTimeMap.h"
#include "analysis/activation/gui/MapColorFile.h"

#include "analysis/propagation/TimingMap.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/PictureView.h"
#include "platform/gui/TopDownSlider.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/PrivateMessages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

CDlgTimeMap::CDlgTimeMap(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(
          doc, parent,
          Options{.closedMessage = WM_TIME_MAP_CLOSED, .closedW = 1, .needsData = false})
{
    setWindowTitle("Show Timing Map");
    // The picture is made white first, so the view has something valid to paint before the first
    // calculation. The palette comes from the colour file the program remembers, the one
    // OnLoadColorFile sets.
    WhiteTimingPicture(m_picture);
    LoadTimingPalette(m_palette, TheApp().GetTimeMapColorFile());
    BuildControls();
}

CDlgTimeMap::~CDlgTimeMap() = default;

void CDlgTimeMap::BuildControls()
{
    // The picture is converted at each painting, so after a change to m_picture an update() of the
    // view is enough.
    m_view = new PictureView(this, [this] { return m_picture.ToQImage(); });
    m_view->setFixedSize(kTimingSize, kTimingSize);
    auto* group = new QGroupBox("Line num", this);
    auto* g = new QGridLayout(group);
    m_track = new QSlider(Qt::Vertical, group);
    m_track->setRange(5, 30);
    m_track->setTickInterval(5);
    m_track->setTickPosition(QSlider::TicksBothSides);
    // The top of the bar is position 5 (N = 30), the bottom 30 (N = 5). Up
    // and Page Up move the handle up (a lower position, a larger N); a page
    // is one tick, a fifth of the range.
    m_track->setPageStep(5);
    dialogs::MakeTopDownSlider(*m_track);
    m_lines = new QLabel(group);
    g->addWidget(new QLabel("30", group), 0, 1);
    g->addWidget(m_track, 0, 0, 3, 1);
    g->addWidget(m_lines, 1, 1);
    g->addWidget(new QLabel("5", group), 2, 1);
    m_start = new QLabel(this);
    m_end = new QLabel(this);
    m_interval = new QLabel(this);
    m_lines->setObjectName("1199");
    m_start->setObjectName("1105");
    m_end->setObjectName("1106");
    m_interval->setObjectName("1202");
    auto* range = new QHBoxLayout;
    range->addWidget(m_start);
    range->addWidget(new QLabel("--", this));
    range->addWidget(m_end);
    auto* recalc = new QPushButton("Re-Calc.", this);
    auto* load = new QPushButton("Load csv File", this);
    auto* bmp = new QPushButton("BMP export", this);
    auto* help = new QPushButton("Help", this);
    auto* close = new QPushButton("Close", this);
    help->setObjectName("57670");
    auto* side = new QVBoxLayout;
    side->addWidget(group);
    side->addLayout(range);
    side->addWidget(m_interval);
    side->addWidget(recalc);
    side->addWidget(load);
    side->addWidget(bmp);
    side->addStretch();
    side->addWidget(help);
    side->addWidget(close);
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 6, 6);
    top->addWidget(m_view, 0, Qt::AlignTop | Qt::AlignLeft);
    top->addLayout(side);
    connect(m_track, &QSlider::valueChanged, this, [this](int p) { OnTrackBar(p); });
    connect(recalc, &QPushButton::clicked, this, [this] { OnRecalc(); });
    connect(load, &QPushButton::clicked, this, [this] { OnLoadColorFile(); });
    connect(bmp, &QPushButton::clicked, this, [this] { OnBmpExport(); });
    // The window has no help of its own: the button runs the program's.
    connect(help, &QPushButton::clicked, this, [this] { Doc().Commands().Run(ID_HELP); });
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

void CDlgTimeMap::OnInitDialog()
{
    {
        const QSignalBlocker block(m_track);
        // Position and line count add up to 35, the reverse of OnTrackBar: 10 lines give position
        // 25. The signal is held back, and the label is written directly below, because OnTrackBar
        // would return early without a measurement.
        m_track->setValue(35 - m_lineCount);
    }
    m_lines->setText(QString::fromStdString(text::FormatC("%3d", m_lineCount)));
    // The measurement handed over by the opener, possibly none: then the
    // picture is white, the texts empty and the caption that of the window.
    if (!GetData()) {
        ShowNoMeasurement("Show Timing Map");
        return;
    }
    setWindowTitle("Timing Map Show");
    Compute();
}

void CDlgTimeMap::Compute()
{
    // Needs a measurement; OnInitDialog and OnRecalc both test for one before calling.
    const CRmData* d = GetData();
    ComputeTimingMap(d->m_frames, d->m_background, d->m_geometry, d->m_info, m_lineCount, m_palette,
                     m_picture);
    UpdateTexts();
    setWindowTitle(QString::fromStdString(
        text::FormatC("Timing Map Show ( %s )", d->m_info.displayName.c_str())));
    if (m_view)
        m_view->update();
}

void CDlgTimeMap::ShowNoMeasurement(const char* caption)
{
    // The range and interval texts describe the measurement drawn: with none,
    // they go with its picture.
    WhiteTimingPicture(m_picture);
    if (m_view)
        m_view->update();
    // The line count label is left out, since it shows the slider's setting and not a property of
    // the measurement.
    for (QLabel* label : {m_start, m_end, m_interval})
        if (label)
            label->clear();
    setWindowTitle(caption);
}

void CDlgTimeMap::UpdateTexts()
{
    const CRmData* d = GetData();
    if (!d || !m_start)
        return;
    m_start->setText(QString::number(d->m_info.startFrame));
    m_end->setText(QString::number(d->m_info.endFrame));
    m_interval->setText(IntervalText());
}

QString CDlgTimeMap::IntervalText() const
{
    const CRmData* d = GetData();
    if (!d)
        return {};
    // Uses the current m_lineCount, so after a slider move the text already describes the next
    // calculation while the picture still shows the last one.
    return QString::fromStdString(TimingIntervalText(d->m_info.startFrame, d->m_info.endFrame,
                                                     m_lineCount, d->m_geometry.samplingTime));
}

QString CDlgTimeMap::RangeText() const
{
    // Read back from the labels, not from the measurement, so it matches what is on screen. With
    // cleared labels the result is just the separator.
    return m_start ? m_start->text() + " -- " + m_end->text() : QString();
}

void CDlgTimeMap::OnTrackBar(int position)
{
    // Without a measurement the count and the texts stay as they are.
    if (!GetData())
        return;
    // Position 12 gives 23 lines. The picture is not redrawn here; that waits for OnRecalc.
    m_lineCount = std::clamp(35 - position, 5, 30);
    m_lines->setText(QString::fromStdString(text::FormatC("%3d", m_lineCount)));
    m_interval->setText(IntervalText());
}

void CDlgTimeMap::OnRecalc()
{
    // The window's measurement is the current one (none included), which
    // the canvas hands it while it is open.
    SetData(Doc().GetCurrentData());
    // The measurement was just replaced by the document's current one, which may be none, so this
    // test must come after SetData.
    if (!GetData()) {
        ShowNoMeasurement("Timing Map Show");
        return;
    }
    Compute();
}

void CDlgTimeMap::OnLoadColorFile(std::optional<std::string> path)
{
    // A path given by the caller skips the dialog. If none is chosen there, palette and remembered
    // file both stay unchanged.
    if (!path)
        path = mapcolor::AskFile(TheApp().GetTimeMapColorFile());
    if (!path)
        return;
    // The path is remembered before the file is read, so it is kept even when reading fails.
    TheApp().SetTimeMapColorFile(*path);
    ReadTimingPalette(m_palette, *path);  // an unreadable file leaves the table
    // The colours go into m_picture as it is drawn, so a new palette shows only after a new
    // calculation. This also takes up the document's current measurement.
    OnRecalc();
}

void CDlgTimeMap::OnBmpExport(std::optional<std::string> path)
{
    const CRmData* d = GetData();
    if (!d)
        return;
    // The suggested name is built from the measurement's name and path, with "-TimeMap.bmp" added.
    if (!path)
        path = filedialog::AskSaveFileName(
            "bmp", view::ExportBaseName(d->GetName(), d->GetPath(), false) + "-TimeMap.bmp",
            "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||");
    if (!path)
        return;
    // Writes the picture as last drawn; a slider move since then is not in it. The status text
    // appears only after a successful write.
    if (WriteTimingBmp(*path))
        Doc().ShowStatusText("file saved : " + *path);
}

bool CDlgTimeMap::WriteTimingBmp(const std::string& path) const
{
    // A failure is reported here, so the caller needs just the result.
    if (!m_picture.WriteBmp(path)) {
        msg::Report("Error[DLG 0588]: File Open Error" + path);
        return false;
    }
    return true;
}

// Nothing is released on closing: picture, palette and line count stay as they are.
void CDlgTimeMap::OnClose() {}

// Takes the same path as a recalculation without a measurement, so range and interval are cleared
// too. A later OnRecalc picks up whatever measurement is then current.
void CDlgTimeMap::OnDataRemoved(CRmData* /*data*/)
{
    // A deleted measurement is let go; the window stays with a white picture.
    ShowNoMeasurement("Timing Map Show");
}
