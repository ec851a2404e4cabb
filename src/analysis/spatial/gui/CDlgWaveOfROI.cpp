/*
 * Lets the user draw regions on the data's image, turns each computed outline into a per-frame
 * wave, charts the waves and compares the first region with the selected one. Mouse input edits
 * the vertices in m_rois, held in image pixels so that zoom and scrolling leave them alone.
 * ComputeRegion then derives the pixel list and sums in m_data, and a non-empty pixel list marks a
 * region as computed for the chart and the comparison. RenderImage and RedrawChart fill two
 * off-screen pictures, which paintEvent puts together with the outlines, circles and cursors.
 * OnInitDialog has to run first, because it creates those pictures and resets the state; while
 * they are null the drawing methods return early.
 */
#include "analysis/spatial/gui/CDlgWaveOfROI.h"
#include "analysis/spatial/gui/SpatialDialogParts.h"

#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "canvas/ImageFile.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

using spatialdialog::Label;

namespace {

// Closing is announced with WM_WAVE_OF_ROI_CLOSED and the value 1. The window handles the Delete
// key itself in keyPressEvent.
CModelessWindow::Options RoiOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_WAVE_OF_ROI_CLOSED;
    o.closedW = 1;
    o.keyFilter = false;
    return o;
}

// Regions take their colour by index modulo 8, so index 8 is red again like index 0. Circles and
// the measured line index the same table.
const std::array<QColor, 8> kRoiColours = {QColor(255, 0, 0),   QColor(255, 0, 255), QColor(0, 0, 255),
                                           QColor(0, 255, 0),   QColor(0, 128, 0),   QColor(0, 255, 255),
                                           QColor(120, 0, 0),   QColor(0, 0, 120)};

// The item index equals the index in kRoiColours, so callers can store currentIndex() directly as
// a colour.
QComboBox* ColourCombo(QWidget* parent, const char* id, QRect g)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(id);
    for (int i = 0; i < 8; ++i) {
        QPixmap swatch(16, 16);
        swatch.fill(kRoiColours[std::size_t(i)]);
        c->addItem(QIcon(swatch), QString::number(i + 1));
    }
    c->setGeometry(g);
    return c;
}

// Area kinds keep four corner points and use m_defined; lines and polygons keep a free list of
// vertices. Press, Move and DrawRegions depend on that difference.
bool IsArea(int kind)
{
    return kind == ROI_SHAPE_RECTANGLE || kind == ROI_SHAPE_OVAL;
}

}  // namespace

