/*
 * Binarises a measurement's picture by a threshold, counts the regions that result and paints
 * those within a size range. BuildIntensityHistogram loads the picture into m_counter and sets the
 * layout. Dragging in the upper histogram then binarises at each move, and the release labels the
 * result, which fills the lower histogram and the two limits. Dragging there narrows the range,
 * and OnSetLimit paints and counts the regions inside it. The mouse handlers and paintEvent share
 * the two histogram rectangles and the drag flags, and the limit edits are the one source
 * OnSetLimit reads its range from.
 */
#include "analysis/spatial/gui/CDlgLabelingTest.h"
#include "analysis/spatial/gui/SpatialDialogParts.h"

#include "canvas/DibBuffer.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstring>

using spatialdialog::Label;

namespace {

CModelessWindow::Options CellCountOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_CELL_COUNT_CLOSED;
    o.sendClosed = true;
    return o;
}

// The height of the controls' column (and the window's least height).
constexpr int kControlsHeight = 670;

// The id becomes the object name as decimal text, so the edit can be found by it. The parent owns
// the edit.
QLineEdit* MakeEdit(QWidget* parent, int id, QRect g, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    e->setGeometry(g);
    e->setReadOnly(readOnly);
    return e;
}

// A picture of w x h from rows stored bottom row first, three bytes each.
QImage PictureOf(const std::vector<std::uint8_t>& rgb, int w, int h)
{
    // An empty picture gives a null image, which paintEvent tests for before it draws.
    if (w <= 0 || h <= 0)
        return {};
    DibBuffer dib(w, h);
    // Source rows are packed without padding, so row y starts at byte y * w * 3: with w = 5, row 2
    // starts at byte 30.
    for (int y = 0; y < h; ++y)
        std::memcpy(dib.Row(y), rgb.data() + std::size_t(y) * std::size_t(w) * 3, std::size_t(w) * 3);
    return dib.ToQImage();
}

}  // namespace

// The controls are children of m_controls, so LayoutControls shifts them together by moving that
// one widget. No measurement is read here; OnInitDialog does that.
CDlgLabelingTest::CDlgLabelingTest(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, CellCountOptions())
{
    // The controls stand right of the picture, below the two histograms
    // and the size histogram's caption (which end at y = 445).
    m_controls = new QWidget(this);
    m_controls->setGeometry(0, 0, 290, kControlsHeight);
    connect(dialogs::MakeButton(m_controls, 1057, "Canvas setting reload", QRect(0, 450, 160, 26)),
            &QPushButton::clicked, this, &CDlgLabelingTest::OnReload);
    connect(dialogs::MakeButton(m_controls, 4, "Close", QRect(180, 450, 80, 26)),
            &QPushButton::clicked, this, &CModelessWindow::OnCloseButton);
    auto* g1 = new QGroupBox("(1) Binarization&&Lableling", m_controls);
    g1->setObjectName("1555");
    g1->setGeometry(0, 486, 280, 70);
    Label(m_controls, "Threshold", QRect(8, 506, 70, 20));
    m_thresholdEdit = MakeEdit(m_controls, 1290, QRect(80, 504, 50, 22), false);
    Label(m_controls, "Drag the threshold line.", QRect(140, 506, 140, 20));
    Label(m_controls, "count", QRect(8, 530, 70, 20));
    m_count = MakeEdit(m_controls, 1550, QRect(80, 528, 60, 22), true);
    auto* g2 = new QGroupBox("(2) Limit", m_controls);
    g2->setGeometry(0, 561, 280, 104);
    m_lower = MakeEdit(m_controls, 1007, QRect(8, 581, 50, 22), false);
    Label(m_controls, " pix \n<size<", QRect(62, 576, 50, 32));
    m_upper = MakeEdit(m_controls, 1006, QRect(115, 581, 50, 22), false);
    connect(dialogs::MakeButton(m_controls, 1028, "Set", QRect(175, 581, 50, 24)),
            &QPushButton::clicked, this, &CDlgLabelingTest::OnSetLimit);
    Label(m_controls, "count", QRect(8, 613, 40, 20));
    m_rangeCount = MakeEdit(m_controls, 1553, QRect(50, 611, 60, 22), true);
    m_overwrite = new QCheckBox("overwrite on original image", m_controls);
    m_overwrite->setObjectName("1559");
    m_overwrite->setGeometry(8, 637, 265, 22);
    // This signal also fires when code changes the box, which is why OnInitDialog blocks it while
    // it clears the mark.
    connect(m_overwrite, &QCheckBox::toggled, this, [this] { OnSetLimit(); });
    resize(600, kControlsHeight);
}

CDlgLabelingTest::~CDlgLabelingTest() = default;

QString CDlgLabelingTest::CountText() const { return m_count->text(); }
QString CDlgLabelingTest::RangeCountText() const { return m_rangeCount->text(); }

