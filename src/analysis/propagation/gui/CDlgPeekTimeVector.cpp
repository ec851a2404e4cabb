/*
 * Shows conduction velocity vectors as arrows over a grey background image, with a separate panel
 * of settings beside it. The panel only turns user input into private messages; the window's
 * OnPrivateMessage stores the value and runs Layout, Recompute or RedrawMap, depending on what the
 * value affects. Opening fills the activation tables first, then sizes the picture, computes the
 * vectors, and finally lets the panel copy the window's values. Mouse positions travel the other
 * way, from picture pixels back to ROI pixels, to fill the read-out lines. Screen and image export
 * share DrawVectors, so a change there affects both.
 */
#include "analysis/propagation/gui/CDlgPeekTimeVector.h"

#include "canvas/ImageFile.h"
#include "analysis/activation/gui/PanelScrolling.h"
#include "analysis/propagation/CvWindowRules.h"
#include "analysis/propagation/TimeConstants.h"
#include "analysis/activation/gui/StepBar.h"
#include "app/CTarqoApp.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/gui/NoCloseBox.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/PictureView.h"
#include "platform/gui/ReadableWindows.h"
#include "processing/gui/PickDialogParts.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QRect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The room of the two read-out lines below the picture.
constexpr int kReadOutHeight = 80;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Ranges of the panel's bars and how a value stands on its upside-down bar.
struct BarRange {
    // Both conversions are the same mirror, lo + hi - x, so applying it twice gives the start
    // value. On the Length bar, value 10 stands at position 101 - 10 = 91, and position 91 reads
    // back as 10.
    int lo, hi;
    int Position(int value) const { return hi + lo - value; }  // top = largest value
    int Value(int position) const { return hi + lo - position; }
};
// The index in this table is the bar number everywhere: in the two arrays below, in the values
// listed by TakeValues and in cases 0 to 3 of WM_VECTOR_PARAM_CHANGED. Reordering one means
// reordering all of them.
constexpr BarRange kBars[4] = {{1, 100}, {1, 20}, {0, 128}, {0, 100}};
const char* const kBarLabels[4] = {"Length", "Space", "Treshold", "Limit"};
const char* const kBarIds[4] = {"1414", "1416", "1221", "1422"};

QColor ArrowColour(CvArrowColour c)
{
    switch (c) {
        case CvArrowColour::Green: return QColor(0, 255, 0);
        case CvArrowColour::Yellow: return QColor(255, 255, 0);
        case CvArrowColour::Red: return QColor(255, 0, 0);
        default: return QColor(0, 0, 255);
    }
}

// The direction legend: a disc in four quadrants in the arrow colours.
class Legend : public QWidget {
public:
    explicit Legend(QWidget* parent) : QWidget(parent) { setFixedSize(45, 45); }

protected:
    // The quadrants start at three o'clock and run counter-clockwise, the same sense in which
    // DrawVectors turns its arrows.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r(2, 2, 40, 40);
        const std::pair<int, CvArrowColour> parts[4] = {{0, CvArrowColour::Green},
                                                        {90, CvArrowColour::Yellow},
                                                        {180, CvArrowColour::Red},
                                                        {270, CvArrowColour::Blue}};
        p.setPen(Qt::black);
        for (const auto& [start, colour] : parts) {
            p.setBrush(ArrowColour(colour));
            // Qt counts pie angles in sixteenths of a degree, so the quadrant starting at 90
            // degrees is passed as 1440 with a span of 1440.
            p.drawPie(r, start * 16, 90 * 16);
        }
    }
};

}  // namespace

// ---- control panel -------------------------------------------------------

