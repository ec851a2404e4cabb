/*
 * Lets the user collect recordings of one file kind, previews them in an off-screen picture and
 * averages them into one output file. The shared state is m_entries: adding, deleting, clearing
 * and sorting change it, then rebuild the list and redraw the picture, so a list row number serves
 * as an entry index. Entry 0 leads the preview: its image is shown, its two wave points can be
 * dragged, and its personal mark is the one the others are aligned to. DrawPreview renders into
 * m_preview, and paintEvent copies that picture to the window. The average curves are computed on
 * request into m_average and stay visible only while m_averageShown is set.
 */
#include "derive/gui/CDlgAveraging.h"

#include "data/ImageZoom.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "data/GsdReader.h"
#include "data/Recordings.h"
#include "platform/OpenRecordings.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/ControlPageRules.h"
#include "view/GainScales.h"
#include "view/gui/ScrollBarActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <utility>

// Each word is 0xRRGGBB, which ColorOf takes as it stands and ColorWord turns round for the waves'
// own colour setting. Pure red is not among them, so the red average lines stay distinct from the
// curves of the entries.
const std::uint32_t AVERAGING_COLORS[8] = {0x000000, 0xFF00FF, 0x0000FF, 0x00FF00,
                                           0x008000, 0x808080, 0x800000, 0x000080};

