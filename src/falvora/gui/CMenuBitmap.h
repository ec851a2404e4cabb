// The one table of command pictures of the program: menus show the picture
// of a command beside it, and the toolbar shows the same pictures. Entries
// are only added, never removed; the first registration of a command wins.
// Pixels of the transparent colour (magenta, 0xFF00FF) in a picture let the
// menu background show through.
#pragma once

#include "app/CommandTable.h"

#include <QIcon>
#include <QImage>

#include <unordered_map>
#include <vector>

class CMenuBitmap {
public:
    static constexpr QRgb kTransparentColor = 0xFF00FF;

    // The program's table (made on first use).
    static CMenuBitmap& Instance();

    // Registers the picture of bitmap resource `resourceId` for a command:
    // 0 when the command has a picture already or the resource cannot be
    // loaded, else 1.
    int AddBitmap(CommandId id, int resourceId);
    // The same with a picture at hand (16 x 15; magenta is transparent).
    int AddPicture(CommandId id, const QImage& picture);

    // The command's picture; null when it has none.
    const QImage* FindBitmap(CommandId id) const;
    // The check mark (resource 260), loaded on first use.
    const QImage& GetCheckBitmap();
    // The picture as an icon (Qt draws its disabled form); empty when none.
    QIcon IconFor(CommandId id) const;

    std::size_t Count() const { return m_order.size(); }

private:
    CMenuBitmap() = default;
    std::unordered_map<CommandId, QImage> m_pictures;
    std::vector<CommandId> m_order;
    QImage m_check;
};