// Builds the controls once and wires them. Values that belong to a data set are filled in later by
// OnInitDialog, so nothing here may read the data.
CDlgWaveOfROI::CDlgWaveOfROI(CTarqoDoc& doc, QWidget* parent) : CModelessWindow(doc, parent, RoiOptions())
{
    setWindowTitle("Wave of Region/Line");
    platform::Profile& prof = TheApp().GetProfile();
    // The fill and output choices are read here and not in OnInitDialog, so a reopening of the
    // same window object keeps the last choice.
    m_fill = prof.GetInt("WaveROI", "FillColor", 0) != 0;
    m_diff = prof.GetInt("WaveROI", "KindDiff", 1) != 0;
    // Left edge of the control column, just right of the 440 pixel wide image and chart.
    const int X = 450;
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName("1120");
    m_zoom->addItems({" x 1", " x 2", " x 3", " x 4"});
    m_zoom->setGeometry(X, 8, 70, 24);
    // activated comes from a user's choice and not from setCurrentIndex, so SetZoom can set the
    // combo without calling itself. Index 0 stands for zoom 1.
    connect(m_zoom, &QComboBox::activated, this, [this](int i) { SetZoom(i + 1); });
    m_interp = new QCheckBox("interpolation", this);
    m_interp->setObjectName("1051");
    m_interp->setGeometry(X + 80, 10, 110, 20);
    // toggled also fires on a change made by code, which is why OnInitDialog blocks the signals
    // while it sets this box.
    connect(m_interp, &QCheckBox::toggled, this, [this](bool on) {
        m_block.interpolation = on ? 1 : 0;
        RenderImage();
    });
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_hBar->setObjectName("1396");
    m_hBar->setGeometry(0, 392, 430, 16);
    // The bar's value runs opposite to the scroll offset: with a maximum of 450, value 450 means
    // offset 0 and value 100 means offset 350. UpdateScrollBars uses the same mirror when it sets
    // the bar, so both must change together.
    connect(m_hBar, &QScrollBar::valueChanged, this, [this](int v) {
        m_scrollX = m_hBar->maximum() - v;
        RenderImage();
    });
    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_vBar->setObjectName("1281");
    m_vBar->setGeometry(428, 0, 16, 390);
    connect(m_vBar, &QScrollBar::valueChanged, this, [this](int v) {
        m_scrollY = m_vBar->maximum() - v;
        RenderImage();
    });
    m_list = new QTableWidget(kRoiCount, 3, this);
    m_list->setObjectName("1636");
    m_list->setHorizontalHeaderLabels({"No.", "Type", "Use"});
    m_list->setColumnWidth(0, 40);
    m_list->setColumnWidth(1, 70);
    m_list->setColumnWidth(2, 40);
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setGeometry(X, 40, 180, 200);
    for (int k = 0; k < kRoiCount; ++k) {
        QPixmap swatch(16, 16);
        swatch.fill(kRoiColours[std::size_t(k % 8)]);
        m_list->setItem(k, 0, new QTableWidgetItem(QIcon(swatch), QString::number(k + 1)));
        m_list->setItem(k, 1, new QTableWidgetItem(ROI_SHAPE_NAMES[std::size_t(k % 4)]));
        m_list->setItem(k, 2, new QTableWidgetItem(" "));
    }
    // Reacting to a click rather than to a selection change keeps the selectRow call in
    // SelectRegion from coming back here.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int) { SelectRegion(row); });
    m_number = Label(this, "1", QRect(X + 190, 40, 40, 20), "1639");
    m_kind = new QComboBox(this);
    m_kind->setObjectName("1637");
    for (const char* n : ROI_SHAPE_NAMES) m_kind->addItem(n);
    m_kind->setGeometry(X + 190, 64, 100, 24);
    connect(m_kind, &QComboBox::activated, this, &CDlgWaveOfROI::SetKind);
    connect(dialogs::MakeButton(this, 1394, "Copy", QRect(X + 190, 94, 60, 24)),
            &QPushButton::clicked, this, &CDlgWaveOfROI::OnCopy);
    m_paste = dialogs::MakeButton(this, 1395, "Paste", QRect(X + 254, 94, 60, 24));
    connect(m_paste, &QPushButton::clicked, this, &CDlgWaveOfROI::OnPaste);
    m_move = dialogs::MakeButton(this, 1638, "Move", QRect(X + 190, 122, 60, 24));
    m_move->setCheckable(true);
    connect(m_move, &QPushButton::toggled, this, &CDlgWaveOfROI::SetMoveChecked);
    connect(dialogs::MakeButton(this, 1392, "Clear", QRect(X + 254, 122, 60, 24)),
            &QPushButton::clicked, this, &CDlgWaveOfROI::OnClear);
    connect(dialogs::MakeButton(this, 1424, "Save pt", QRect(X + 190, 150, 60, 24)),
            &QPushButton::clicked, this, &CDlgWaveOfROI::OnSavePoints);
    connect(dialogs::MakeButton(this, 1055, "Load pt", QRect(X + 254, 150, 60, 24)),
            &QPushButton::clicked, this, &CDlgWaveOfROI::OnLoadPoints);
    m_showWaves = dialogs::MakeButton(this, 1387, "Show Waves", QRect(X + 190, 180, 124, 26));
    connect(m_showWaves, &QPushButton::clicked, this, &CDlgWaveOfROI::OnShowWaves);
    connect(dialogs::MakeButton(this, 1426, "Apply Canvas", QRect(X + 190, 210, 124, 26)),
            &QPushButton::clicked, this, &CDlgWaveOfROI::OnApplyCanvas);
    m_circleButton = dialogs::MakeButton(this, 1678, "Auxiliary Circle Line", QRect(X, 250, 160, 24));
    m_circleButton->setCheckable(true);
    connect(m_circleButton, &QPushButton::toggled, this, &CDlgWaveOfROI::ArmCircle);
    Label(this, "micron / pixel", QRect(X, 278, 90, 20));
    m_umEdit = new QLineEdit(this);
    m_umEdit->setObjectName("1675");
    m_umEdit->setGeometry(X + 95, 276, 60, 22);
    Label(this, "distance", QRect(X, 302, 90, 20));
    m_distEdit = new QLineEdit(this);
    m_distEdit->setObjectName("1676");
    m_distEdit->setGeometry(X + 95, 300, 60, 22);
    Label(this, "micron", QRect(X + 160, 302, 50, 20));
    m_circleColour = ColourCombo(this, "1451", QRect(X + 170, 250, 60, 24));
    connect(dialogs::MakeButton(this, 1677, "Clear", QRect(X + 236, 250, 60, 24)),
            &QPushButton::clicked, this, &CDlgWaveOfROI::OnClearCircles);
    m_lineCheck = new QCheckBox("Display Line Length", this);
    m_lineCheck->setObjectName("1680");
    m_lineCheck->setGeometry(X, 330, 150, 20);
    connect(m_lineCheck, &QCheckBox::toggled, this, &CDlgWaveOfROI::ArmLineLength);
    m_lineText = Label(this, " ", QRect(X, 352, 150, 20), "1681");
    m_lineColourBox = ColourCombo(this, "1452", QRect(X + 170, 328, 60, 24));
    // This hides the measured line but leaves measuring armed, so the next click in the image
    // measures again.
    connect(dialogs::MakeButton(this, 1260, "Clear", QRect(X + 236, 328, 60, 24)),
            &QPushButton::clicked, this, [this] {
                m_lineShown = false;
                m_lineText->setText(" ");
                update();
            });
    m_fillCheck = new QCheckBox("fill color in ROI", this);
    m_fillCheck->setObjectName("1718");
    m_fillCheck->setGeometry(X, 378, 150, 20);
    // The choice goes to the profile at once, not at closing. OnInitDialog therefore blocks this
    // signal when it restores the box.
    connect(m_fillCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_fill = on;
        TheApp().GetProfile().WriteInt("WaveROI", "FillColor", on ? 1 : 0);
        update();
    });
    Label(this, "Gain", QRect(X, 420, 40, 20));
    m_gainBar = new QScrollBar(Qt::Vertical, this);
    m_gainBar->setObjectName("1218");
    // Positions 0 to 46 are what GetWaveGainForPos is asked for. OnGainAction repeats the limit
    // 46, and 36 for a page of 10, so a new range must be carried over there.
    m_gainBar->setRange(0, 46);
    m_gainBar->setPageStep(10);
    m_gainBar->setGeometry(X + 4, 442, 18, 150);
    // actionTriggered reports a user's action before the bar's value changes. That lets the
    // handler choose its own step, and setValue in OnInitDialog does not set it off.
    connect(m_gainBar, &QAbstractSlider::actionTriggered, this, &CDlgWaveOfROI::OnGainAction);
    m_gainText = Label(this, "", QRect(X + 26, 510, 40, 20), "1252");
    Label(this, "Tcnst", QRect(X + 70, 420, 40, 20));
    m_tcnstBar = new QScrollBar(Qt::Vertical, this);
    m_tcnstBar->setObjectName("1225");
    // The position is the mirror of the filter constant, position = 11 - m_tcnst, so the top of
    // the bar is the strongest setting of 10.
    m_tcnstBar->setRange(1, 10);
    m_tcnstBar->setGeometry(X + 74, 442, 18, 150);
    connect(m_tcnstBar, &QAbstractSlider::actionTriggered, this, &CDlgWaveOfROI::OnTcnstAction);
    m_tcnstText = Label(this, "", QRect(X + 96, 510, 40, 20), "1052");
    m_correlation = dialogs::MakeButton(this, 1481, "Correlation", QRect(X + 140, 420, 120, 26));
    connect(m_correlation, &QPushButton::clicked, this, &CDlgWaveOfROI::OnCorrelation);
    m_result = Label(this, " ", QRect(X + 140, 450, 300, 90), "1483");
    m_result->setWordWrap(true);
    m_result->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_diffRadio = new QRadioButton("diff", this);
    m_diffRadio->setObjectName("1719");
    m_diffRadio->setGeometry(X + 140, 550, 60, 20);
    m_intensityRadio = new QRadioButton("Intensity", this);
    m_intensityRadio->setObjectName("1720");
    m_intensityRadio->setGeometry(X + 200, 550, 90, 20);
    // clicked is not raised by setChecked, so SetOutputDiff can set both radio buttons without
    // being called again.
    connect(m_diffRadio, &QRadioButton::clicked, this, [this] { SetOutputDiff(true); });
    connect(m_intensityRadio, &QRadioButton::clicked, this, [this] { SetOutputDiff(false); });
    connect(dialogs::MakeButton(this, 1232, "Save CSV\n(average)", QRect(X + 140, 580, 90, 40)),
            &QPushButton::clicked, this, &CDlgWaveOfROI::OnSaveWaveCsv);
    connect(dialogs::MakeButton(this, 1233, "Save CSV\n( each )", QRect(X + 236, 580, 90, 40)),
            &QPushButton::clicked, this, &CDlgWaveOfROI::OnSaveEachCsv);
    connect(dialogs::MakeButton(this, 1243, "Save BMP", QRect(X + 140, 626, 90, 26)),
            &QPushButton::clicked, this, &CDlgWaveOfROI::OnSaveBmp);
    // The program's help: the window has no handler of its own.
    connect(dialogs::MakeButton(this, ID_HELP, "Help", QRect(X + 140, 680, 90, 26)),
            &QPushButton::clicked, this, [this] { Doc().Commands().Run(ID_HELP); });
    connect(dialogs::MakeButton(this, 1342, "Close", QRect(X + 236, 680, 90, 26)),
            &QPushButton::clicked, this, &CModelessWindow::OnCloseButton);
    // Wide enough for the correlation result beside the gain bars.
    setFixedSize(X + 450, 715);
}

CDlgWaveOfROI::~CDlgWaveOfROI() = default;

// The clamp keeps the divisor in Press and Move at 1 or more, whatever zoom the data's settings
// brought along.
int CDlgWaveOfROI::Zoom() const
{
    return std::clamp<int>(m_block.zoom, 1, 4);
}

// Maps an image pixel to window coordinates: zoom, minus the scroll offset, plus a margin of 10.
// At zoom 2 with offsets 30 and 0, pixel (50, 20) lands at (80, 50). RenderImage places the
// picture by the same rule, which keeps outlines on their pixels.
QPoint CDlgWaveOfROI::ScreenOf(QPoint roi) const
{
    const int z = Zoom();
    return QPoint(z * roi.x() - m_scrollX + 10, z * roi.y() - m_scrollY + 10);
}