namespace {

// Size of the picture buffer and of the control that holds its place. The fixed window size
// follows from it: 420 + 430 + 10 = 860 wide and 600 + 20 = 620 high. DrawPreview works with fixed
// coordinates inside this area; its lower wave box runs from 420 to 520, so a smaller height would
// cut it.
constexpr int kPreviewWidth = 430, kPreviewHeight = 600;
// Where the preview picture stands in the laid-out window; the controls
// keep left of it.
constexpr QPoint kPreviewPlace(420, 10);

// Stores the control's number as its Qt object name, by which findChild can look it up, and
// returns the pointer so that creating and assigning fit in one statement.
template <typename T>
T* Named(T* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

QColor ColorOf(std::uint32_t rgb)
{
    // Red is the third byte, green the second and blue the lowest: 0x008000 gives QColor(0, 128,
    // 0).
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// The suite's colour words are 0x00BBGGRR.
std::uint32_t ColorWord(std::uint32_t rgb)
{
    // Exchanges the red and blue bytes and leaves green in place, so 0x0000FF becomes 0xFF0000 and
    // 0x800000 becomes 0x000080.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Indexed by m_dataKind, as are kExtensions and the items of the kind combo box, so the three must
// keep the same order and length.
const char* const kFilters[4] = {
    "rsh files(*.rsh)|*.rsh|All Files(*.*)|*.*||",
    "dml files(*.dml)|*.dml|dmh files(*.dmh)|*.dmh|All Files(*.*)|*.*||",
    "dmm files(*.dmm)|*.dmm|All Files(*.*)|*.*||",
    "gsd files(*.gsd)|*.gsd|All Files(*.*)|*.*||",
};

const char* const kExtensions[4] = {"rsh", "dml", "dmm", "gsd"};

std::string DefaultOutput()
{
    return (folders::DataRoot() / "average.gsd").string();
}

}  // namespace

// Builds the controls first, fills them second and connects most of the signals last. The order
// matters: setCurrentIndex, setValue and setChecked during the filling run none of the handlers
// below, and m_preview exists before a handler can call DrawPreview.
CDlgAveraging::CDlgAveraging(CTarqoDoc* doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setWindowTitle("Averaging");
    (new QLabel("Input Files Format", this))->setGeometry(10, 10, 140, 20);
    m_kind = Named(new QComboBox(this), 1193);
    m_kind->addItems({"Sarnex ", "Holvex01", "RizoVav02", "Unified Form"});
    m_kind->setGeometry(150, 8, 130, 24);
    (new QLabel("Input Files", this))->setGeometry(10, 40, 100, 20);
    m_list = Named(new QTreeWidget(this), 1044);
    m_list->setGeometry(10, 62, 400, 250);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({"File Name", "Size", "Frm", "Av"});
    const int widths[4] = {220, 80, 40, 40};
    for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, widths[c]);
    auto* add = Named(new QPushButton("Add", this), 1003);
    add->setGeometry(10, 318, 70, 26);
    auto* del = Named(new QPushButton("Delete", this), 1004);
    del->setGeometry(90, 318, 70, 26);
    auto* clear = Named(new QPushButton("Clear", this), 1005);
    clear->setGeometry(170, 318, 70, 26);
    // A label draws its text as written: one ampersand here.
    (new QLabel("** Attention **\nYou can not get a right result, when the size & averaging "
                "times of all the data aren't equal.",
                this))
        ->setGeometry(10, 350, 400, 40);
    (new QLabel("Output File Name", this))->setGeometry(10, 396, 140, 20);
    m_output = Named(new QLineEdit(this), 1001);
    m_output->setGeometry(10, 418, 320, 24);
    auto* refer = Named(new QPushButton("Refer", this), 1002);
    refer->setGeometry(340, 416, 70, 26);
    m_analog = Named(new QCheckBox("analog input", this), 1289);
    m_analog->setGeometry(10, 450, 150, 22);
    m_markBox = Named(new QCheckBox("use personal mark", this), 1412);
    m_markBox->setGeometry(170, 450, 180, 22);
    (new QLabel("MonGain", this))->setGeometry(10, 480, 60, 20);
    m_monBar = Named(new QScrollBar(Qt::Vertical, this), 1282);
    m_monBar->setRange(0, 55);
    m_monBar->setGeometry(20, 500, 16, 100);
    m_monText = Named(new QLabel(this), 1283);
    m_monText->setGeometry(40, 540, 50, 20);
    (new QLabel("WaveGain", this))->setGeometry(100, 480, 70, 20);
    m_waveBar = Named(new QScrollBar(Qt::Vertical, this), 1281);
    m_waveBar->setRange(0, 46);
    m_waveBar->setGeometry(110, 500, 16, 100);
    m_waveText = Named(new QLabel(this), 1284);
    m_waveText->setGeometry(130, 540, 50, 20);
    (new QLabel("Average:\r\n Red line", this))->setGeometry(200, 480, 90, 36);
    auto* preview = Named(new QPushButton("Average\nPreView", this), 1237);
    preview->setGeometry(200, 520, 90, 44);
    auto* exec = Named(new QPushButton("Exec", this), 1006);
    exec->setGeometry(310, 520, 90, 44);
    auto* close = Named(new QPushButton("Close", this), 1);
    close->setGeometry(310, 576, 90, 28);
    close->setDefault(true);
    auto* help = Named(new QPushButton("Help", this), 57670);
    help->setGeometry(200, 576, 90, 28);
    // The preview's picture: a control of its own right of the others, so
    // that when a control grows to its text and moves what stands right of
    // it, the picture moves too and nothing comes to lie over the preview.
    // It draws nothing itself (the window paints the preview at its place)
    // and leaves the mouse to the window.
    m_picture = Named(new QWidget(this), 1356);
    m_picture->setGeometry(QRect(kPreviewPlace, QSize(kPreviewWidth, kPreviewHeight)));
    // The program's help, as the other windows' Help buttons open it.
    help->setEnabled(m_doc != nullptr);
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_doc)
            m_doc->Commands().Run(ID_HELP);
    });

    // Opening.
    platform::Profile& profile = CTarqoApp::Instance().GetProfile();
    // A stored kind outside 0 to 3 is clamped because the value indexes kFilters and kExtensions
    // directly.
    m_dataKind = std::clamp(profile.GetInt("Tarqo", "AveDataKind", 0), 0, 3);
    m_kind->setCurrentIndex(m_dataKind);
    const std::filesystem::path output =
        folders::MapWindowsPath(profile.GetString("Tarqo", "AveOutDir", DefaultOutput()));
    m_output->setText(QString::fromStdString(output.string()));
    // Set once here. A name chosen later with Refer changes the field and the profile but not this
    // folder.
    m_outputFolder = output.parent_path().string();
    // The upward arrow belongs to the starting value 1 of m_sortDirection; SortByFileName changes
    // both together.
    m_list->headerItem()->setText(0, "File Name \u25B2");
    // The gains are the stored values and the bar positions are looked up from them; the handlers
    // below go the other way, from position to gain. The monitor gain is held in tenths, so its
    // starting value 10 is shown as 1.0.
    m_waveBar->setValue(GetPosForWaveGain(m_waveGain, GainLookup::Strict));
    m_waveText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    m_monBar->setValue(GetPosForMonitorGain(m_monitorGain));
    m_monText->setText(QString::fromStdString(text::FormatC("%.1f", m_monitorGain / 10.0)));
    m_markBox->setChecked(m_personalMark != 0);
    m_preview = imagefile::NewImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
    DrawPreview();

    // The activated signal comes only from a choice by the user, and also when the same kind is
    // picked again, in which case the list is emptied as well.
    connect(m_kind, &QComboBox::activated, this, [this](int k) { OnKindChanged(k); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(refer, &QPushButton::clicked, this, [this] { OnRefer(); });
    connect(exec, &QPushButton::clicked, this, [this] { OnExec(); });
    connect(preview, &QPushButton::clicked, this, [this] { OnAveragePreview(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_markBox, &QCheckBox::toggled, this, [this](bool on) {
        m_personalMark = on ? 1 : 0;
        DrawPreview();
    });
    // A bar steps a line within its range and a page of 10 only where the
    // page stays inside (up above 10, down below 36 for the wave gain and
    // 45 for the monitor gain); the thumb goes where it is dragged.
    for (const auto& [bar, limits] : {std::pair{m_waveBar, view::control::BarLimits{0, 46, 10, 36}},
                                      std::pair{m_monBar, view::control::BarLimits{0, 55, 10, 45}}})
        connect(bar, &QAbstractSlider::actionTriggered, this, [bar = bar, limits = limits](int action) {
            // While actionTriggered is being delivered, value() still holds the old position and
            // sliderPosition() the one Qt proposes. Setting the slider position here replaces Qt's
            // own step before the value follows it.
            bar->setSliderPosition(view::control::ScrollWithin(
                limits, bar->value(), view::control::CodeOfAction(action), bar->sliderPosition()));
        });
    connect(m_waveBar, &QScrollBar::valueChanged, this, [this](int p) {
        m_waveGain = GetWaveGainForPos(p);
        m_waveText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
        m_averageShown = false;
        DrawPreview();
    });
    connect(m_monBar, &QScrollBar::valueChanged, this, [this](int p) {
        m_monitorGain = GetMonitorGainForPos(p);
        m_monText->setText(QString::fromStdString(text::FormatC("%.1f", m_monitorGain / 10.0)));
        DrawPreview();
    });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // Changes signalled while RefillList is rebuilding are ignored, because rows and entries
        // do not correspond until it has finished.
        if (m_filling)
            return;
        // The tick is copied from the row to its entry, since the preview and the average read the
        // entry and not the list.
        const int row = m_list->indexOfTopLevelItem(item);
        if (row >= 0 && std::size_t(row) < m_entries.size())
            m_entries[std::size_t(row)].ticked = item->checkState(0) == Qt::Checked;
        m_averageShown = false;  // a changed tick removes the average lines
        DrawPreview();
    });
    // A click into the list removes the average lines once the click has
    // been handled (a tick it changed shows then).
    m_list->viewport()->installEventFilter(this);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == 0)
            SortByFileName();
    });
    setFixedSize(kPreviewPlace.x() + kPreviewWidth + 10, kPreviewHeight + 20);
}

