#include "view/CanvasSurface.h"

#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <QPainter>
#include <QPen>

namespace view {
namespace {

QPen MakePen(CanvasPen pen)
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
    for (const RenderStep& s : steps) {
        switch (s.kind) {
            case RenderStep::Kind::FillWhite:
                p.fillRect(s.rect, Qt::white);
                break;
            case RenderStep::Kind::Line: {
                p.setPen(MakePen(s.pen));
                const QPoint d = s.to - s.from;
                const QPoint step(d.x() > 0 ? 1 : (d.x() < 0 ? -1 : 0),
                                  d.y() > 0 ? 1 : (d.y() < 0 ? -1 : 0));
                if (d != QPoint(0, 0))
                    p.drawLine(s.from, s.to - step);
                break;
            }
            case RenderStep::Kind::Frame:
                if (!s.rect.isEmpty()) {
                    p.setPen(MakePen(s.pen));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(s.rect.adjusted(0, 0, -1, -1));
                }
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
