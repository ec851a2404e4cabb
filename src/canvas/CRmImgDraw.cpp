// Drawing of an image object: the bitmap at the zoom, a stripe and the
// caption line below.
#include "canvas/CRmImg.h"

#include "data/RmRecords.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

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
            painter.drawImage(QPoint(x, y), m_zoomedBitmap.ToQImage());
    } else if (!m_bitmap.Empty() && rect.width() > 0 && rect.height() > 0) {
        const bool same = rect.width() == m_bitmap.Width() && rect.height() == m_bitmap.Height();
        painter.drawImage(QPoint(x, y),
                          same ? m_bitmap.ToQImage()
                               : m_bitmap.StretchNearest(rect.width(), rect.height()).ToQImage());
    }

    if (stripe > 0)
        DrawStripe(painter, stripe - 1);

    // Caption: "dF/Fmax" or "dF" in the painter's font, then the frame label.
    const int captionTop = y + rect.height();
    const QString unit = QString::fromLatin1(block.fmax != 0 ? "dF/Fmax" : "dF");
    const QFontMetrics unitMetrics(painter.font());
    painter.drawText(QPoint(x, captionTop + unitMetrics.ascent()), unit);
    const int w1 = unitMetrics.horizontalAdvance(unit);

    painter.save();
    painter.setFont(m_captionFont);
    painter.setPen(QColor(0, 0, 0));
    const QString label = QString::fromStdString(GetFrameLabel(block));
    const QFontMetrics labelMetrics(m_captionFont);
    const int w = labelMetrics.horizontalAdvance(label);
    const int baseline = captionTop + labelMetrics.ascent();
    if (w1 + w < rect.width())
        painter.drawText(QPoint(x + rect.width() - w, baseline), label);
    else
        painter.drawText(QPoint(x + w1 + 5, baseline), label);
    painter.restore();
}
