// Drawing of an image object: the bitmap at the zoom, a stripe and the
// caption line below.
#include "canvas/CRmImg.h"

#include "canvas/DrawingObjects.h"
#include "canvas/TextMeasure.h"
#include "data/RmRecords.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <QString>


namespace {

// Draws `picture` stretched to `target` as drawImage would draw its opaque
// 32-bit form there. On the canvas bitmap (a Format_RGB32 image painted
// with a whole-pixel shift, source-over, fully opaque) the pixels are
// written straight into the image under the painter's clip: the same
// pixels without a stretched copy of the picture, and only the clipped part.
void DrawPicture(QPainter& painter, const DibBuffer& picture, const QRect& target)
{
    auto* image =
        gdi::PaintsImagePlainly(painter) ? static_cast<QImage*>(painter.device()) : nullptr;
    if (!image || image->format() != QImage::Format_RGB32 || image->devicePixelRatio() != 1.0 ||
        !image->isDetached()) {
        painter.drawImage(target.topLeft(), picture.ToScreenImage(target.width(), target.height()));
        return;
    }
    const QTransform t = painter.combinedTransform();
    const QPoint shift(int(t.dx()), int(t.dy()));
    const QRect placed = target.translated(shift);
    QRegion area(placed.intersected(image->rect()));
    if (painter.hasClipping())
        area &= painter.clipRegion().translated(shift);
    if (area.isEmpty())
        return;
    // The painter paints into these very bits (it detached the image when
    // it began; a copy shared since then takes drawImage), so writing them
    // keeps the order of the drawing.
    std::uint8_t* const bits = image->bits();
    const std::size_t stride = std::size_t(image->bytesPerLine());
    for (const QRect& r : area)
        picture.ToScreenPixels(target.width(), target.height(), r.translated(-placed.topLeft()),
                               bits + std::size_t(r.top()) * stride + std::size_t(r.left()) * 4,
                               stride);
}

}  // namespace

void CRmImg::Draw(QPainter& painter, const RmInfoBlock& block, int stripe)
{
    if (!m_valid || !m_geometry)
        return;
    const QRect rect = GetRect();
    const int x = m_position.x(), y = m_position.y();

    // The bitmap: the zoomed one 1:1, or the plain one stretched to the zoom
    // (nearest neighbour).
    if (block.interpolation) {
        if (!m_zoomedBitmap.Empty())
            DrawPicture(painter, m_zoomedBitmap,
                        QRect(x, y, m_zoomedBitmap.Width(), m_zoomedBitmap.Height()));
    } else if (!m_bitmap.Empty() && rect.width() > 0 && rect.height() > 0) {
        DrawPicture(painter, m_bitmap, rect);
    }

    if (stripe > 0)
        DrawStripe(painter, stripe - 1);

    // Caption: "dF/Fmax" or "dF" in the painter's font, then the frame
    // label; both black, whatever pen the painter holds.
    const CaptionLayout caption = LayoutCaption(block, painter.font());
    painter.save();
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(caption.unitAt, caption.unit);
    painter.setFont(m_captionFont);
    painter.drawText(caption.labelAt, caption.label);
    painter.restore();
}

CRmImg::CaptionLayout CRmImg::LayoutCaption(const RmInfoBlock& block, const QFont& unitFont) const
{
    const QRect rect = GetRect();
    const int x = m_position.x();
    const int captionTop = m_position.y() + rect.height();
    CaptionLayout out;
    out.unit = QString::fromLatin1(block.fmax != 0 ? "dF/Fmax" : "dF");
    const TextMeasure unit = MeasureText(unitFont, out.unit, false);
    out.unitAt = QPoint(x, captionTop + unit.ascent);
    const int w1 = unit.advance;
    out.label = QString::fromStdString(GetFrameLabel(block));
    const TextMeasure label = MeasureText(m_captionFont, out.label, false);
    const int w = label.advance;
    const int baseline = captionTop + label.ascent;
    out.labelAt = w1 + w < rect.width() ? QPoint(x + rect.width() - w, baseline)
                                        : QPoint(x + w1 + 5, baseline);
    return out;
}

QRect CRmImg::GetRectWithCaptionText(const RmInfoBlock& block, const QFont& unitFont) const
{
    const CaptionLayout caption = LayoutCaption(block, unitFont);
    // A text's advance box and its ink (which may reach past the advance).
    auto extent = [](const QFont& font, const QString& text, QPoint at) {
        const TextMeasure m = MeasureText(font, text, true);
        const QRect box(at.x(), at.y() - m.ascent, m.advance, m.height);
        return box.united(m.ink.translated(at));
    };
    return GetRectWithCaption()
        .united(extent(unitFont, caption.unit, caption.unitAt))
        .united(extent(m_captionFont, caption.label, caption.labelAt));
}

QRect CRmImg::GetOpaqueRect(const RmInfoBlock& block) const
{
    if (!m_valid || !m_geometry)
        return QRect();
    if (block.interpolation)
        return m_zoomedBitmap.Empty() ? QRect()
                                      : QRect(m_position, QSize(m_zoomedBitmap.Width(),
                                                                m_zoomedBitmap.Height()));
    return m_bitmap.Empty() ? QRect() : GetRect();
}