CDlgPeekTimeVectorCtrl::CDlgPeekTimeVectorCtrl(CDlgPeekTimeVector& window)
    : QDialog(&window, Qt::Tool), m_window(window)
{
    // Only builds and connects the controls. The window's values are not read here; they arrive
    // with TakeValues when the window opens.
    setWindowTitle("VectorControl");
    // No close box; a window manager's close is its "Close": both windows go.
    dialogs::WithoutCloseBox(*this, [this] { CloseWindow(); });
    auto* grid = new QGridLayout(this);
    m_peak = new QRadioButton("Peak", this);
    m_half = new QRadioButton("50% of Min-Max", this);
    grid->addWidget(m_peak, 0, 0, 1, 2);
    grid->addWidget(m_half, 1, 0, 1, 2);
    m_zoom = new QComboBox(this);
    m_zoom->addItems({" x1", " x2", " x3", " x5", " x7", " x9"});
    grid->addWidget(m_zoom, 2, 0, 1, 2);
    for (int k = 0; k < 4; ++k) {
        auto* bar = stepbar::Make(this, kBars[k].lo, kBars[k].hi, kBarIds[k]);
        m_bars[std::size_t(k)] = bar;
        m_texts[std::size_t(k)] = new QLabel(this);
        grid->addWidget(new QLabel(kBarLabels[k], this), 3, k);
        grid->addWidget(bar, 4, k);
        grid->addWidget(m_texts[std::size_t(k)], 5, k);
        // The signal arrives when Qt has moved the slider position but not yet the value, which
        // lets OnScroll put its own step in place of Qt's. The bar number k must be captured by
        // value because the loop variable is gone by then.
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, k, bar](int a) { OnScroll(k, a, bar->sliderPosition()); });
    }
    grid->addWidget(new Legend(this), 6, 0);
    m_blackLine = new QCheckBox("black line", this);
    m_angleOnly = new QCheckBox("angle only\n(length is same) ", this);
    grid->addWidget(m_blackLine, 7, 0, 1, 4);
    grid->addWidget(m_angleOnly, 8, 0, 1, 4);
    auto* csv = dialogs::MakeButton(this, 1418, "Export CSV");
    auto* bmp = dialogs::MakeButton(this, 1421, "Export BMP");
    auto* close = dialogs::MakeButton(this, 1419, "Close");
    grid->addWidget(csv, 9, 0, 1, 4);
    grid->addWidget(bmp, 10, 0, 1, 4);
    grid->addWidget(close, 11, 0, 1, 4);
    // The clicked and activated signals do not fire for setChecked or setCurrentIndex, so the
    // setters below can update these controls without calling themselves again.
    connect(m_peak, &QRadioButton::clicked, this, [this] { SetMode(0); });
    connect(m_half, &QRadioButton::clicked, this, [this] { SetMode(1); });
    connect(m_zoom, &QComboBox::activated, this, [this](int e) { SelectZoomEntry(e); });
    connect(m_angleOnly, &QCheckBox::clicked, this, [this](bool on) { SetAngleOnly(on); });
    connect(m_blackLine, &QCheckBox::clicked, this, [this](bool on) { SetBlackLine(on); });
    connect(csv, &QPushButton::clicked, this, [this] { ExportCsv(); });
    connect(bmp, &QPushButton::clicked, this, [this] { ExportBmp(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseWindow(); });
}

// Reads the stored position rather than the scroll bar, so the result matches the last step
// OnScroll settled on.
int CDlgPeekTimeVectorCtrl::Value(int bar) const
{
    return kBars[bar].Value(m_positions[std::size_t(bar)]);
}

QString CDlgPeekTimeVectorCtrl::BarText(int bar) const
{
    return m_texts[std::size_t(bar)]->text();
}

int CDlgPeekTimeVectorCtrl::ZoomEntry() const
{
    return m_zoom->currentIndex();
}

// Addresses the window by its hub id through the document instead of calling it directly. For
// WM_VECTOR_PARAM_CHANGED, w is the parameter number and l the new value; the reply is dropped.
void CDlgPeekTimeVectorCtrl::Send(std::uint32_t message, std::intptr_t w, std::intptr_t l)
{
    m_window.Doc().Hub().Send(m_window.HubId(), view::PrivateMessage{message, w, l, nullptr});
}