// Brings the window to a fresh state for the current data set, which must be present because it is
// read without a test. All regions, circles and comparison results of an earlier opening are
// dropped.
void CDlgWaveOfROI::OnInitDialog()
{
    CRmData* d = GetData();
    // A private copy: zoom and interpolation set in this window stay out of the data's own
    // settings. RedrawChart reads the division settings from this copy but the frame range and
    // flags from the data.
    m_block = d->m_info;
    if (m_block.zoom < 1)
        m_block.zoom = 1;
    setWindowTitle(QString::fromStdString("Wave Of ROI/Line ( " + d->GetName() + " )"));
    m_moveCheck = false;
    {
        // Without the blocker, unchecking the button would run SetMoveChecked through its toggled
        // signal.
        const QSignalBlocker b(m_move);
        m_move->setChecked(false);
    }
    m_gain = d->m_info.waveGain;
    // A gain on a step shows the position of the next higher one.
    m_gainPos = GetPosForWaveGain(m_gain, GainLookup::Strict);
    // Setting the value does not run OnGainAction, so m_gain keeps the data's exact gain even
    // where the bar can show just the nearest step.
    m_gainBar->setValue(m_gainPos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_gain)));
    m_tcnst = std::clamp<int>(d->m_info.waveFilterTime, 1, 10);
    // A filter constant of 3 puts the bar at position 8.
    m_tcnstBar->setValue(11 - m_tcnst);
    m_tcnstText->setText(QString::fromStdString(text::FormatC("%3d", m_tcnst)));
    // Kinds start in rotation, the first four regions getting the four shapes in turn. The filter
    // buffers are sized to the frame count for CompareRois, with a negative count taken as zero.
    for (int k = 0; k < kRoiCount; ++k) {
        m_rois[std::size_t(k)] = RoiOutline{std::int16_t(k % 4), {}};
        m_data[std::size_t(k)] = RoiData{};
        m_defined[std::size_t(k)] = false;
        m_filtered[std::size_t(k)].assign(std::size_t(std::max(d->GetFrameCount(), 0)), 0.0);
        m_list->item(k, 1)->setText(ROI_SHAPE_NAMES[std::size_t(k % 4)]);
        m_list->item(k, 2)->setText(" ");
    }
    // Comes after the loop because it shows the kind stored in m_rois.
    SelectRegion(0);
    platform::Profile& prof = TheApp().GetProfile();
    m_um = float(text::AtofC(prof.GetString("Tarqo", "ROI_UNIT", "1.00")));
    m_dist = float(text::AtofC(prof.GetString("Tarqo", "ROI_DIST", "60.0")));
    m_umEdit->setText(QString::fromStdString(text::FormatC("%.2f", double(m_um))));
    m_distEdit->setText(QString::fromStdString(text::FormatC("%.2f", double(m_dist))));
    {
        // The handlers behind these boxes would otherwise run during the reset, and the one for
        // the fill box would write to the profile.
        const QSignalBlocker b1(m_circleButton), b2(m_lineCheck), b3(m_fillCheck), b4(m_interp);
        m_circleButton->setChecked(false);
        m_lineCheck->setChecked(false);
        m_fillCheck->setChecked(m_fill);
        m_interp->setChecked(m_block.interpolation != 0);
    }
    m_circleColour->setCurrentIndex(0);
    m_lineColourBox->setCurrentIndex(3);
    m_circles.clear();
    m_circleArmed = m_lineArmed = m_lineShown = false;
    m_lineText->setText(" ");
    m_paste->setEnabled(false);
    m_zoom->setCurrentIndex(Zoom() - 1);
    m_diffRadio->setChecked(m_diff);
    m_intensityRadio->setChecked(!m_diff);
    m_outline = m_moving = m_creating = false;
    m_grab = -1;
    m_wavesShown = false;
    m_compare = false;
    m_correlation->setText("Correlation");
    m_result->setText(" ");
    m_r.reset();
    m_ov1.reset();
    m_ovk.reset();
    // A wave width that is not positive counts as 400. The cursors are offsets from the left end
    // of the axis, at 10 and 90 percent of the width: 40 and 360 for 400.
    const int wb = d->m_info.waveSize > 0 ? d->m_info.waveSize : 400;
    m_c1 = int(wb * 0.1);
    m_c2 = int(wb * 0.9);
    m_scrollX = m_scrollY = 0;
    // The pictures must exist before the calls below, since RenderImage and RedrawChart do nothing
    // on a null picture. The heights 410 and 300 fix where paintEvent stacks them and where Press
    // looks for the chart.
    m_image = imagefile::NewImage(440, 410, QImage::Format_RGB888);
    m_chart = imagefile::NewImage(440, 300, QImage::Format_RGB888);
    UpdateScrollBars();
    RenderImage();
    RedrawChart();
}

// Shows a bar just when the zoomed image exceeds the view, and pulls the offsets back into range.
// With a zoomed width of 880 the largest offset is 450, which puts the right edge at 10 + 880 -
// 450 = 440, the edge of the view. Vertically 400 plays the part of 430.
void CDlgWaveOfROI::UpdateScrollBars()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const int W = Zoom() * d->m_geometry.roiWidth, H = Zoom() * d->m_geometry.roiHeight;
    // setRange and setValue can raise valueChanged, whose handlers would overwrite the offsets and
    // render while they are half updated.
    const QSignalBlocker b1(m_hBar), b2(m_vBar);
    m_hBar->setVisible(W > 440);
    if (W > 440) {
        m_hBar->setRange(0, W - 430);
        m_scrollX = std::clamp(m_scrollX, 0, W - 430);
        m_hBar->setValue(W - 430 - m_scrollX);
    } else {
        m_scrollX = 0;
    }
    m_vBar->setVisible(H > 410);
    if (H > 410) {
        m_vBar->setRange(0, H - 400);
        m_scrollY = std::clamp(m_scrollY, 0, H - 400);
        m_vBar->setValue(H - 400 - m_scrollY);
    } else {
        m_scrollY = 0;
    }
}

// Draws the data's main image with this window's zoom and scroll offset into m_image. The image
// object belongs to the data, so it is borrowed for the drawing and then given back its position
// and settings.
void CDlgWaveOfROI::RenderImage()
{
    CRmData* d = GetData();
    if (m_image.isNull() || !d)
        return;
    m_image.fill(Qt::white);
    if (CRmImg* img = d->GetMainImage()) {
        QPainter p(&m_image);
        const QPoint kept = img->GetPosition();
        // The same margin and offset as in ScreenOf; a change in one place shifts the outlines
        // against the image.
        const QPoint at(10 - m_scrollX, 10 - m_scrollY);
        img->SetPosition(at, false);
        img->SetDrawOrigin(at);
        img->Update(m_block);
        img->Draw(p, m_block, 0);
        img->SetPosition(kept, false);
        // Updating again with the data's own settings undoes the update made with m_block, whose
        // zoom and interpolation may differ.
        img->Update(d->m_info);
    }
    update();
}

// The bars come before the rendering because a smaller zoom can make the old offset too large.
// Going from 880 to 440 pixels wide, for example, resets the horizontal offset to 0.
void CDlgWaveOfROI::SetZoom(int zoom)
{
    m_block.zoom = std::clamp(zoom, 1, 4);
    m_zoom->setCurrentIndex(m_block.zoom - 1);
    UpdateScrollBars();
    RenderImage();
}

// The mark follows the computed pixels, not the outline, so a region that is drawn but not yet
// computed stays blank.
void CDlgWaveOfROI::ShowUse(int k)
{
    m_list->item(k, 2)->setText(m_data[std::size_t(k)].pixels.empty() ? " " : "ON");
}

// An index out of range blanks the number but keeps the earlier selection, so m_selected stays
// valid for indexing. Setting the kind combo here does not run SetKind, which listens to
// activated.
void CDlgWaveOfROI::SelectRegion(int k)
{
    if (k < 0 || k >= kRoiCount) {
        m_number->setText(" ");
        return;
    }
    m_selected = k;
    m_list->selectRow(k);
    m_number->setText(QString::number(k + 1));
    m_kind->setCurrentIndex(m_rois[std::size_t(k)].kind);
    // Another region ends line measuring. The blocker is there because the flag is already cleared
    // by hand.
    m_lineArmed = false;
    const QSignalBlocker b(m_lineCheck);
    m_lineCheck->setChecked(false);
}

// Choosing a kind erases the region's outline and pixels through OnClear, even if the same kind is
// picked again, since vertices of one kind need not fit another.
void CDlgWaveOfROI::SetKind(int kind)
{
    auto& roi = m_rois[std::size_t(m_selected)];
    roi.kind = std::int16_t(std::clamp(kind, 0, 3));
    m_list->item(m_selected, 1)->setText(ROI_SHAPE_NAMES[std::size_t(roi.kind)]);
    m_kind->setCurrentIndex(roi.kind);
    m_defined[std::size_t(m_selected)] = false;
    OnClear();
}

