#include "view/CanvasSurface.h"

#include "canvas/DrawingObjects.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <optional>

namespace view {

QPen MakeCanvasPen(CanvasPen pen)
{
    const CanvasPenStyle s = PenStyle(pen);
    QPen out(QColor(s.red, s.green, s.blue));
    out.setWidth(s.width);
    out.setCapStyle(Qt::FlatCap);
    out.setJoinStyle(Qt::MiterJoin);
    if (s.dashed)
        out.setDashPattern({18.0, 6.0});
    return out;
}

namespace {

// True when the painter paints an image 1:1 without antialiasing: a pixel a
// thin stroke covers is then the pixel a fill of it covers.
bool PaintsPixelsPlainly(const QPainter& p)
{
    return gdi::PaintsImagePlainly(p) && !p.testRenderHint(QPainter::Antialiasing);
}

bool SolidOpaque(const QPen& pen)
{
    return pen.style() == Qt::SolidLine && pen.color().alpha() == 255;
}

// Draws the line from a to b in the painter's pen. A solid pen one pixel
// wide with flat caps covers the pixels of a row or a column from the
// smaller end to the one before the greater end (a line of no length its one
// pixel); on a plainly painted image that run is filled at once.
void DrawLine(QPainter& p, QPoint a, QPoint b)
{
    const QPen& pen = p.pen();
    if ((a.x() == b.x() || a.y() == b.y()) && pen.width() == 1 &&
        pen.capStyle() == Qt::FlatCap && SolidOpaque(pen) && PaintsPixelsPlainly(p)) {
        const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
        const int t = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
        const QRect run(QPoint(l, t), QPoint(std::max(l, a.y() == b.y() ? r - 1 : r),
                                             std::max(t, a.y() == b.y() ? bottom : bottom - 1)));
        p.fillRect(run, pen.color());
        return;
    }
    p.drawLine(a, b);
}

// Outlines `rect` as drawRect(rect.adjusted(0, 0, -1, -1)) does with a
// solid pen of width `w` (flat caps, miter joins, no antialiasing). On an
// image painted plainly that outline is the band between two rectangles:
// each edge at c covers the pixels c - w / 2 to c + (w + 1) / 2 - 1, and the
// miter joins fill the corners. The band is filled as four rectangles, far
// faster than stroking the outline under a clip; elsewhere (a printer, a
// scaling painter) the outline is stroked.
void DrawFrame(QPainter& p, const QRect& rect, const QPen& pen)
{
    const QRect path = rect.adjusted(0, 0, -1, -1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (!SolidOpaque(pen) || pen.width() < 1 || pen.joinStyle() != Qt::MiterJoin ||
        path.width() <= 0 || path.height() <= 0 || !PaintsPixelsPlainly(p)) {
        p.drawRect(path);
        return;
    }
    // The path's edges: drawRect(QRect) runs from left to left + width.
    const int l = path.left(), r = path.left() + path.width();
    const int t0 = path.top(), b = path.top() + path.height();
    const int before = pen.width() / 2, after = (pen.width() + 1) / 2 - 1;
    const QRect outer(QPoint(l - before, t0 - before), QPoint(r + after, b + after));
    const QRect inner(QPoint(l + after + 1, t0 + after + 1), QPoint(r - before - 1, b - before - 1));
    const QColor color = pen.color();
    if (inner.isEmpty()) {
        p.fillRect(outer, color);
        return;
    }
    p.fillRect(QRect(outer.topLeft(), QPoint(outer.right(), inner.top() - 1)), color);
    p.fillRect(QRect(QPoint(outer.left(), inner.bottom() + 1), outer.bottomRight()), color);
    p.fillRect(QRect(QPoint(outer.left(), inner.top()), QPoint(inner.left() - 1, inner.bottom())),
               color);
    p.fillRect(QRect(QPoint(inner.right() + 1, inner.top()), QPoint(outer.right(), inner.bottom())),
               color);
}

}  // namespace

bool CanvasSurface::EnsureSize(int width, int height)
{
    if (!m_image.isNull() && m_image.width() == width && m_image.height() == height)
        return true;
    m_image = QImage();
    if (width > 0 && height > 0)
        m_image = QImage(width, height, kFormat);
    if (m_image.isNull()) {
        msg::Report(text::FormatC("Error[VIEW 0100]: Canvas bitmap can not create! (%d x %d)",
                                  width, height));
        return false;
    }
    m_image.fill(Qt::white);
    return true;
}

void RenderCanvasSteps(QPainter& p, const std::vector<RenderStep>& steps,
                       CanvasObjectPainter& objects)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // The pen of the last line step, kept while the next ones use the same
    // (grid lines come in runs); anything else may change the painter's pen.
    std::optional<CanvasPen> linePen;
    for (const RenderStep& s : steps) {
        if (s.kind != RenderStep::Kind::Line)
            linePen.reset();
        switch (s.kind) {
            case RenderStep::Kind::FillWhite:
                p.fillRect(s.rect, Qt::white);
                break;
            case RenderStep::Kind::Line: {
                if (linePen != s.pen) {
                    p.setPen(MakeCanvasPen(s.pen));
                    linePen = s.pen;
                }
                const QPoint d = s.to - s.from;
                const QPoint step(d.x() > 0 ? 1 : (d.x() < 0 ? -1 : 0),
                                  d.y() > 0 ? 1 : (d.y() < 0 ? -1 : 0));
                if (d != QPoint(0, 0))
                    DrawLine(p, s.from, s.to - step);
                break;
            }
            case RenderStep::Kind::Frame:
                if (!s.rect.isEmpty())
                    DrawFrame(p, s.rect, MakeCanvasPen(s.pen));
                break;
            case RenderStep::Kind::DrawData:
                objects.DrawData(p, s.index, s.highlight);
                break;
            case RenderStep::Kind::DrawWaveValue:
                objects.DrawWaveValue(p);
                break;
            case RenderStep::Kind::DrawText:
                objects.DrawText(p, s.index);
                break;
            case RenderStep::Kind::DrawLine:
                objects.DrawLine(p, s.index);
                break;
        }
        p.setBrush(Qt::NoBrush);
    }
    p.restore();
}

}  // namespace view