// Copies the window's settings into the controls without sending anything back. The signal
// blockers keep the programmatic changes silent.
void CDlgPeekTimeVectorCtrl::TakeValues()
{
    const int values[4] = {m_window.ArrowLength(), m_window.Spacing(), m_window.Threshold(),
                           m_window.Limit()};
    for (int k = 0; k < 4; ++k) {
        // The clamp affects the panel alone: a threshold of 200 would be shown as 128, at position
        // 0, while the window keeps 200 until the bar is moved.
        const int v = std::clamp(values[k], kBars[k].lo, kBars[k].hi);
        m_positions[std::size_t(k)] = kBars[k].Position(v);
        const QSignalBlocker b(m_bars[std::size_t(k)]);
        m_bars[std::size_t(k)]->setValue(m_positions[std::size_t(k)]);
        m_texts[std::size_t(k)]->setText(Q(text::FormatC("%3d", v)));
    }
    const QSignalBlocker b1(m_zoom), b2(m_peak), b3(m_half), b4(m_angleOnly), b5(m_blackLine);
    // Inverse of the 2 * entry + 1 that SelectZoomEntry sends: zoom 3 selects entry 1, and zoom 11
    // selects entry 5.
    m_zoom->setCurrentIndex(std::clamp((m_window.Zoom() - 1) / 2, 0, 5));
    m_peak->setChecked(m_window.Mode() == 0);
    m_half->setChecked(m_window.Mode() == 1);
    m_angleOnly->setChecked(m_window.AngleOnly());
    m_blackLine->setChecked(m_window.BlackLine());
}

// Steps the stored position, writes it back to the bar, then mirrors it into a value for the label
// and the message. A Space bar left at position 5 therefore sends 1 + 20 - 5 = 16.
void CDlgPeekTimeVectorCtrl::OnScroll(int bar, int action, int thumb)
{
    bar = std::clamp(bar, 0, 3);
    const auto k = std::size_t(bar);
    m_positions[k] = StepCvScroll(m_positions[k], view::control::CodeOfAction(action), thumb, kBars[bar].lo,
                                  kBars[bar].hi);
    {
        // Qt takes the value from the slider position once the signal handler returns. Setting
        // only the value's source in m_positions would let Qt's own step win, so the slider
        // position has to be overwritten too.
        const QSignalBlocker b(m_bars[k]);
        m_bars[k]->setSliderPosition(m_positions[k]);
        m_bars[k]->setValue(m_positions[k]);
    }
    const int value = Value(bar);
    m_texts[k]->setText(Q(text::FormatC("%3d", value)));
    Send(WM_VECTOR_PARAM_CHANGED, bar, value);
}

// Works for a user's choice and for a call from code; only the latter finds the box on another
// entry. The message goes out even if the entry is unchanged, and the window then lays itself out
// again.
void CDlgPeekTimeVectorCtrl::SelectZoomEntry(int entry)
{
    entry = std::clamp(entry, 0, 5);
    if (m_zoom->currentIndex() != entry) {
        const QSignalBlocker b(m_zoom);
        m_zoom->setCurrentIndex(entry);
    }
    Send(WM_VECTOR_ZOOM_CHANGED, 2 * entry + 1, 0);
}

// Parameter numbers 4, 5 and 6 (mode, angle only, black line) continue after the four bars' 0 to 3
// and must agree with the switch in OnPrivateMessage.
void CDlgPeekTimeVectorCtrl::SetMode(int mode)
{
    const QSignalBlocker b1(m_peak), b2(m_half);
    m_peak->setChecked(mode == 0);
    m_half->setChecked(mode == 1);
    Send(WM_VECTOR_PARAM_CHANGED, 4, mode);
}

void CDlgPeekTimeVectorCtrl::SetAngleOnly(bool on)
{
    const QSignalBlocker b(m_angleOnly);
    m_angleOnly->setChecked(on);
    Send(WM_VECTOR_PARAM_CHANGED, 5, on ? 1 : 0);
}

