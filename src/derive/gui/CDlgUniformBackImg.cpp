/*
 * Shows one measurement's background with two movable lines and draws the brightness profile under
 * each. Setup sizes the window and the off-screen picture from the ROI and zoom, centres both
 * lines and calls RenderProfiles, which redraws the whole of m_bitmap. paintEvent copies that
 * bitmap to the window and lays the two lines over it. The mouse handlers change m_profileRow or
 * m_profileColumn and render again. The shown image starts at (10, 20), and drawing, hit tests and
 * drag conversion all repeat these offsets, so they must change together.
 */
#include "derive/gui/CDlgUniformBackImg.h"

#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

// Text right-aligned on its baseline at (x, y), but never starting left of
// `left`: under a narrow image the row's texts would otherwise begin left of
// the window's edge and lose their first characters.
void RightText(QPainter& p, int x, int y, const std::string& s, int left = 0)
{
    // With x = 110, a text 150 wide and left = 10, the start would be -40; it becomes 10 and the
    // text runs past x on the right instead.
    const QString t = QString::fromStdString(s);
    const int width = QFontMetrics(p.font()).horizontalAdvance(t);
    p.drawText(QPoint(std::max(x - width, left), y), t);
}

}  // namespace

CDlgUniformBackImg::CDlgUniformBackImg(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{WM_UNIFORM_BACK_IMG_CLOSED, 0, true, /*keyFilter=*/false})
{
    setWindowTitle("Check the uniformity of brightness of back image");
    m_update = new QPushButton("Update", this);
    m_update->setObjectName("1339");
    m_update->resize(80, 26);
    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
}

void CDlgUniformBackImg::OnInitDialog()
{
    Setup();
}

void CDlgUniformBackImg::OnDestroyWindow()
{
    // With a null bitmap, RenderProfiles and paintEvent return before they draw.
    m_bitmap = QImage();
}

void CDlgUniformBackImg::OnUpdate()
{
    // SetData comes before Setup because Setup reads the measurement back through GetData. Setup
    // also returns both lines to the middle, so dragged positions are lost. With no current
    // measurement the window keeps what it shows.
    CRmData* current = Doc().GetCurrentData();
    if (!current)
        return;
    SetData(current);
    Setup();
    update();
}

void CDlgUniformBackImg::Setup()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const RmGeometry& g = d->m_geometry;
    m_w = std::max(0, derive::ShownLength(g.roiWidth, d->m_info.zoom));
    m_h = std::max(0, derive::ShownLength(g.roiHeight, d->m_info.zoom));
    resize(m_w + 250, m_h + 300);
    // Integer division: a ROI 101 rows high starts at row 50.
    m_profileRow = g.roiHeight / 2;
    m_profileColumn = g.roiWidth / 2;
    m_update->move(m_w + 140, m_h + 200);
    // The bitmap has to exist before RenderProfiles, which does nothing on a null image. It leaves
    // room right of and below the image for the bars and texts.
    m_bitmap = imagefile::NewImage(m_w + 240, m_h + 240, QImage::Format_RGB32);
    RenderProfiles();
}