// Tells whether a window position lies on the part of the image that is in view. QRect built from
// two points includes both, hence the - 1: at zoom 1 without scrolling, a width of 100 covers x
// from 10 to 109.
bool CDlgWaveOfROI::InVisibleImage(QPoint p) const
{
    const CRmData* d = GetData();
    if (!d)
        return false;
    const int z = Zoom();
    const QRect image(QPoint(10 - m_scrollX, 10 - m_scrollY),
                      QPoint(z * d->m_geometry.roiWidth + 10 - m_scrollX - 1,
                             z * d->m_geometry.roiHeight + 10 - m_scrollY - 1));
    return image.intersected(QRect(0, 0, 440, 410)).contains(p);
}

// The order of the tests decides what a click means: first the comparison cursors, then, inside
// the image, line measuring, a circle, the start of a move, and last the editing of the selected
// outline. An armed tool therefore keeps the click away from the outline.
void CDlgWaveOfROI::Press(QPoint s)
{
    CRmData* d = GetData();
    if (!d)
        return;
    const int wb = d->m_info.waveSize > 0 ? d->m_info.waveSize : 400;
    if (m_compare && s.y() >= 410 && s.y() < 710 && s.x() >= 25 && s.x() < 25 + wb) {
        // A cursor is drawn at its offset plus 25, so it can be caught from 5 pixels left of it to
        // 4 right: offset 40 answers to x from 60 to 69. If both ranges cover the click, the
        // second cursor wins.
        if (s.x() >= m_c1 + 20 && s.x() < m_c1 + 30)
            m_dragCursor = 1;
        if (s.x() >= m_c2 + 20 && s.x() < m_c2 + 30)
            m_dragCursor = 2;
        return;
    }
    if (!InVisibleImage(s))
        return;
    const int z = Zoom();
    // Undoes ScreenOf and rounds to the nearest image pixel. At zoom 4 without scrolling, x = 17
    // gives 7 / 4 + 0.5 = 2.25, so pixel 2.
    const QPoint p(int(double(s.x() + m_scrollX - 10) / z + 0.5), int(double(s.y() + m_scrollY - 10) / z + 0.5));
    if (m_lineArmed) {
        MeasureLineLength(p);
        return;
    }
    if (m_circleArmed) {
        // Ten circles are the limit; further clicks do nothing until the list is cleared.
        if (m_circles.size() >= 10)
            return;
        const auto u = text::ParseDoubleC(m_umEdit->text().toStdString());
        const auto dist = text::ParseDoubleC(m_distEdit->text().toStdString());
        // Both fields must hold numbers, and the scale must be above zero because it divides. If
        // not, no circle is added and the tool stays armed.
        if (u && dist && *u > 0) {
            m_um = float(*u);
            m_dist = float(*dist);
            // The radius is kept in image pixels: 60 micron at 1.5 micron per pixel gives 40.
            // paintEvent applies the zoom.
            m_circles.push_back({p, double(m_dist) / double(m_um), m_circleColour->currentIndex()});
            ArmCircle(false);
        }
        update();
        return;
    }
    // The click is the anchor of the move; Move shifts the vertices by the distance from
    // m_lastMove.
    if (m_moveCheck && !m_moving) {
        m_moving = true;
        m_lastMove = p;
        m_outline = true;
        return;
    }
    RoiOutline& roi = m_rois[std::size_t(m_selected)];
    // With no outline open, a click on a line or polygon starts a new one, dropping the old
    // vertices and the computed pixels. A polygon also locks Show Waves until it is closed, while
    // a line can be computed at any stage.
    if (!m_outline && (roi.kind == ROI_SHAPE_LINE || roi.kind == ROI_SHAPE_POLYGON)) {
        roi.vertices.clear();
        m_data[std::size_t(m_selected)].pixels.clear();
        RenderImage();
        m_outline = true;
        if (roi.kind == ROI_SHAPE_POLYGON)
            m_showWaves->setEnabled(false);
        m_list->item(m_selected, 2)->setText(" ");
    }
    auto& v = roi.vertices;
    if (!v.empty()) {
        if (roi.kind == ROI_SHAPE_LINE) {
            v.push_back(p);
            m_outline = true;
        } else if (roi.kind == ROI_SHAPE_POLYGON) {
            const QPoint v0 = v.front();
            // A click near the first vertex closes the polygon by adding that vertex again, so
            // first and last point are equal. The range is 4 image pixels to the left and 3 to the
            // right, and likewise in y: a start at x = 50 answers to 46 to 53.
            if (p.x() >= v0.x() - 4 && p.x() < v0.x() + 4 && p.y() >= v0.y() - 4 && p.y() < v0.y() + 4) {
                v.push_back(v0);
                m_outline = false;
                m_showWaves->setEnabled(true);
            } else {
                v.push_back(p);
            }
        } else if (v.size() == 4) {
            // Corners 0 and 2 lie on a diagonal and are the two that can be dragged. The tolerance
            // is twice the zoom in image pixels; if both corners are in reach, corner 2 is taken.
            for (int corner : {0, 2}) {
                const QPoint c = v[std::size_t(corner)];
                if (p.x() >= c.x() - 2 * z && p.x() < c.x() + 2 * z && p.y() >= c.y() - 2 * z &&
                    p.y() < c.y() + 2 * z)
                    m_grab = corner;
            }
        }
    } else {
        v.push_back(p);
        if (IsArea(roi.kind) && !m_defined[std::size_t(m_selected)] && !m_creating) {
            m_creating = true;
            // A new rectangle or oval begins with its four corners on one point, and Move pulls it
            // open. The size of 4 has to be there at once, since Move tests for it.
            v.insert(v.end(), 3, p);
            m_defined[std::size_t(m_selected)] = true;
        }
    }
    update();
}

// Carries on what Press began: a cursor, a corner, a new shape or a whole region. Just the
// vertices change here; the pixels and the wave stay as last computed until ComputeRegion runs
// again.
void CDlgWaveOfROI::Move(QPoint s)
{
    CRmData* d = GetData();
    if (!d)
        return;
    if (m_dragCursor > 0) {
        const int wb = d->m_info.waveSize > 0 ? d->m_info.waveSize : 400;
        // Positions outside the chart are ignored, which holds the dragged cursor between 0 and
        // the wave width minus 1. The two cursors may pass each other, and DrawComparisonBand
        // sorts them.
        if (s.y() >= 410 && s.y() < 710 && s.x() >= 25 && s.x() < 25 + wb) {
            (m_dragCursor == 1 ? m_c1 : m_c2) = s.x() - 25;
            CompareRois();
            update(QRect(0, 410, 440, 300));
        }
        return;
    }
    if (!m_moving && !m_creating && m_grab < 0)
        return;
    const int z = Zoom();
    const QPoint q((s.x() + m_scrollX - 10) / z, (s.y() + m_scrollY - 10) / z);
    auto& v = m_rois[std::size_t(m_selected)].vertices;
    // The corner opposite the dragged one stays put, and the other two are derived so that the
    // sides remain upright. With corner 0 at (10, 10) and corner 2 at (40, 30), corner 1 is (10,
    // 30) and corner 3 is (40, 10).
    if (m_grab >= 0 && v.size() == 4) {
        v[std::size_t(m_grab)] = q;
        v[1] = QPoint(v[0].x(), v[2].y());
        v[3] = QPoint(v[2].x(), v[0].y());
    } else if (m_creating && v.size() == 4) {
        v[1] = QPoint(v[0].x(), q.y());
        v[2] = q;
        v[3] = QPoint(q.x(), v[0].y());
    } else if (m_moving) {
        // Off the visible image the move pauses and m_lastMove is kept. On return the whole
        // distance is applied in one step, so the region is still in the same place under the
        // pointer.
        if (!InVisibleImage(s))
            return;
        const QPoint delta = q - m_lastMove;
        for (QPoint& p : v) p += delta;
        m_lastMove = q;
    }
    RenderImage();
}