void CDlgPeekTimeVectorCtrl::SetBlackLine(bool on)
{
    const QSignalBlocker b(m_blackLine);
    m_blackLine->setChecked(on);
    Send(WM_VECTOR_PARAM_CHANGED, 6, on ? 1 : 0);
}

// The panel holds no vectors, so both exports are requests to the window, which asks for the file
// name itself.
void CDlgPeekTimeVectorCtrl::ExportCsv()
{
    Send(WM_VECTOR_EXPORT_CSV, 0, 0);
}

void CDlgPeekTimeVectorCtrl::ExportBmp()
{
    Send(WM_VECTOR_EXPORT_BMP, 0, 0);
}

// Does not hide the panel here. The window answers with OnCloseButton and hides the panel in its
// own OnClose and OnDestroyWindow.
void CDlgPeekTimeVectorCtrl::CloseWindow()
{
    Send(WM_VECTOR_CLOSE, 0, 0);
}

void CDlgPeekTimeVectorCtrl::reject()
{
    // Hiding the panel alone would leave the vector window without its
    // controls; "Close" closes both.
}

// Accepting the key keeps it from QDialog, which would press a default button if there is one.
// Escape still passes through to the base class and ends in the empty reject.
void CDlgPeekTimeVectorCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- vector window -------------------------------------------------------

CDlgPeekTimeVector::CDlgPeekTimeVector(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_PEAK_TIME_VECTOR_CLOSED, .keyFilter = false})
{
    setWindowTitle("Peak Time Vector");
    m_panel = std::make_unique<CDlgPeekTimeVectorCtrl>(*this);
    // The picture area and its two read-out lines, made with the window.
    m_mapView = new PictureView(this, [this] { return Picture(); },
                                {[this](QPoint p) { ClickAt(p); }, [this](QPoint p) { MoveAt(p); }, {}});
    // Without tracking, Qt reports moves only while a button is held, and the upper read-out would
    // not follow the pointer.
    m_mapView->setMouseTracking(true);
    m_text1295 = new QLabel(this);
    m_text1296 = new QLabel(this);
    QPalette pal = m_text1296->palette();
    // The same magenta marks the selected arrow in DrawVectors, so this line can be matched to its
    // arrow by colour.
    pal.setColor(QPalette::WindowText, QColor(255, 0, 255));
    m_text1296->setPalette(pal);
    // The picture in its scrolling area (whole where the screen has
    // room, scrolled where the window is smaller), the two read-out
    // lines right under it: 20 pixels high, 25 apart, 80 in all.
    m_mapArea = panelscroll::Scrolling(m_mapView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_mapArea, 0, Qt::AlignLeft);
    for (QLabel* text : {m_text1295, m_text1296}) {
        text->setFixedHeight(20);
        layout->addWidget(text);
        // The heights add up to kReadOutHeight: 20 + 5 + 20 + 35 = 80. Layout reserves that amount
        // below the picture.
        layout->addSpacing(text == m_text1295 ? 5 : kReadOutHeight - 45);
    }
    layout->addStretch(1);
}

// The panel is both held by m_panel and a Qt child of this window. Members are destroyed before
// the Qt base class deletes its children, so the panel has left the child list by then and is
// deleted once.
CDlgPeekTimeVector::~CDlgPeekTimeVector() = default;

QString CDlgPeekTimeVector::ReadOutText() const
{
    return m_text1295 ? m_text1295->text() : QString();
}

QString CDlgPeekTimeVector::SelectionText() const
{
    return m_text1296 ? m_text1296->text() : QString();
}