CDlgAveraging::~CDlgAveraging() = default;

// Asks the placeholder control each time instead of using kPreviewPlace, so painting and mouse hit
// tests still agree after the control has been moved.
QPoint CDlgAveraging::PreviewOrigin() const
{
    return m_picture->pos();
}

// QDialog's accept and reject both end here, so the Close button and the Escape key alike store
// the kind and release the recordings. The entries are already gone when the dialog returns, so a
// caller cannot read them afterwards.
void CDlgAveraging::done(int result)
{
    CTarqoApp::Instance().GetProfile().WriteInt("Tarqo", "AveDataKind", m_dataKind);
    OnClear();
    QDialog::done(result);
}

// Recreates the rows in the order of m_entries, which is what allows a row number to be used as an
// index elsewhere. The current row is lost, because clear() deletes the items.
void CDlgAveraging::RefillList()
{
    m_filling = true;
    m_list->clear();
    for (const auto& e : m_entries) {
        auto* item = new QTreeWidgetItem(
            {QString::fromStdString(e.path), QString::fromStdString(e.sizeText),
             QString::fromStdString(e.framesText), QString::fromStdString(e.averageText)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, e.ticked ? Qt::Checked : Qt::Unchecked);
        m_list->addTopLevelItem(item);
    }
    m_filling = false;
}

void CDlgAveraging::OnAdd()
{
    platform::Profile& profile = CTarqoApp::Instance().GetProfile();
    // Only read here; AddFiles is the one that writes this setting, so paths handed to it directly
    // are remembered too.
    const std::string initial = profile.GetString("Tarqo", "AveDirName", "C:\\Quorivantel\\*.gsd");
    // The remembered text stands in the name field as it is (the last path
    // added, or the default folder's "*.gsd").
    AddFiles(filedialog::AskOpenFileNames(kExtensions[m_dataKind], kFilters[m_dataKind],
                                          folders::MapWindowsPath(initial).string()));
}

// Loads the paths one after another and gives each recording two point waves and the same display
// settings. However the loop ends, the list and the picture are refreshed afterwards with what was
// loaded. An empty vector changes nothing, not even the remembered path.
void CDlgAveraging::AddFiles(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    {
        dialogs::WaitCursor wait;
        for (const std::string& path : paths) {
            if (!derive::ReadAveragingHeader(m_dataKind, path))
                break;  // files added before stay
            auto entry =
                derive::MakeAveragingEntry(m_dataKind, path, std::int32_t(m_entries.size()));
            if (!entry)
                continue;  // a file that cannot be loaded does not stay
            CRmData& d = *entry->data;
            const std::size_t position = m_entries.size();
            // Only the first recording supplies an image, and its region sets the two starting
            // points 10 pixels left and right of the centre. A region of 80 by 80 gives (30, 40)
            // and (50, 40); recordings added later take over the same points.
            if (position == 0) {
                d.SetPosition(QPoint(10, 10), false);
                d.AddImage();
                const RmGeometry& g = d.m_geometry;
                m_points[0] = QPoint(g.roiWidth / 2 - 10, g.roiHeight / 2);
                m_points[1] = QPoint(g.roiWidth / 2 + 10, g.roiHeight / 2);
            }
            d.ValidateDisplaySettings();
            // The order of these two calls matters: the rest of the window treats wave j as the
            // one at m_points[j], with wave 0 in the upper box and wave 1 in the lower.
            d.AddPointWave(m_points[0]);
            d.AddPointWave(m_points[1]);
            // The colours repeat after eight recordings. Position 10 takes table entry 2,
            // 0x0000FF, and passes it on as 0xFF0000.
            d.SetWaveColor(ColorWord(AVERAGING_COLORS[position % 8]));
            RmInfoBlock& b = d.m_info;
            // These values replace whatever the recording's own info block held, so that the
            // curves of different recordings are drawn under equal settings and can be compared in
            // one box.
            b.waveFilterTime = 1;
            b.spatialRadius = 0;
            b.zero = 1;
            b.frameLine = b.yScale = b.thresholdLine = b.pointerLine = 0;
            b.startFrame = 0;
            b.divFlags = 0;
            b.xScale = 0;
            b.real = 0;
            b.unsignedDisplay = 0;
            // The shortest recording sets the common time axis: after files of 512 and 400 frames
            // the value is 400. It starts at 32767, which is therefore also its upper limit.
            m_smallestFrames = std::min<std::int32_t>(m_smallestFrames, d.GetFrameCount());
            m_entries.push_back(std::move(*entry));
        }
    }
    // This is the last path handed in, whether or not the loop got that far.
    CTarqoApp::Instance().GetProfile().WriteString("Tarqo", "AveDirName", paths.back());
    m_averageShown = false;
    RefillList();
    DrawPreview();
}

void CDlgAveraging::OnDelete()
{
    // Without a current item the lookup gives -1 and nothing is deleted.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || std::size_t(row) >= m_entries.size())
        return;
    // A drag belongs to a wave of entry 0, and the deletion may put another recording in that
    // place, so the drag ends first.
    m_dragging = false;
    m_entries.erase(m_entries.begin() + row);
    RefillList();
    DrawPreview();
}

void CDlgAveraging::OnClear()
{
    m_dragging = false;
    m_entries.clear();
    // Back to the starting value, so that a short recording from the old collection does not limit
    // the time axis of the next one.
    m_smallestFrames = 32767;
    RefillList();
    DrawPreview();
}

void CDlgAveraging::OnKindChanged(int kind)
{
    // AddFiles reads every path as m_dataKind, so a list holds one kind only and a new choice has
    // to empty it.
    m_dataKind = std::clamp(kind, 0, 3);
    OnClear();
}

// Changes the row only. The itemChanged handler then copies the tick to the entry, drops the
// average lines and redraws. A row that does not exist is ignored.
void CDlgAveraging::SetTicked(int row, bool ticked)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void CDlgAveraging::OnRefer()
{
    // A chosen name goes into the profile at once, and the constructor proposes it at the next
    // opening. When no name comes back, field and profile keep what they had.
    if (const auto path = gsd::AskSaveName(m_output->text().toStdString())) {
        m_output->setText(QString::fromStdString(*path));
        CTarqoApp::Instance().GetProfile().WriteString("Tarqo", "AveOutDir", *path);
    }
}

void CDlgAveraging::OnExec()
{
    const std::string output = folders::TypedPathIn(m_output->text().toStdString(), m_outputFolder);
    // The output never replaces a recording: one on the canvas, nor one of
    // the files averaged (VIEW 0188).
    std::vector<std::string> averaged;
    for (const auto& e : m_entries) averaged.push_back(e.path);
    averaged = exporting::WithPairFiles(std::move(averaged));
    // The checks run from left to right and the first refusal ends the call before the averaging
    // starts. The output has a data path and a header path, and each is compared with the inputs,
    // because a clash of either one is enough to refuse.
    if (exporting::PairRefused(output) || recordings::RefusedOver(gsd::DataFilePath(output), averaged) ||
        recordings::RefusedOver(gsd::HeaderFilePath(output), averaged))
        return;
    dialogs::WaitCursor wait;
    derive::RunAveraging(m_entries, output,
                         m_analog->isChecked(),
                         m_personalMark != 0, [this](const std::string& status) {
                             // Kept as well as shown, so the text can be read from the window even
                             // when there is no document to display it.
                             m_lastStatus = status;
                             if (m_doc)
                                 m_doc->ShowStatusText(status);
                         });
}

void CDlgAveraging::SortByFileName()
{
    // Compares whole paths, folder included, byte by byte, so capitals come before small letters.
    // Being stable, the sort leaves a file added twice in its previous order. Another recording
    // may come to stand first, and the preview then takes its image and mark from that one.
    std::stable_sort(m_entries.begin(), m_entries.end(), [this](const auto& a, const auto& b) {
        return m_sortDirection == 1 ? a.path > b.path : a.path < b.path;
    });
    // The flag is turned after sorting, so the arrow describes the order just made. From the
    // starting value 1 the first call sorts descending, sets 0 and shows the downward arrow; the
    // next sorts ascending and shows the upward one.
    m_sortDirection = 1 - m_sortDirection;
    m_list->headerItem()->setText(0, m_sortDirection ? "File Name \u25B2" : "File Name \u25BC");
    RefillList();
    DrawPreview();
}

// Sums the values of the ticked recordings frame by frame for each of the two points, then divides
// by the number of ticked recordings. Entry 0 gives the length and the reference mark even when it
// is not ticked itself.
void CDlgAveraging::OnAveragePreview()
{
    if (m_entries.empty() || !m_entries[0].data)
        return;
    const std::int32_t L = m_entries[0].data->GetFrameCount();
    int ticked = 0;
    for (auto& a : m_average) a.assign(std::size_t(std::max(0, L)), 0);
    const std::int32_t mark0 = m_entries[0].data->m_geometry.personalMarkFrame;
    for (const auto& e : m_entries) {
        if (!e.ticked || !e.data)
            continue;
        ++ticked;
        // Offset that brings the personal marks together. With entry 0's mark at frame 100 and
        // this one's at 120, d is 20, so frame 120 of this recording is added to frame 100 of the
        // average.
        const std::int32_t d =
            m_personalMark ? std::int32_t(e.data->m_geometry.personalMarkFrame) - mark0 : 0;
        for (std::size_t j = 0; j < 2 && j < e.data->m_waves.size(); ++j) {
            CRmWave& wave = *e.data->m_waves[j];
            // Compute has to come before GetValues, because the point or the settings may have
            // changed since the values were last worked out.
            wave.Compute(e.data->m_info);
            const auto& v = wave.GetValues();
            for (std::int32_t k = 0; k < L; ++k) {
                // Shifting can lead outside the recording at either end, and such frames add
                // nothing. The index is formed in 64 bits so that adding the offset cannot
                // overflow.
                const std::int64_t at = std::int64_t(k) + d;
                if (at >= 0 && at < L && std::size_t(at) < v.size())
                    m_average[j][std::size_t(k)] =
                        TruncD(double(m_average[j][std::size_t(k)]) + v[std::size_t(at)]);
            }
        }
    }
    // Leaves before the division below, which would otherwise be by zero.
    if (ticked == 0)
        return;
    // Integer division drops the fraction: a sum of 2005 over two recordings gives 1002.
    for (auto& a : m_average)
        for (auto& x : a) x /= ticked;
    m_averageShown = true;
    DrawPreview();
}

// Draws the whole picture anew; without entries it is left white. This is more than painting: it
// also writes the gains, the frame range and the two points into the recordings, ticked or not, so
// a changed member reaches the data only through this call.
void CDlgAveraging::DrawPreview()
{
    m_preview.fill(Qt::white);
    if (!m_entries.empty() && m_entries[0].data) {
        QPainter dc(&m_preview);
        CRmData& m0 = *m_entries[0].data;
        // AddFiles gives an image only to the recording that was first when added. After a
        // deletion or a sort another one can stand first, and it gets its image here.
        if (!m0.GetMainImage()) {
            m0.SetPosition(QPoint(10, 10), false);
            m0.AddImage();
        }
        m0.m_info.monitorGain = std::int16_t(m_monitorGain);
        m0.m_info.imageGain = 0;
        m0.UpdateImages();
        m0.DrawImageAt(dc, QPoint(10, 10), 0);
        const int w = m0.m_info.waveSize;
        // Last frame of the common axis: 400 frames give 399. The lower limit of 0 keeps end + 1
        // at 1 or more, and the positions below are divided by it.
        const std::int32_t end = std::max(0, m_smallestFrames - 1);
        for (auto& e : m_entries) {
            if (!e.data)
                continue;
            CRmData& m = *e.data;
            m.m_info.waveGain = m_waveGain;
            m.m_info.startFrame = 0;
            // Fits into 16 bits, since m_smallestFrames starts at 32767 and only falls, so end is
            // at most 32766.
            m.m_info.endFrame = std::uint16_t(end);
            for (std::size_t j = 0; j < 2 && j < m.m_waves.size(); ++j) {
                m.m_waves[j]->SetPosition(QPoint(10, 300 + 120 * int(j)), false);
                // A drag moves the wave of entry 0 alone. Its release stores the point in
                // m_points, and this line passes it to all the recordings.
                m.m_waves[j]->SetPoint(m_points[j]);
            }
        }
        const std::int32_t mark0 = m0.m_geometry.personalMarkFrame;
        // Each wave, shifted curve and average line stays in the 100-pixel
        // box of its point (zero line 50 below its top): a recording at the
        // opening gain is cut at its box's edge instead of running over the
        // other point's box and below the picture.
        const auto panel = [&m0](std::size_t j) {
            return WaveBoxPanel(QPoint(10, 300 + 120 * int(j)), CRmWave::DrawnBoxWidth(m0.m_info));
        };
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            auto& e = m_entries[i];
            if (!e.ticked || !e.data)
                continue;
            CRmData& m = *e.data;
            const std::int32_t d =
                m_personalMark ? std::int32_t(m.m_geometry.personalMarkFrame) - mark0 : 0;
            for (std::size_t j = 0; j < 2 && j < m.m_waves.size(); ++j) {
                CRmWave& wave = *m.m_waves[j];
                wave.Compute(m.m_info);
                // Without mark alignment, and for entry 0, whose offset is 0, the wave is drawn in
                // place with its own settings. Other recordings need their frames moved and are
                // drawn point by point below.
                if (!m_personalMark || i == 0) {
                    DrawWaveInBox(dc, wave, WaveBoxPanel(wave.GetPosition(), CRmWave::DrawnBoxWidth(m.m_info)),
                                  10, 10, m.m_info, j == 0, false, 0);
                    continue;
                }
                // Shifted by the mark offset to the first recording.
                const auto& v = wave.GetValues();
                // Entry 0's settings are used so that the shifted curves share its display
                // settings. With a scale of 2 and inverse off, s is -2, and a value 80 above the
                // first one lands at 350 + 80 * 2 / 32 = 355, further down the picture; inverse
                // turns this round.
                const double s = wave.GetVerticalScale(m0.m_info) * (m0.m_info.inverse ? 1 : -1);
                const int y0 = 350 + 120 * int(j);
                QPolygon line;
                // Begins on the zero line at the left edge. With a negative offset the first frame
                // stands further right, and a level segment leads to it, because heights are
                // measured from v[0].
                line << QPoint(10, y0);
                for (std::size_t f = 0; f < v.size(); ++f) {
                    const std::int64_t sf = std::int64_t(f) - d;
                    if (sf < 0 || sf > end + 1)
                        continue;
                    // Works in hundredths of a pixel and then cuts off the rest. With a wave width
                    // of 400 and 300 frames, frame 100 gives 13333, then 133, and so x = 143.
                    line << QPoint(int(10 + (sf * w * 100 / (end + 1)) / 100),
                                   TruncD(y0 - (v[f] - v[0]) * s / 32));
                }
                const PanelClip clip(dc, panel(j));
                dc.setPen(QPen(ColorOf(AVERAGING_COLORS[i % 8]), 1));
                dc.drawPolyline(line);
            }
            const std::int32_t mk = m.m_geometry.personalMarkFrame;
            // When the marks do not align the curves, a triangle on the zero line of each box
            // shows where the mark lies; frame 0 counts as no mark. With a width of 400, 300
            // frames and a mark at 150, x is 210 and the text box runs from 202 to 218.
            if (!m_personalMark && mk != 0) {
                dc.setPen(ColorOf(AVERAGING_COLORS[i % 8]));
                const int x = 10 + w * mk / (end + 1);
                dc.drawText(QRect(x - 8, 342, 16, 16), Qt::AlignCenter, "\u25B2");
                dc.drawText(QRect(x - 8, 462, 16, 16), Qt::AlignCenter, "\u25B2");
            }
        }
        if (m_averageShown) {
            const double s = m0.m_waves.empty() ? 1.0
                                                : m0.m_waves[0]->GetVerticalScale(m0.m_info) *
                                                      (m0.m_info.inverse ? 1 : -1);
            // Drawn after the entries so that the average lies on top. It uses the same axis and
            // is measured from its own first value, so it starts on the zero line as they do.
            dc.setPen(QPen(Qt::red, 2));
            for (int j = 0; j < 2; ++j) {
                const auto& a = m_average[j];
                if (a.empty())
                    continue;
                QPolygon line;
                line << QPoint(10, 350 + 120 * j);
                for (std::int32_t i = 0; i <= end && std::size_t(i) < a.size(); ++i)
                    line << QPoint(int(10 + (std::int64_t(i) * w * 100 / (end + 1)) / 100),
                                   TruncD(350 + 120 * j - (double(a[std::size_t(i)]) - a[0]) * s / 32));
                const PanelClip clip(dc, panel(std::size_t(j)));
                dc.drawPolyline(line);
            }
        }
    }
    update();
}