// Ends any drag. A move is good for one drag, after which its button pops out again; if the drag
// never began, the button stays down.
void CDlgWaveOfROI::Release()
{
    m_creating = false;
    m_grab = -1;
    m_dragCursor = -1;
    if (m_moving) {
        m_moving = false;
        SetMoveChecked(false);
    }
}

// Serves both as the button's handler and as the way for code to set it, hence the blocker. The
// cross cursor is shared with the circle tool and remains while either is armed.
void CDlgWaveOfROI::SetMoveChecked(bool on)
{
    m_moveCheck = on;
    const QSignalBlocker b(m_move);
    m_move->setChecked(on);
    setCursor(on || m_circleArmed ? Qt::CrossCursor : Qt::ArrowCursor);
}

// Takes back the last click while m_outline is set. If the list becomes empty, the next click sets
// the first vertex again.
void CDlgWaveOfROI::DeleteLastVertex()
{
    auto& v = m_rois[std::size_t(m_selected)].vertices;
    if (m_outline && !v.empty()) {
        v.pop_back();
        update();
    }
}

void CDlgWaveOfROI::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && m_outline) {
        DeleteLastVertex();
        event->accept();
        return;
    }
    CModelessWindow::keyPressEvent(event);
}

void CDlgWaveOfROI::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Press(event->position().toPoint());
}

void CDlgWaveOfROI::mouseMoveEvent(QMouseEvent* event)
{
    Move(event->position().toPoint());
}

void CDlgWaveOfROI::mouseReleaseEvent(QMouseEvent*)
{
    Release();
}

// Takes kind and vertices, not the computed pixels. Clearing m_outline means that the next click
// on a line or polygon begins a new one instead of adding to it.
void CDlgWaveOfROI::OnCopy()
{
    m_clipboard = m_rois[std::size_t(m_selected)];
    m_outline = false;
    m_paste->setEnabled(true);
}

void CDlgWaveOfROI::OnPaste()
{
    if (!m_clipboard)
        return;
    RoiOutline& roi = m_rois[std::size_t(m_selected)];
    // The old pixels belong to the outline being replaced, so the region counts as not computed
    // until Show Waves.
    m_data[std::size_t(m_selected)].pixels.clear();
    if (m_clipboard->kind != roi.kind) {
        roi.kind = m_clipboard->kind;
        m_list->item(m_selected, 1)->setText(ROI_SHAPE_NAMES[std::size_t(roi.kind)]);
        m_kind->setCurrentIndex(roi.kind);
    }
    // Each paste lands 5 pixels further right and down.
    for (QPoint& p : m_clipboard->vertices) p += QPoint(5, 5);
    // The shift was made in the clipboard itself, so it adds up: a vertex copied at (20, 20) is
    // pasted at (25, 25) and then at (30, 30).
    roi.vertices = m_clipboard->vertices;
    if (IsArea(roi.kind))
        m_defined[std::size_t(m_selected)] = true;
    m_outline = false;
    // The pasted outline replaces a polygon that may still have been open and had locked this
    // button.
    m_showWaves->setEnabled(true);
    ShowUse(m_selected);
    update();
}

// The kind survives; outline, pixels and the defined mark go. The old sums may stay in m_data,
// because RedrawChart and CompareRois skip a region without pixels.
void CDlgWaveOfROI::OnClear()
{
    m_rois[std::size_t(m_selected)].vertices.clear();
    m_data[std::size_t(m_selected)].pixels.clear();
    m_defined[std::size_t(m_selected)] = false;
    m_list->item(m_selected, 2)->setText(" ");
    m_outline = false;
    RenderImage();
    RedrawChart();
    // An open polygon that was being drawn had locked the button, and it no longer exists.
    m_showWaves->setEnabled(true);
}

// Turns the outline of one region into its pixel list and its sums over the frames. The list is
// emptied first, so if RoiPixelSet gives no result the region is left as not computed instead of
// keeping pixels of an older outline.
void CDlgWaveOfROI::ComputeRegion(int k)
{
    CRmData* d = GetData();
    const RoiOutline& roi = m_rois[std::size_t(k)];
    if (!d || roi.vertices.empty())
        return;
    RoiData& data = m_data[std::size_t(k)];
    data.pixels.clear();
    const auto px = RoiPixelSet(roi, d->m_geometry.roiWidth, d->m_geometry.roiHeight);
    if (!px)
        return;
    data.pixels = *px;
    ComputeRoiWave(*d, data.pixels, data.sum, data.backAverage);
    ShowUse(k);
}

// Computes the selected region alone; the others keep the waves they had. From here on
// m_wavesShown lets the chart draw waves, until the window is initialised again.
void CDlgWaveOfROI::OnShowWaves()
{
    m_outline = false;
    m_wavesShown = true;
    {
        dialogs::WaitCursor wait;
        ComputeRegion(m_selected);
    }
    RedrawChart();
    if (m_compare)
        CompareRois();
    update();
}

// Changes nothing in this window: the work is left to whoever receives the message through the
// document's hub.
void CDlgWaveOfROI::OnApplyCanvas()
{
    Doc().Hub().Send(Doc().HubId(), view::PrivateMessage{WM_WAVE_OF_ROI_APPLY, 0, 0, {}});
}

// The counterpart of SetMoveChecked with the same shared cursor. Press calls it with false after
// placing a circle, so each arming gives one circle.
void CDlgWaveOfROI::ArmCircle(bool on)
{
    m_circleArmed = on;
    const QSignalBlocker b(m_circleButton);
    m_circleButton->setChecked(on);
    setCursor(on || m_moveCheck ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CDlgWaveOfROI::ArmLineLength(bool on)
{
    m_lineArmed = on;
    const QSignalBlocker b(m_lineCheck);
    m_lineCheck->setChecked(on);
}

void CDlgWaveOfROI::OnClearCircles()
{
    m_circles.clear();
    update();
}

QString CDlgWaveOfROI::LineLengthText() const
{
    return m_lineText->text();
}

// Looks for a line or polygon segment under the point and shows its length in micron. From (10,
// 20) to (40, 60) the slope is 1.33, so at x = 25 the line is expected at y = 40; at zoom 1 the
// point may be 3 pixels off. With 1.00 micron per pixel the text reads 50.00 micron. If the scale
// is not a number, the earlier result stays.
void CDlgWaveOfROI::MeasureLineLength(QPoint p)
{
    const auto u = text::ParseDoubleC(m_umEdit->text().toStdString());
    if (!u)
        return;
    const int t = Zoom() + 2;
    bool hit = false;
    for (int k = 0; k < kRoiCount; ++k) {
        const RoiOutline& roi = m_rois[std::size_t(k)];
        if (roi.kind != ROI_SHAPE_LINE && roi.kind != ROI_SHAPE_POLYGON)
            continue;
        // Written as j + 1 < size because the size is unsigned: an empty list would make size - 1
        // a huge number.
        for (std::size_t j = 0; j + 1 < roi.vertices.size(); ++j) {
            // The ends are swapped so that a is the left one, which the range test on x relies on.
            QPoint a = roi.vertices[j], b = roi.vertices[j + 1];
            if (b.x() < a.x())
                std::swap(a, b);
            if (p.x() < a.x() - t || p.x() > b.x() + t)
                continue;
            const double s = a.x() == b.x() ? 0.0 : double(a.y() - b.y()) / double(a.x() - b.x());
            const int g = int(p.x() * s + int(a.y() - a.x() * s + 0.5) + 0.5);
            if (p.y() < g - t || p.y() > g + t)
                continue;
            const double len = *u * std::sqrt(double((a.x() - b.x()) * (a.x() - b.x()) +
                                                     (a.y() - b.y()) * (a.y() - b.y())));
            m_lineText->setText(QString::fromStdString(text::FormatC("%.2f micron", len)));
            m_lineA = a;
            m_lineB = b;
            m_lineMid = QPoint(int((a.x() + b.x()) * 0.5 + 0.5), int((a.y() + b.y()) * 0.5 + 0.5));
            hit = true;
            // Leaves the loop over segments but not the one over regions. Within a region the
            // first match counts, while a match in a later region replaces an earlier one.
            break;
        }
    }
    // A miss removes the line shown before. The colour is taken at the time of measuring, so a
    // later choice in the combo applies from the next measurement.
    m_lineShown = hit;
    m_lineColour = m_lineColourBox->currentIndex();
    if (!hit)
        m_lineText->setText(" ");
    update();
}

// Works out the new position itself from the value before the action. A page step is made just
// where it fits whole: 11 goes to 1, but 10 stays. Actions without a case leave the position as it
// was, and setSliderPosition puts the bar back there.
void CDlgWaveOfROI::OnGainAction(int action)
{
    int pos = m_gainBar->value();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: pos = pos > 0 ? pos - 1 : pos; break;
    case QAbstractSlider::SliderSingleStepAdd: pos = pos < 46 ? pos + 1 : pos; break;
    case QAbstractSlider::SliderPageStepSub: pos = pos > 10 ? pos - 10 : pos; break;
    case QAbstractSlider::SliderPageStepAdd: pos = pos < 36 ? pos + 10 : pos; break;
    case QAbstractSlider::SliderMove: pos = m_gainBar->sliderPosition(); break;
    default: break;
    }
    m_gainPos = pos;
    m_gainBar->setSliderPosition(pos);
    m_gain = GetWaveGainForPos(pos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_gain)));
    RedrawChart();
}