// Prepares one opening and expects the document's data to be present. Length, spacing, limit, mode
// and zoom return to their starting values; zoom is 1 from 400 ROI columns upward and 3 below, so
// 399 columns become 1197 pixels.
void CDlgPeekTimeVector::OnInitDialog()
{
    CRmData* d = GetData();
    const RmGeometry& g = d->m_geometry;
    m_length = 10;
    m_spacing = 2;
    m_params.limit = 100;
    m_params.mode = 0;
    // "angle only" and "black line" are the window's own: they last from one
    // opening to the next, and the panel takes them below.
    m_zoom = g.roiWidth > 399 ? 1 : 3;
    setWindowTitle(Q(text::FormatC("Conduction Velocity Vector (%s)", d->GetName().c_str())));
    // FindActivationFrames works from this copy. Later moves of the threshold bar change m_params
    // and leave both the copy and the document's block as they are.
    m_copy = d->m_info;
    m_params.threshold = m_copy.threshold;
    // No arrow can match (-1, -1), since the grid in DrawVectors starts at 1 or more. It means
    // nothing is selected.
    m_selected = QPoint(-1, -1);
    m_text1295->clear();
    m_text1296->clear();
    // The background in grey, one pixel per ROI pixel.
    m_background = imagefile::NewImage(g.roiWidth, g.roiHeight, QImage::Format_RGB32);
    for (int r = 0; r < g.roiHeight; ++r)
        for (int c = 0; c < g.roiWidth; ++c) {
            // The background covers the full image, so the ROI offset is added to both row and
            // column. With width 100, ROI corner (20, 10) and c = 3, r = 2, the index is 12 * 100
            // + 23 = 1223. Without a background the value 0 is used.
            const std::int64_t b =
                d->m_background ? d->m_background[std::size_t(g.roiY + r) * std::size_t(g.width) +
                                                  std::size_t(g.roiX + c)]
                                : 0;
            const int grey = TimeConstBackgroundGrey(b, d->m_info, g);
            m_background.setPixel(c, r, qRgb(grey, grey, grey));
        }
    // Done once per opening. Recompute hands the same tables to ComputeVectors, so they have to be
    // filled before it runs.
    FindActivationFrames(d->m_frames, g, m_copy, m_tables);
    // Has to precede Recompute because Layout creates m_picture, and RedrawMap does nothing while
    // that is null.
    SetZoom(m_zoom);
    Recompute();
    // The panel opens with the window: from its template, then the
    // window's values.
    m_panelTemplate.Open(*m_panel);
    m_panel->TakeValues();
    m_panel->show();
    PlacePanel();
}

// For settings that change the vectors themselves. The picture keeps its size, so a redraw is
// enough afterwards.
void CDlgPeekTimeVector::Recompute()
{
    CRmData* d = GetData();
    if (!d)
        return;
    ComputeVectors(d->m_frames, d->m_geometry, d->m_info, m_params, m_tables);
    RedrawMap();
}

// Zoom is kept at 1 or more because MoveAt and ClickAt divide by it.
void CDlgPeekTimeVector::SetZoom(int zoom)
{
    if (!GetData())
        return;
    m_zoom = std::max(zoom, 1);
    Layout();
}