void CDlgLabelingTest::OnInitDialog()
{
    setWindowTitle(QString::fromStdString("Cell Count (" + GetData()->m_info.displayName + ") "));
    // Must run before the upper limit is filled in below, since that takes the width of the
    // picture loaded here.
    BuildIntensityHistogram();
    m_threshold = 127;
    m_thresholdEdit->setText("127");
    m_lower->setText(QString::number(5));
    m_upper->setText(QString::number(m_counter.Width()));
    m_count->clear();
    m_rangeCount->clear();
    {
        // Without the blocker, clearing a set box would run OnSetLimit and put a count into the
        // field just emptied.
        const QSignalBlocker block(m_overwrite);
        m_overwrite->setChecked(false);
    }
    m_thresholdDrag = m_rangeDrag = m_rangeMoved = false;
}

// Loads the picture and derives from its drawn size where the controls and histograms stand. It
// leaves the threshold, the limits and the shown counts alone, so after a reload they keep their
// values.
void CDlgLabelingTest::BuildIntensityHistogram()
{
    CRmData* d = GetData();
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    // With no measurement, or when the read fails, the sizes go back to 0 whatever the read left
    // in them, and the window shows no picture.
    if (!d || !ReadCellCountPicture(*d, rgb, w, h))
        w = h = 0;
    m_counter.SetPicture(std::move(rgb), w, h);
    m_zoom = d ? d->m_info.zoom : 1;
    // DrawnWidth and paintEvent divide by -m_zoom when the zoom is not positive, so 0 must not get
    // through.
    if (m_zoom == 0)
        m_zoom = 1;
    m_smooth = d && d->m_info.interpolation != 0;
    const QRect r = d ? d->GetImageRect() : QRect();
    const int width = std::max(r.width(), DrawnWidth());
    const int height = std::max(r.height(), 0);
    LayoutControls(width + 20);
    // The 310 is the gap of 20 plus the controls' width of 290: a width of 300 puts the controls
    // at x = 320 and makes the window 610 wide.
    resize(width + 310, std::max(height + 60, kControlsHeight));
    m_imageRect = QRect(10, 10, width, height);
    const int L = DrawnWidth() + 20;
    // A QRect made from two corners includes both, so this one holds x from L to L + 256. It is
    // set here as well as in paintEvent so that the mouse finds it before the first paint.
    m_intensityRect = QRect(QPoint(L, 10), QPoint(L + 256, 170));
    m_sizeRect = QRect(QPoint(L, 270), QPoint(L + 256, 430));
}

// A positive zoom multiplies and a negative one divides: a width of 128 is drawn 384 wide at zoom
// 3 and 64 wide at zoom -2. With smoothing and a positive zoom the picture's own width is used
// unscaled, so it stays 128.
int CDlgLabelingTest::DrawnWidth() const
{
    const int w = m_counter.Width();
    if (m_smooth && m_zoom > 0)
        return w;
    return m_zoom > 0 ? w * m_zoom : w / -m_zoom;
}

void CDlgLabelingTest::LayoutControls(int x) { m_controls->move(x, 0); }

void CDlgLabelingTest::OnReload()
{
    if (!GetData())
        return;
    BuildIntensityHistogram();
    update();
}

// Runs when a threshold drag ends, after the moves have binarised the picture. A press and release
// without a move labels too.
void CDlgLabelingTest::OnLabeling()
{
    dialogs::WaitCursor wait;
    const int count = m_counter.Label();
    m_count->setText(QString::number(count));
    // A labelling that finds no region still refreshes the limits if the counter reports itself
    // labelled.
    if (count > 0 || m_counter.Labelled())
        ShowLimits();
    update();
}

void CDlgLabelingTest::ShowLimits()
{
    // Replaces whatever was typed. The cast shows the limit as unsigned, so -1 would read
    // 4294967295.
    m_lower->setText(QString::number(std::uint32_t(m_counter.Lower())));
    m_upper->setText(QString::number(std::uint32_t(m_counter.Upper())));
}

// Takes the range from the edits and not from the counter, so a caller that changed the counter's
// range must call ShowLimits first.
void CDlgLabelingTest::OnSetLimit()
{
    // Non-numeric limits read as 0.
    const auto lower = std::uint32_t(text::AtoiC(m_lower->text().toStdString()));
    const auto upper = std::uint32_t(text::AtoiC(m_upper->text().toStdString()));
    dialogs::WaitCursor wait;
    const int count = m_counter.PaintRange(lower, upper, m_overwrite->isChecked());
    m_rangeCount->setText(QString::number(count));
    // Painting regions changes only the picture, so the histograms need no redraw.
    update(m_imageRect);
}

// Nothing to release by hand: the counter is a member and the controls belong to their parent
// widgets.
void CDlgLabelingTest::OnClose() {}