// Page steps have no case, so they leave the filter as it is. Unlike the gain, the filter also
// changes the comparison, which is why CompareRois follows.
void CDlgWaveOfROI::OnTcnstAction(int action)
{
    int pos = m_tcnstBar->value();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: pos = pos > 1 ? pos - 1 : pos; break;
    case QAbstractSlider::SliderSingleStepAdd: pos = pos < 10 ? pos + 1 : pos; break;
    case QAbstractSlider::SliderMove: pos = m_tcnstBar->sliderPosition(); break;
    default: break;
    }
    pos = std::clamp(pos, 1, 10);
    m_tcnstBar->setSliderPosition(pos);
    m_tcnst = 11 - pos;
    m_tcnstText->setText(QString::fromStdString(text::FormatC("%3d", m_tcnst)));
    RedrawChart();
    if (m_compare)
        CompareRois();
}

// Draws axes, waves, frame cursor and scale texts anew. The frame range, flags and wave width come
// from the data, so a change there shows at the next call.
void CDlgWaveOfROI::RedrawChart()
{
    CRmData* d = GetData();
    if (m_chart.isNull() || !d)
        return;
    m_chart.fill(Qt::white);
    QPainter p(&m_chart);
    p.setPen(Qt::black);
    p.drawRect(QRect(0, 0, 439, 299));
    const RmInfoBlock& info = d->m_info;
    // The lower zero line for unsigned display leaves more room above it.
    const int y0 = info.unsignedDisplay ? 200 : 150;
    const int wb = info.waveSize > 0 ? info.waveSize : 400;
    p.setPen(QPen(QColor(100, 100, 100), 1));
    p.drawLine(25, y0, 25 + wb, y0);
    for (int j = 0; j <= 10; ++j) p.drawLine(25 + j * (wb / 10), y0 - 5, 25 + j * (wb / 10), y0 + 5);
    p.drawLine(25, 100, 25, 200);
    for (int y : {200, 175, 150, 125, 100}) p.drawLine(20, y, 30, y);
    const int S = info.startFrame, E = info.endFrame, F = d->GetFrameCount();
    // Besides skipping waves that were not asked for, this protects the divisions by E - S below.
    if (!m_wavesShown || E <= S) {
        update();
        return;
    }
    // The chart gain: the dF/F scale of the window's copy, else the gain.
    double gc = m_gain;
    int bmax = -32768;
    const RmGeometry& g = d->m_geometry;
    if (d->m_background)
        for (int y = 0; y < g.roiHeight; ++y)
            for (int x = 0; x < g.roiWidth; ++x)
                bmax = std::max<int>(bmax, d->m_background[std::size_t(g.roiY + y) * g.width + g.roiX + x]);
    // In this mode the gain follows from the brightest background value in the region of interest
    // and the wanted division: 80000 / (1000 * 0.5) = 160. Without a background bmax stays
    // negative and the window's gain is kept.
    if ((m_block.divFlags & 1) && bmax > 0 && m_block.divValue != 0.0f)
        gc = 80000.0 / (double(bmax) * double(m_block.divValue));
    // Without the inverse flag the gain is negated, so a rising signal is drawn downwards.
    const int gi = info.inverse ? TruncD(gc) : SubSat(0, TruncD(gc));
    // The end frame may lie beyond the recorded frames; the loops must stop at the last one that
    // exists.
    const int last = std::min(E, F - 1);
    for (int k = 0; k < kRoiCount; ++k) {
        const RoiData& r = m_data[std::size_t(k)];
        const int n = int(r.pixels.size());
        // Skips regions that are not computed, and sums shorter than the frame count, which the
        // loops below would read past.
        if (n == 0 || int(r.sum.size()) < F)
            continue;
        std::vector<double> w(r.sum.size(), 0.0), y(r.sum.size(), 0.0);
        // With the zero flag the value of the start frame is subtracted, so that the wave begins
        // at zero before it is filtered.
        for (int i = S; i <= last; ++i) w[std::size_t(i)] = r.sum[std::size_t(i)] - (info.zero ? r.sum[std::size_t(S)] : 0.0);
        TcnstFilter(w, S, last, m_tcnst, y);
        p.setPen(QPen(kRoiColours[std::size_t(k % 8)], 1));
        // The trace starts on the zero line, so a first value other than zero is joined to it by a
        // vertical stroke.
        QPoint at(25, y0);
        for (int i = S; i <= last; ++i) {
            // Spreads the frames over the wave width in whole numbers: frame 50 of 0 to 200 at
            // width 400 gives 10000 / 100 = 100, so x = 125.
            const int x = 25 + ((i - S) * wb * 100 / (E - S)) / 100;
            // Dividing by the pixel count makes regions of different size comparable. For gain 50,
            // a filtered sum of 256 and 4 pixels the height is 50 * 256 / 128 = 100. The clamp
            // keeps extreme values within 200 pixels of the zero line.
            const int a = std::clamp(TruncD(gi * y[std::size_t(i)] / (n * 32.0)), -200, 200);
            const QPoint next(x, y0 - a);
            p.drawLine(at, next);
            at = next;
        }
    }
    if (info.frameLine) {
        const int x = 25 + ((info.frameCursors[0] - S) * wb * 100 / (E - S)) / 100;
        if (x >= 25 && x < 25 + wb) {
            p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
            p.drawLine(x, y0 + 50, x, y0 - 50);
        }
    }
    p.setPen(Qt::black);
    // The axis has ten divisions, so one is a tenth of the frame range: 200 frames at a sampling
    // time of 2 give 40.00 ms/div.
    if (info.xScale) {
        const QString t = QString::fromStdString(
            text::FormatC("%.2f ms/div", double(E - S) / 10.0 * double(g.samplingTime)));
        const int top = info.xScaleLower ? y0 + 30 : y0;
        p.drawText(QRect(0, top, 25 + wb, 20), Qt::AlignRight | Qt::AlignTop, t);
    }
    // The inverse of the gain formula above: with bmax 1000 and gain 160 it gives 80000 / 160000 =
    // 0.500. The tests for zero protect that division.
    if ((info.divFlags & 16) && info.fmax != 0 && bmax != 0 && gc != 0)
        p.drawText(QPoint(5, y0 - 50),
                   QString::fromStdString(text::FormatC("%.3f%%/div", 80000.0 / (double(bmax) * gc))));
    update();
}

// Switches the comparison on and off. Switching off removes the band but leaves the last result
// text standing.
void CDlgWaveOfROI::OnCorrelation()
{
    m_compare = !m_compare;
    m_correlation->setText(m_compare ? "Cancel" : "Correlation");
    if (m_compare)
        CompareRois();
    update();
}