void CDlgPeekTimeVector::Layout()
{
    const CRmData* d = GetData();
    if (!d || !m_mapView)  // not set up yet: the opening lays it out
        return;
    m_display = QSize(m_zoom * d->m_geometry.roiWidth, m_zoom * d->m_geometry.roiHeight);
    // Every arrow is drawn whole: its base stands on an inner pixel, one
    // pixel in from the map's edge, so its tip lies at most (length - 1) x
    // zoom outside the map, and the head and pen add 3 pixels.
    const int margin = (std::clamp(m_length, 1, 100) - 1) * m_zoom + 3;
    // With length 10 and zoom 3 the margin is 9 * 3 + 3 = 30, so a 100 x 80 region gives a 300 x
    // 240 map inside a 360 x 300 picture. The mouse handlers subtract this origin again.
    m_origin = QPoint(margin, margin);
    const QSize picture = m_display + QSize(2 * margin, 2 * margin);
    m_picture = imagefile::NewImage(picture, QImage::Format_RGB32);
    m_mapView->setFixedSize(picture);
    // The window asks for the whole picture (its area keeps the vertical
    // bar's room), the two read-out lines below it and its title (the title
    // bar's icon and buttons take about five text heights).
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    // Read after m_mapView has its new fixed size, since the area wraps that view.
    const QSize area = m_mapArea->sizeHint();
    QSize want(std::max({area.width(), ReadOutWidth(), title.horizontalAdvance(windowTitle()) + 5 * title.height()}),
               area.height() + kReadOutHeight);
    // Where the screen is smaller the window takes as much of it as the
    // screen holds beside the control panel, and the picture scrolls (a
    // picture wider than that scrolls sideways, its bar taking its room
    // below). The window is never asked to be larger than the screen, so the
    // window manager never places it by that size.
    QSize least(ReadOutWidth(), kReadOutHeight + 1);
    if (const QScreen* screen = this->screen(); screen && m_panel) {
        const QMargins frame = dialogs::FrameMargins(*this);
        // resize sets the size without the frame, so the frame is taken off the available screen
        // area first.
        const QSize room = screen->availableGeometry().size() -
                           QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        // A hidden panel has no measured frame yet, so its width is estimated from its size hint
        // and this window's frame.
        const int panel = m_panel->isVisible() ? dialogs::FrameRect(*m_panel).width()
                                               : m_panel->sizeHint().width() + frame.left() + frame.right();
        // The panel's width is kept free beside the window, but the read-outs are never cut for
        // it: with 1000 pixels of room and a 200 pixel panel, a wanted 1200 becomes 800, or
        // ReadOutWidth if that is larger.
        want.setWidth(std::min(want.width(), std::max(room.width() - panel, ReadOutWidth())));
        if (want.width() < area.width())
            want.rheight() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        want = want.boundedTo(room);
        least = least.boundedTo(room);
    }
    // The window may be made as small as its read-out lines (the picture
    // scrolls), not only as large as the whole picture.
    setMinimumSize(least);
    // The minimum size is set before this because Qt does not resize a widget below its minimum; a
    // larger one from an earlier layout would otherwise hold the window open.
    resize(want);
    if (isVisible())
        dialogs::PlaceOnScreen(*this);
    // The new m_picture has no map on it yet, so each layout ends with a redraw.
    RedrawMap();
    PlacePanel();
}

int CDlgPeekTimeVector::ReadOutWidth() const
{
    // The widest line either text can show: the widest pixel numbers with
    // and without activation, in both modes.
    const QFontMetrics fm(m_text1295->font());
    int width = 0;
    for (const int activation : {-1, 65535})
        for (const int mode : {0, 1})
            width = std::max(width, fm.horizontalAdvance(Q(CvReadOut(mode, 999, 999, activation, 999.9,
                                                                     -179.9, true))));
    return width + 4;
}

void CDlgPeekTimeVector::PlacePanel()
{
    if (!m_panel)
        return;
    dialogs::PlaceBesideWhenShown(*m_panel, *this);
}

// Repaints m_picture completely and then asks the view to show it. Does nothing before the first
// layout and after OnClose, when the picture is null.
void CDlgPeekTimeVector::RedrawMap()
{
    if (m_picture.isNull())
        return;
    m_picture.fill(Qt::white);
    QPainter p(&m_picture);
    DrawVectors(p, m_origin);
    // The painter is finished before the view is told to update, since the view fetches this same
    // image through its callback.
    p.end();
    if (m_mapView)
        m_mapView->update();
}