void CDlgLabelingTest::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QImage pic = PictureOf(m_counter.Working(), m_counter.Width(), m_counter.Height());
    const int dw = DrawnWidth();
    // Must follow the same three cases as DrawnWidth, or the picture is drawn out of proportion.
    const int dh = (m_smooth && m_zoom > 0) ? m_counter.Height()
                   : m_zoom > 0            ? m_counter.Height() * m_zoom
                                           : m_counter.Height() / -m_zoom;
    if (!pic.isNull())
        p.drawImage(QRect(10, 10, dw, dh), pic);
    const int L = dw + 20;
    p.setFont(platform::SuiteFont(16));
    // Intensity histogram.
    m_intensityRect = QRect(QPoint(L, 10), QPoint(L + 256, 170));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(L, 10, 256, 160);
    p.setPen(QPen(Qt::red, 1));
    const int imax = m_counter.IntensityMax();
    // The test of imax keeps an empty histogram from dividing by zero. The highest bin fills the
    // box: with a maximum of 200, a bin of 50 is 50 * 160 / 200 = 40 pixels high.
    for (int i = 0; i < 256 && imax > 0; ++i)
        p.drawLine(L + i, 170, L + i, 170 - m_counter.IntensityHistogram()[std::size_t(i)] * 160 / imax);
    p.setPen(Qt::black);
    const QFontMetrics fm = p.fontMetrics();
    p.drawText(L, 170 + fm.ascent(), "B(0)");
    p.drawText(L + 256 - fm.horizontalAdvance("W(255)"), 170 + fm.ascent(), "W(255)");
    p.drawText(L + 127 - fm.horizontalAdvance("(127)") / 2, 170 + fm.ascent(), "(127)");
    // The threshold line stays in the histogram: a threshold dragged past
    // either end (the picture all white, or all black) stands at that end.
    const int tx = L + std::clamp(m_threshold, 0, 256);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawLine(tx, 170, tx, 10);
    // Size histogram.
    m_sizeRect = QRect(QPoint(L, 270), QPoint(L + 256, 430));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(L, 270, 256, 160);
    p.drawText(L + 127 - fm.horizontalAdvance("pix size") / 2, 430 + fm.ascent(), "pix size");
    if (m_counter.Labelled()) {
        p.setPen(QPen(Qt::blue, 1));
        // At least 1, because it is the divisor for the bars below.
        const int smax = std::max(m_counter.SizeMax(), 1);
        for (int i = 0; i < 256; ++i)
            p.drawLine(L + i, 430, L + i, 430 - m_counter.SizeHistogram()[std::size_t(i)] * 160 / smax);
        p.setPen(Qt::black);
        p.drawText(L, 430 + fm.ascent(), QString::number(m_counter.Lower()));
        const QString up = QString::number(m_counter.Upper());
        p.drawText(L + 256 - fm.horizontalAdvance(up), 430 + fm.ascent(), up);
        if (m_rangeDrag) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.setBrush(QColor(192, 192, 192, 128));
            // The band stays in the size histogram wherever the pointer goes.
            const int a = std::clamp(m_rangeStart, L, L + 256), b = std::clamp(m_rangeCurrent, L, L + 256);
            p.drawRect(QRect(QPoint(a, 270), QPoint(b, 430)).normalized());
        }
    }
}

void CDlgLabelingTest::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (m_intensityRect.contains(pt)) {
        m_thresholdDrag = true;
        return;
    }
    // The area reaches 10 pixels further left, so a drag can start just before the first bin.
    // m_rangeStart may then lie left of the histogram, and the band's drawing clamps it.
    if (m_sizeRect.adjusted(-10, 0, 0, 0).contains(pt)) {
        m_rangeDrag = true;
        m_rangeMoved = false;
        m_rangeStart = pt.x();
        return;
    }
    CModelessWindow::mousePressEvent(event);
}

void CDlgLabelingTest::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (m_thresholdDrag) {
        // Not clamped: beyond the histogram the picture turns all white or black.
        m_threshold = pt.x() - m_intensityRect.left();
        m_thresholdEdit->setText(QString::number(m_threshold));
        m_counter.Binarize(m_threshold);
        // The picture and the threshold line both change, so the whole window is redrawn; a range
        // drag changes only its band.
        update();
    } else if (m_rangeDrag) {
        m_rangeCurrent = pt.x();
        m_rangeMoved = true;
        update(m_sizeRect);
    }
}

void CDlgLabelingTest::mouseReleaseEvent(QMouseEvent*)
{
    if (m_thresholdDrag) {
        m_thresholdDrag = false;
        OnLabeling();
    } else if (m_rangeDrag) {
        m_rangeDrag = false;
        // A press and release without a move keeps the range.
        if (m_rangeMoved && m_counter.Labelled()) {
            // The order matters: the counter narrows its range, ShowLimits writes it to the edits,
            // and OnSetLimit reads it back from there.
            m_counter.NarrowSizeRange(m_rangeStart, m_rangeCurrent, m_sizeRect.left());
            ShowLimits();
            OnSetLimit();
        }
        // Also needed when nothing was narrowed, to wipe the band off the histogram.
        update();
    }
}