// Takes pixel offsets from the left end of the axis, like those set by dragging, not frame
// numbers. They are stored without a range check.
void CDlgWaveOfROI::SetRange(int c1, int c2)
{
    m_c1 = c1;
    m_c2 = c2;
    if (m_compare)
        CompareRois();
}

QString CDlgWaveOfROI::ResultText() const
{
    return m_result->text();
}

// Compares region 1 with the selected region between the two cursors, and keeps the numbers for
// ComparisonPicture. Both must be computed; otherwise the text is blanked. If region 1 is selected
// itself, it is compared with itself.
void CDlgWaveOfROI::CompareRois()
{
    CRmData* d = GetData();
    const RoiData& a = m_data[0];
    const RoiData& b = m_data[std::size_t(m_selected)];
    const int S = d ? d->m_info.startFrame : 0, E = d ? d->m_info.endFrame : 0;
    const int wb = d && d->m_info.waveSize > 0 ? d->m_info.waveSize : 400;
    if (!d || a.pixels.empty() || b.pixels.empty() || E <= S) {
        m_result->setText(" ");
        return;
    }
    // Offsets become frames: with frames 0 to 200 and width 400, the cursors 40 and 360 mean
    // frames 20 and 180.
    m_start = S + (E - S) * m_c1 / wb;
    m_end = S + (E - S) * m_c2 / wb;
    const int last = std::min(E, d->GetFrameCount() - 1);
    // The sums are filtered as they are, without the start value being subtracted as the chart
    // does under the zero flag.
    TcnstFilter(a.sum, S, last, m_tcnst, m_filtered[0]);
    TcnstFilter(b.sum, S, last, m_tcnst, m_filtered[std::size_t(m_selected)]);
    const auto& f1 = m_filtered[0];
    const auto& fk = m_filtered[std::size_t(m_selected)];
    const int n1 = int(a.pixels.size()), nk = int(b.pixels.size());
    m_r = RoiCorrelation(f1, n1, fk, nk, m_start, m_end);
    // Overlap depends on which region is the reference, so it is worked out both ways with the
    // roles exchanged; one correlation value serves both.
    m_ov1 = RoiOverlap(f1, n1, fk, nk, m_start, m_end);
    m_ovk = RoiOverlap(fk, nk, f1, n1, m_start, m_end);
    const float T = d->m_geometry.samplingTime;
    const int t0 = d->m_info.t0Frame, k = m_selected + 1;
    // A figure that could not be worked out is shown as dashes. The scale of 100 turns the overlap
    // into percent.
    auto num = [](const std::optional<double>& v, const char* fmt, double scale) {
        return v ? text::FormatC(fmt, *v * scale) : std::string("---");
    };
    // Times count from the frame t0: start frame 20 with t0 at 10 and a sampling time of 2 reads
    // 20.00 msec.
    const std::string t =
        text::FormatC("Range = %d Frm-%d Frm(%.2f - %.2f msec)\n", m_start, m_end,
                      double(float(m_start - t0) * T), double(float(m_end - t0) * T)) +
        text::FormatC("correlation coefficient(No1:No%d)= ", k) + num(m_r, "%.4f", 1.0) +
        "\noverlap = " + num(m_ov1, "%.2f", 100.0) + text::FormatC("%% (No%d/No1), ", k) +
        num(m_ovk, "%.2f", 100.0) + text::FormatC("%% (No1/No%d)", k);
    m_result->setText(QString::fromStdString(t));
}

// Affects the CSV files, not the chart. The choice is stored at once and read back by the
// constructor.
void CDlgWaveOfROI::SetOutputDiff(bool diff)
{
    m_diff = diff;
    m_diffRadio->setChecked(diff);
    m_intensityRadio->setChecked(!diff);
    TheApp().GetProfile().WriteInt("WaveROI", "KindDiff", diff ? 1 : 0);
}

// Reads the data set without a test, so callers check GetData() first.
std::string CDlgWaveOfROI::DefaultName(const std::string& suffix) const
{
    const CRmData* d = GetData();
    return view::ExportBaseName(d->GetName(), d->GetPath(), TheApp().m_exportToCurrentFolder != 0) +
           suffix;
}