// Draws in map coordinates shifted by the origin. The window passes its margin; the image export
// leaves the origin at (0, 0), so arrows reaching past the map's edge are clipped there.
void CDlgPeekTimeVector::DrawVectors(QPainter& p, QPoint origin) const
{
    const CRmData* d = GetData();
    if (!d || m_background.isNull())
        return;
    p.save();
    p.translate(origin);
    // A spacing below 1 would keep the two grid loops from advancing.
    const int W = m_tables.W, H = m_tables.H, z = m_zoom, s = std::max(m_spacing, 1);
    p.drawImage(QRect(QPoint(0, 0), m_display), m_background);
    const double maxSpeed = m_tables.maxSpeed;
    // Base marks are collected and drawn after all arrows, so that a neighbour's arrow does not
    // cover them.
    std::vector<QPoint> bases;
    // The grid starts one spacing in and leaves out the last row and column: with W = 10 and
    // spacing 2, x runs over 2, 4, 6, 8.
    for (int y = s; y < H - 1; y += s)
        for (int x = s; x < W - 1; x += s) {
            const std::size_t i = m_tables.Index(y, x);
            const double a = m_tables.angle[i];
            if (a == 999)
                continue;
            QColor colour = m_blackLine ? QColor(Qt::black) : ArrowColour(CvArrowColourOf(a));
            // Tested after the ordinary colour so that the selection stands out in black line mode
            // as well.
            if (QPoint(x, y) == m_selected)
                colour = QColor(255, 0, 255);
            // Without any speed there is no arrow length to scale by.
            if (!m_angleOnly && !(maxSpeed > 0))
                continue;
            // Lengths are in ROI pixels and relative to the fastest vector: with length 10, half
            // the maximum speed gives 5, or 15 picture pixels at zoom 3. With angle only, each
            // arrow gets the full 10.
            const double len = m_angleOnly ? m_length : m_length * m_tables.speed[i] / maxSpeed;
            const double t = a * 3.1415926535 / 180;
            const int tx = TruncD((x + len * std::cos(t)) * z);
            // The sine is subtracted because rows grow downward while angles turn
            // counter-clockwise. From base (4, 6), length 10 at 90 degrees and zoom 3, the tip is
            // at (12, -12), above the map and inside the window's margin.
            const int ty = TruncD((y - len * std::sin(t)) * z);
            p.setPen(QPen(colour, 2));
            p.setBrush(colour);
            p.drawLine(tx, ty, x * z, y * z);
            // The square runs from 2 pixels before the tip to 2 after it, and the 2 pixel pen adds
            // one more. These are the 3 extra pixels in Layout's margin.
            p.drawRect(QRect(QPoint(tx - 2, ty - 2), QPoint(tx + 1, ty + 1)));
            bases.emplace_back(x, y);
        }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(100, 100, 100), 1));
    for (const QPoint b : bases) p.drawRect(QRect(b.x() * z - 1, b.y() * z - 1, 2, 2));
    p.restore();
}

// Each parameter triggers only the work it needs. Length changes the margin and so needs Layout;
// threshold, limit and mode change the vectors; spacing and the two boxes affect drawing alone.
// Unknown parameter numbers are ignored, and other messages go to the base class.
std::intptr_t CDlgPeekTimeVector::OnPrivateMessage(const view::PrivateMessage& m)
{
    switch (m.message) {
        case WM_VECTOR_PARAM_CHANGED:
            switch (m.wParam) {
                case 0: m_length = int(m.lParam); Layout(); break;
                case 1: m_spacing = std::max(int(m.lParam), 1); RedrawMap(); break;
                case 2: m_params.threshold = int(m.lParam); Recompute(); break;
                case 3: m_params.limit = int(m.lParam); Recompute(); break;
                case 4: m_params.mode = int(m.lParam); Recompute(); break;
                case 5: m_angleOnly = m.lParam != 0; RedrawMap(); break;
                case 6: m_blackLine = m.lParam != 0; RedrawMap(); break;
                default: break;
            }
            return 0;
        case WM_VECTOR_ZOOM_CHANGED: SetZoom(int(m.wParam)); return 0;
        case WM_VECTOR_EXPORT_CSV: OnExportCsv(); return 0;
        case WM_VECTOR_EXPORT_BMP: OnExportBmp(); return 0;
        case WM_VECTOR_CLOSE: OnCloseButton(); return 0;
        default: return CModelessWindow::OnPrivateMessage(m);
    }
}

