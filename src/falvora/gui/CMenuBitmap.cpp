/*
 * Keeps one picture per command and turns magenta transparent as a picture enters the table, so
 * lookups and icons use the stored image as it is. Registering by resource ends in the same
 * insertion as registering a ready image.
 */
#include "falvora/gui/CMenuBitmap.h"

#include "falvora/gui/CommandPictures.h"

#include <QPixmap>

namespace {

// Magenta pixels become transparent.
QImage WithTransparency(const QImage& picture)
{
    // ARGB32 makes each pixel one 32-bit word, which the row cast relies on. An opaque magenta
    // pixel reads 0xFFFF00FF: its low 24 bits match the key, its alpha is 255, and it becomes 0.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == CMenuBitmap::kTransparentColor && qAlpha(row[x]) == 255)
                row[x] = 0;
    }
    return out;
}

}  // namespace

CMenuBitmap& CMenuBitmap::Instance()
{
    static CMenuBitmap table;
    return table;
}

int CMenuBitmap::AddBitmap(CommandId id, int resourceId)
{
    if (m_pictures.count(id))
        return 0;
    return AddPicture(id, PictureResource(resourceId));
}

int CMenuBitmap::AddPicture(CommandId id, const QImage& picture)
{
    if (m_pictures.count(id) || picture.isNull())
        return 0;
    m_pictures.emplace(id, WithTransparency(picture));
    m_order.push_back(id);
    return 1;
}

const QImage* CMenuBitmap::FindBitmap(CommandId id) const
{
    // The address handed out stays valid while commands are added, as an unordered_map does not
    // move its elements when it grows.
    const auto it = m_pictures.find(id);
    return it == m_pictures.end() ? nullptr : &it->second;
}

const QImage& CMenuBitmap::GetCheckBitmap()
{
    if (m_check.isNull())
        m_check = WithTransparency(PictureResource(260));
    return m_check;
}

QIcon CMenuBitmap::IconFor(CommandId id) const
{
    const QImage* picture = FindBitmap(id);
    return picture ? QIcon(QPixmap::fromImage(*picture)) : QIcon();
}