void CDlgUniformBackImg::RenderProfiles()
{
    const CRmData* d = GetData();
    if (!d || m_bitmap.isNull())
        return;
    const RmGeometry& g = d->m_geometry;
    const RmInfoBlock& info = d->m_info;
    // Every render starts from white, otherwise the bars and texts of the former line position
    // would stay visible.
    m_bitmap.fill(Qt::white);
    QPainter p(&m_bitmap);
    p.setPen(Qt::black);
    p.drawText(QPoint(10, 20), QString::fromStdString(info.title));

    // The background in grey, stretched to the shown size.
    if (d->m_background && g.roiWidth > 0 && g.roiHeight > 0 && g.roiX >= 0 && g.roiY >= 0 &&
        g.roiX + g.roiWidth <= g.width && g.roiY + g.roiHeight <= g.height) {
        // Built with one pixel per ROI pixel; drawImage below then stretches it to m_w by m_h. The
        // bounds test above keeps the ROI inside the full frame that the background index assumes.
        QImage grey = imagefile::NewImage(g.roiWidth, g.roiHeight, QImage::Format_RGB32);
        for (std::int32_t y = 0; y < g.roiHeight; ++y)
            for (std::int32_t x = 0; x < g.roiWidth; ++x) {
                // The background is indexed by full-frame width, not ROI width: with width 100 and
                // the ROI at (10, 5), ROI pixel (2, 1) is element 6 * 100 + 12 = 612.
                const int v = derive::UniformityGrey(
                    d->m_background[std::size_t(g.roiY + y) * g.width + std::size_t(g.roiX + x)],
                    info.monitorOffset, info.monitorGain, g.valueScale);
                grey.setPixel(x, y, qRgb(v, v, v));
            }
        p.drawImage(QRect(10, 20, m_w, m_h), grey);
    }

    m_row = derive::BackRowStats(*d, m_profileRow);
    m_column = derive::BackColumnStats(*d, m_profileColumn);
    // Both axes lie 110 pixels outside the image, whose bottom edge is at m_h + 20 and right edge
    // at m_w + 10.
    const int rowAxis = m_h + 130, columnAxis = m_w + 120;
    p.setPen(Qt::black);
    p.drawLine(10, rowAxis, m_w + 10, rowAxis);
    p.setPen(QPen(Qt::red, 1));
    for (std::size_t i = 0; i < m_row.values.size(); ++i) {
        // Puts each bar under its image column: with m_w = 200 and a ROI 100 wide, value 25 lands
        // at x = 60. The product is formed in 64 bits. A positive bar length goes up from the
        // axis, a negative one down.
        const int x = int(std::int64_t(m_w) * std::int64_t(i) / g.roiWidth + 10);
        p.drawLine(x, rowAxis, x, rowAxis - derive::ProfileBar(m_row, i));
    }
    p.setPen(Qt::black);
    RightText(p, m_w + 10, m_h + 210, text::FormatC("(y=%d)", m_profileRow), 10);
    RightText(p, m_w + 10, m_h + 230, text::FormatC("Ave=%.1f,SD=%.1f", m_row.mean, m_row.sd), 10);

    p.drawLine(columnAxis, 20, columnAxis, m_h + 20);
    p.setPen(QPen(Qt::blue, 1));
    for (std::size_t j = 0; j < m_column.values.size(); ++j) {
        const int y = int(std::int64_t(m_h) * std::int64_t(j) / g.roiHeight + 20);
        // Here a positive length points left, towards the image.
        p.drawLine(columnAxis, y, columnAxis - derive::ProfileBar(m_column, j), y);
    }
    p.setPen(Qt::black);
    RightText(p, m_w + 220, m_h + 40, text::FormatC("(x=%d)", m_profileColumn));
    RightText(p, m_w + 220, m_h + 60,
              text::FormatC("Ave=%.1f,SD=%.1f", m_column.mean, m_column.sd));
}

void CDlgUniformBackImg::paintEvent(QPaintEvent* event)
{
    CModelessWindow::paintEvent(event);
    const CRmData* d = GetData();
    if (!d || m_bitmap.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_bitmap);
    const RmGeometry& g = d->m_geometry;
    if (g.roiWidth <= 0 || g.roiHeight <= 0)
        return;
    // The lines are drawn on the window and not into m_bitmap. Row 50 of 100 with m_h = 200 gives
    // y = 120. mousePressEvent repeats these two formulas, and they must agree or the line could
    // not be grabbed where it is seen.
    const int y = m_h * m_profileRow / g.roiHeight + 20;
    const int x = m_w * m_profileColumn / g.roiWidth + 10;
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(10, y, m_w + 10, y);
    p.setPen(QPen(Qt::blue, 2));
    p.drawLine(x, 20, x, m_h + 20);
}

void CDlgUniformBackImg::mousePressEvent(QMouseEvent* event)
{
    const CRmData* d = GetData();
    if (!d || d->m_geometry.roiWidth <= 0 || d->m_geometry.roiHeight <= 0)
        return;
    const QPoint pt = event->position().toPoint();
    if (!QRect(10, 20, m_w, m_h).contains(pt))
        return;
    const RmGeometry& g = d->m_geometry;
    const int y = m_h * m_profileRow / g.roiHeight + 20;
    const int x = m_w * m_profileColumn / g.roiWidth + 10;
    // A line can be grabbed up to 5 pixels to either side. Where the two lines cross, the row line
    // wins because it is tested first; a press away from both starts no drag.
    if (QRect(QPoint(10, y - 5), QPoint(m_w + 10, y + 5)).contains(pt))
        m_drag = 1;
    else if (QRect(QPoint(x - 5, 20), QPoint(x + 5, m_h + 20)).contains(pt))
        m_drag = 2;
}

void CDlgUniformBackImg::mouseMoveEvent(QMouseEvent* event)
{
    const CRmData* d = GetData();
    const QPoint pt = event->position().toPoint();
    // Outside the image the dragged line stays at its last position. This also bounds the result:
    // with m_h = 200 and 100 rows, the lowest y is 219 and gives 100 * 199 / 200 = 99, the last
    // row. The size tests guard the divisions below.
    if (!d || m_drag == 0 || !QRect(10, 20, m_w, m_h).contains(pt) || m_w <= 0 || m_h <= 0)
        return;
    if (m_drag == 1)
        m_profileRow = d->m_geometry.roiHeight * (pt.y() - 20) / m_h;
    else
        m_profileColumn = d->m_geometry.roiWidth * (pt.x() - 10) / m_w;
    RenderProfiles();
    update();
}

void CDlgUniformBackImg::mouseReleaseEvent(QMouseEvent*)
{
    m_drag = 0;
}