// Adding 0.5 picks the nearest base, as bases are drawn at multiples of the zoom: with origin 30
// and zoom 3, x = 40 gives 3.83 and so pixel 3, while x = 41 gives pixel 4. Over the border pixels
// or the margin the last text stays.
void CDlgPeekTimeVector::MoveAt(QPoint p)
{
    p -= m_origin;
    const int px = TruncD(double(p.x()) / m_zoom + 0.5), py = TruncD(double(p.y()) / m_zoom + 0.5);
    if (px < 1 || py < 1 || px > m_tables.W - 2 || py > m_tables.H - 2)
        return;
    m_text1295->setText(Q(CvReadOut(m_tables, m_params.mode, px, py, false)));
}

// Like MoveAt, but the pixel is also snapped to the arrow grid, so that the selection falls on a
// drawn base. A click on a pixel without activation (-1) keeps the earlier selection.
void CDlgPeekTimeVector::ClickAt(QPoint p)
{
    p -= m_origin;
    const int px = SnapToCvGrid(TruncD(double(p.x()) / m_zoom + 0.5), m_spacing);
    const int py = SnapToCvGrid(TruncD(double(p.y()) / m_zoom + 0.5), m_spacing);
    // The range tests must stay ahead of the table lookup, which would otherwise be indexed
    // outside the region.
    if (px < 1 || py < 1 || px > m_tables.W - 2 || py > m_tables.H - 2 ||
        m_tables.activation[m_tables.Index(py, px)] == -1)
        return;
    m_selected = QPoint(px, py);
    m_text1296->setText(Q(CvReadOut(m_tables, m_params.mode, px, py, true)));
    RedrawMap();
}

// Asks for a file name only when no path is given; a cancelled dialog leaves the path empty and
// nothing is written.
void CDlgPeekTimeVector::OnExportCsv(std::optional<std::string> path)
{
    const CRmData* d = GetData();
    if (!d)
        return;
    if (!path)
        path = filedialog::AskSaveFileName(
            "csv",
            view::ExportBaseName(d->GetName(), d->GetPath(),
                                 TheApp().m_exportToCurrentFolder != 0) +
                "-ConductionVelocity.csv",
            "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||");
    if (!path)
        return;
    // The lines come from the tables and the sampling time, so zoom, spacing and arrow length have
    // no influence on the file.
    if (!text::WriteLines(*path, ConductionVelocityCsvLines(m_tables, d->m_geometry.samplingTime),
                          text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 580]: File can not create!\n " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgPeekTimeVector::OnExportBmp(std::optional<std::string> path)
{
    const CRmData* d = GetData();
    if (!d)
        return;
    if (!path)
        path = filedialog::AskSaveFileName("bmp",
                                           view::PathWithoutExtension(d->GetPath()) +
                                               "-ConductionVelocity.bmp",
                                           "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||");
    if (!path)
        return;
    // The map is drawn afresh at display size rather than saved from m_picture, which carries the
    // window's margin. Zoom, spacing, colours and selection appear as currently set.
    QImage image = imagefile::NewImage(m_display, QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        DrawVectors(p);
    }
    // The format follows the file's extension; nothing is shown on failure.
    if (imagefile::Save(image, *path).empty())
        Doc().ShowStatusText("file saved : " + *path);
}

// Releases the images and tables of this opening. The null images make RedrawMap and DrawVectors
// return early until OnInitDialog builds them again.
void CDlgPeekTimeVector::OnClose()
{
    if (m_panel)
        m_panel->hide();
    m_picture = QImage();
    m_background = QImage();
    m_tables = CvTables();
}

// Hides the panel only; the images and tables go with the window's members.
void CDlgPeekTimeVector::OnDestroyWindow()
{
    if (m_panel)
        m_panel->hide();
}
