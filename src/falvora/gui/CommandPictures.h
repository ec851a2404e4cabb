// The suite's own command pictures: 16 x 15 pictures drawn by code for the
// menus and the toolbar (transparent background), the check mark, and the
// splash picture. The bitmap resources are named here by their
// numbers so that callers keep them: 260 the check mark, 128 and 431 the
// strips of the 61 toolbar pictures, 102 the splash picture, and the
// numbers of the main frame's menu pictures (263, 264, ...).
#pragma once

#include "app/CommandTable.h"

#include <QImage>

#include <array>

inline constexpr int kCommandPictureWidth = 16;
inline constexpr int kCommandPictureHeight = 15;

// The picture of a command; a null image for a command without one.
QImage CommandPicture(CommandId id);

// The picture of a bitmap resource number; a null image when there is none.
// Strips (128, 431) are 976 x 15: the 61 toolbar pictures side by side.
QImage PictureResource(int resourceId);

// The check mark shown beside checked commands without a picture (260).
QImage CheckMarkPicture();

// The toolbar pictures of TOOLBAR_COMMANDS side by side (976 x 15).
QImage ToolbarStrip();

// The splash picture (520 x 317).
QImage SplashPicture();

// The command pictures that the main frame registers for its menu, in
// registration order: command id and bitmap resource number.
struct CommandPictureEntry {
    CommandId id;
    int resourceId;
};
extern const std::array<CommandPictureEntry, 30> FRAME_COMMAND_PICTURES;

// The commands of the canvas view whose pictures are registered when the
// view is made, in registration order (their pictures are CommandPicture).
extern const std::array<CommandId, 30> VIEW_COMMAND_PICTURES;