// Writes with the current filter and output choice. Cancelling the file dialog ends it silently,
// while a failed write is reported and leaves the status line alone.
void CDlgWaveOfROI::OnSaveWaveCsv()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const auto path = filedialog::AskSaveFileName("csv", DefaultName("-wave.csv"),
                                                  filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    if (!text::WriteLines(*path, RoiAverageCsvLines(RoiFileInfoOf(*d, m_tcnst, m_diff), m_data),
                          text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0603:: File can not open! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgWaveOfROI::OnSaveEachCsv()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const auto path = filedialog::AskSaveFileName("csv", DefaultName("-waveEach.csv"),
                                                  filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    if (!text::WriteLines(*path, RoiEachCsvLines(RoiFileInfoOf(*d, m_tcnst, m_diff), *d, m_data),
                          text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0604:: File can not open! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

// Draws the outlines and, once waves are shown, the computed pixels. With picture set, for the
// saved image, each kind is drawn by its vertices and the pixels are filled even if the fill box
// is off.
void CDlgWaveOfROI::DrawRegions(QPainter& p, bool picture) const
{
    const int z = Zoom();
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < kRoiCount; ++k) {
        const RoiOutline& roi = m_rois[std::size_t(k)];
        const auto& v = roi.vertices;
        if (v.empty())
            continue;
        p.setPen(QPen(kRoiColours[std::size_t(k % 8)], 1));
        if (picture || roi.kind == ROI_SHAPE_LINE || roi.kind == ROI_SHAPE_POLYGON) {
            QPolygon line;
            for (const QPoint& q : v) line << ScreenOf(q);
            p.drawPolyline(line);
            for (const QPoint& q : v)
                p.drawRect(picture ? QRect(ScreenOf(q), QSize(z, z)) : QRect(ScreenOf(q) - QPoint(z, z), QSize(2 * z, 2 * z)));
        } else if (m_defined[std::size_t(k)] && v.size() == 4) {
            // The handles mark the two corners that Press lets the user drag.
            for (int c : {0, 2})
                p.drawRect(QRect(ScreenOf(v[std::size_t(c)]) - QPoint(z, z), QSize(2 * z, 2 * z)));
            // Corner 2 may have been dragged left of or above corner 0, so the rectangle is
            // normalized before it is drawn.
            const QRect r(ScreenOf(v[0]), ScreenOf(v[2]));
            if (roi.kind == ROI_SHAPE_RECTANGLE)
                p.drawRect(r.normalized());
            else
                p.drawEllipse(r.normalized());
        }
    }
    if (!m_wavesShown || (!picture && !m_fill))
        return;
    // At zoom 1 a block of 2 screen pixels is used; from zoom 2 on, a block is as large as the
    // image pixel.
    const int s = z == 1 ? 2 : z;
    p.save();
    p.setPen(Qt::NoPen);
    for (int k = 0; k < kRoiCount; ++k) {
        // Line pixels are copied in white; area pixels are merged (OR) with
        // the region's colour, so the image shows through in its hue.
        const bool line = m_rois[std::size_t(k)].kind == ROI_SHAPE_LINE;
        const QColor c = line ? QColor(Qt::white) : kRoiColours[std::size_t(k % 8)];
        p.setCompositionMode(line ? QPainter::CompositionMode_SourceOver : QPainter::RasterOp_SourceOrDestination);
        for (const QPoint& q : m_data[std::size_t(k)].pixels) p.fillRect(QRect(ScreenOf(q), QSize(s, s)), c);
    }
    p.restore();
}

void CDlgWaveOfROI::DrawComparisonBand(QPainter& p) const
{
    // The band between the cursors masks (AND) the chart with light grey,
    // darkening what lies under it.
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
    p.setBrush(QColor(192, 192, 192));
    // The cursors can have passed each other, so the smaller offset is taken as the left edge. The
    // 25 is the left end of the axis.
    p.drawRect(QRect(QPoint(std::min(m_c1, m_c2) + 25, 410), QPoint(std::max(m_c1, m_c2) + 25, 710)));
    p.restore();
}

void CDlgWaveOfROI::paintEvent(QPaintEvent* event)
{
    CModelessWindow::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_image);
    // Keeps outlines that are scrolled out of view from running over the controls and the chart.
    p.setClipRect(QRect(0, 0, 440, 410));
    DrawRegions(p, false);
    p.setClipping(false);
    p.drawImage(0, 410, m_chart);
    if (m_compare)
        DrawComparisonBand(p);
    const int z = Zoom();
    p.setBrush(Qt::NoBrush);
    for (const Circle& c : m_circles) {
        p.setPen(QPen(kRoiColours[std::size_t(c.colour % 8)], 1, Qt::DotLine));
        const QPoint o = ScreenOf(c.centre);
        // The stored radius is in image pixels, so 40 becomes 80 at zoom 2.
        const int r = int(z * c.radius + 0.5);
        p.drawEllipse(o, r, r);
        p.drawLine(o.x() - 5, o.y(), o.x() + 5, o.y());
        p.drawLine(o.x(), o.y() - 5, o.x(), o.y() + 5);
    }
    if (m_lineShown) {
        p.setPen(QPen(kRoiColours[std::size_t(m_lineColour % 8)], 1, Qt::DotLine));
        p.drawLine(ScreenOf(m_lineA), ScreenOf(m_lineB));
        // The box reaches one image pixel to each side of the middle, so it grows with the zoom.
        p.drawRect(QRect(ScreenOf(m_lineMid - QPoint(1, 1)), ScreenOf(m_lineMid + QPoint(1, 1))));
    }
}

// Puts image, chart and a text strip into one picture of 410 + 300 + 100 = 810 rows. The circles
// and the measured line are not included, and the figures are those of the last CompareRois.
QImage CDlgWaveOfROI::ComparisonPicture() const
{
    // Drawn in 32 bits, where the raster operations work, and kept in 24.
    QImage pic = imagefile::NewImage(440, 810, QImage::Format_RGB32);
    pic.fill(Qt::white);
    QPainter p(&pic);
    p.drawImage(0, 0, m_image);
    DrawRegions(p, true);
    // The outlines are not clipped here. Drawing the chart after them, and then whitening the
    // strip below, covers whatever reached past the image.
    p.drawImage(0, 410, m_chart);
    p.fillRect(QRect(0, 710, 440, 100), Qt::white);
    if (m_compare) {
        DrawComparisonBand(p);
        p.setPen(Qt::black);
        const int k = m_selected + 1;
        auto num = [](const std::optional<double>& v, const char* fmt, double scale) {
            return v ? text::FormatC(fmt, *v * scale) : std::string("---");
        };
        p.drawText(QPoint(20, 742), QString::fromStdString(text::FormatC("Range = %d Frm - %d Frm", m_start, m_end)));
        p.drawText(QPoint(20, 762), QString::fromStdString(
                                        text::FormatC("correlation coefficient(No1:No%d) = ", k) + num(m_r, "%.4f", 1.0)));
        p.drawText(QPoint(20, 782),
                   QString::fromStdString("overlap = " + num(m_ov1, "%.2f", 100.0) +
                                          text::FormatC("%% (No%d/No1), ", k) + num(m_ovk, "%.2f", 100.0) +
                                          text::FormatC("%% (No1/No%d)", k)));
    }
    // The painter has to let go of the picture before it is converted and returned.
    p.end();
    return pic.convertToFormat(QImage::Format_RGB888);
}

void CDlgWaveOfROI::OnSaveBmp()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const auto path = filedialog::AskSaveFileName("bmp", d->GetName() + "-ROI.bmp",
                                                  filedialog::SingleExtensionFilter("bmp"));
    if (!path)
        return;
    // Save answers with the reason for a failure; an empty text means success.
    if (const std::string reason = imagefile::Save(ComparisonPicture(), *path); !reason.empty()) {
        msg::Report("Error[APD 0630]: Save image failed:\n" + reason);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

// Writes the outlines and not the waves. The points are image pixels, so the zoom at the time of
// saving does not matter.
bool CDlgWaveOfROI::SavePoints(const std::string& path)
{
    if (!text::WriteLines(path, RoiOutlineLines(m_rois), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0604]: File can not open! " + path);
        return false;
    }
    Doc().ShowStatusText("file saved : " + path);
    return true;
}

// Reads outlines from a file into m_rois and computes each region that was read, so the waves
// appear without Show Waves. A file that cannot be read leaves the regions untouched.
bool CDlgWaveOfROI::LoadPoints(const std::string& path)
{
    CRmData* d = GetData();
    if (!d)
        return false;
    const auto lines = text::ReadHeaderLines(path);
    if (!lines) {
        msg::Report("Error[DLG 0605]: File can not open! " + path);
        return false;
    }
    for (int k = 0; k < kRoiCount; ++k) m_list->item(k, 2)->setText(" ");
    dialogs::WaitCursor wait;
    const auto read = ReadRoiOutline(*lines, d->m_geometry.roiWidth, d->m_geometry.roiHeight, m_rois);
    for (int k = 0; k < kRoiCount; ++k) {
        // The kind may have come from the file, so it is clamped before it indexes the table of
        // names.
        m_list->item(k, 1)->setText(ROI_SHAPE_NAMES[std::size_t(std::clamp<int>(m_rois[std::size_t(k)].kind, 0, 3))]);
        // A region without vertices must not keep pixels of an earlier outline, or the chart would
        // go on drawing its wave.
        if (m_rois[std::size_t(k)].vertices.empty()) {
            m_data[std::size_t(k)].pixels.clear();
            m_defined[std::size_t(k)] = false;
        }
    }
    for (int r : read) {
        // Rectangles and ovals are drawn in the window just when this mark is set; lines and
        // polygons do without it.
        m_defined[std::size_t(r)] = IsArea(m_rois[std::size_t(r)].kind);
        m_selected = r;
        ComputeRegion(r);
    }
    m_outline = false;
    m_wavesShown = true;
    RedrawChart();
    // The loop above moved m_selected from region to region, so the list, number and kind are
    // brought back in step here.
    SelectRegion(0);
    RenderImage();
    return true;
}

void CDlgWaveOfROI::OnSavePoints()
{
    if (!GetData())
        return;
    const auto path = filedialog::AskSaveFileName("csv", DefaultName("-ROI_pt.csv"),
                                                  filedialog::SingleExtensionFilter("csv"));
    if (path)
        SavePoints(*path);
}

void CDlgWaveOfROI::OnLoadPoints()
{
    if (!GetData())
        return;
    // Proposed beside the data file, whatever the export-folder rule says;
    // no default extension: a name opens as typed.
    const auto path = filedialog::AskOpenFileName("", filedialog::SingleExtensionFilter("csv"),
                                                  view::PathWithoutExtension(GetData()->GetPath()) + "-ROI-pt.csv");
    if (path)
        LoadPoints(*path);
}

// Keeps the two micron values for the next opening, rounded to two decimals. A field that does not
// hold a number leaves the last good value in place. Dropping the pictures makes later drawing
// calls return early.
void CDlgWaveOfROI::OnClose()
{
    platform::Profile& prof = TheApp().GetProfile();
    if (const auto u = text::ParseDoubleC(m_umEdit->text().toStdString()))
        m_um = float(*u);
    if (const auto v = text::ParseDoubleC(m_distEdit->text().toStdString()))
        m_dist = float(*v);
    prof.WriteString("Tarqo", "ROI_UNIT", text::FormatC("%.2f", double(m_um)));
    prof.WriteString("Tarqo", "ROI_DIST", text::FormatC("%.2f", double(m_dist)));
    m_image = QImage();
    m_chart = QImage();
}

// Frees the pictures on destruction too; doing so after OnClose has no further effect.
void CDlgWaveOfROI::OnDestroyWindow()
{
    m_image = QImage();
    m_chart = QImage();
}