bool CDlgAveraging::eventFilter(QObject* watched, QEvent* event)
{
    // The press is only observed and still goes on to the list. The queued call is bound to this
    // window, so Qt discards it if the window is destroyed before it runs.
    if (event->type() == QEvent::MouseButtonPress && watched == m_list->viewport())
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_averageShown = false;
                DrawPreview();
            },
            Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void CDlgAveraging::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.drawImage(PreviewOrigin(), m_preview);
    // The marker is painted on the window and not into m_preview, so each mouse move needs only a
    // repaint and not a new DrawPreview, which computes every ticked wave again.
    if (m_dragging) {
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(MarkerRectInWindow(m_dragWave));
    }
}

QRect CDlgAveraging::ImageRectInWindow() const
{
    // An empty rectangle contains no point, so the contains tests in the mouse handlers also cover
    // an empty list. Their later use of entry 0 depends on this.
    if (m_entries.empty() || !m_entries[0].data)
        return QRect();
    return m_entries[0].data->GetImageRect().translated(PreviewOrigin());
}

QRect CDlgAveraging::MarkerRectInWindow(int j) const
{
    if (m_entries.empty() || !m_entries[0].data ||
        std::size_t(j) >= m_entries[0].data->m_waves.size())
        return QRect();
    const CRmData& m0 = *m_entries[0].data;
    const CRmWave& wave = *m0.m_waves[std::size_t(j)];
    // The marker is placed relative to the image the wave was last drawn
    // over; put it over entry 0's image in the preview.
    return wave.GetMarkerRect()
        .translated(m0.GetImageRect().topLeft() - wave.GetImageOrigin())
        .translated(PreviewOrigin());
}

// Needs an entry 0, which the callers have established by finding p inside its image. The clamping
// keeps the result within 0 to width - 1 and 0 to height - 1 at the edges, and gives 0 for a
// region without extent.
QPoint CDlgAveraging::PixelAt(QPoint p, const QRect& image) const
{
    const CRmData& m0 = *m_entries[0].data;
    const std::int32_t z = m0.GetZoom();
    QPoint pixel = imagezoom::ToImage(p - image.topLeft(), z);
    const RmGeometry& g = m0.m_geometry;
    pixel.setX(std::clamp(pixel.x(), 0, std::max(0, g.roiWidth - 1)));
    pixel.setY(std::clamp(pixel.y(), 0, std::max(0, g.roiHeight - 1)));
    return pixel;
}

void CDlgAveraging::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !ImageRectInWindow().contains(p))
        return;
    // Marker 0 is tried first and wins where the two overlap. Pressing elsewhere on the image
    // starts nothing.
    for (int j = 0; j < 2; ++j) {
        if (MarkerRectInWindow(j).contains(p)) {
            m_dragging = true;
            m_dragWave = j;
            return;
        }
    }
}

void CDlgAveraging::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QRect image = ImageRectInWindow();
    const QPoint p = event->position().toPoint();
    // Moves outside the image are ignored, so the wave keeps the last pixel reached inside, which
    // the release then falls back on.
    if (!image.contains(p))
        return;
    CRmData& m0 = *m_entries[0].data;
    if (std::size_t(m_dragWave) >= m0.m_waves.size())
        return;
    m0.m_waves[std::size_t(m_dragWave)]->SetPoint(PixelAt(p, image));
    // The average was computed for the old point. The lines vanish from the picture with the
    // DrawPreview at the release; until then only the marker follows the mouse.
    m_averageShown = false;
    update();
}

void CDlgAveraging::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    const QRect image = ImageRectInWindow();
    const QPoint p = event->position().toPoint();
    if (image.contains(p))
        m_points[m_dragWave] = PixelAt(p, image);
    else if (!m_entries.empty() && m_entries[0].data &&
             std::size_t(m_dragWave) < m_entries[0].data->m_waves.size())
        // Released outside: keep the last pixel reached inside the image.
        m_points[m_dragWave] = m_entries[0].data->m_waves[std::size_t(m_dragWave)]->GetPoint();
    DrawPreview();
}
