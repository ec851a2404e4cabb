// A window without a close of its own (a map or a control panel that closes
// with the window it belongs to): the window manager is asked for a frame
// without a close button, so that it draws none, and Alt+F4 does nothing
// there. Where a window manager offers a close all the same, its close
// request does what the owner's "Close" does: the pair closes together.
//
// On X11 the request is the window's _MOTIF_WM_HINTS: move (and resize,
// where the window's size may change) as its functions, a border and a
// title as its decorations. Qt writes every function there for a window
// without minimise, maximise and close buttons, and window managers then
// draw a close box that the window refuses.
//
// GUI thread only.
#pragma once

#include <functional>

class QWidget;

namespace dialogs {

// Makes the top-level `window` one without a close box; a close request of
// the window manager runs `closeWithOwner` instead of closing the window
// alone. Call once, before the window is first shown.
void WithoutCloseBox(QWidget& window, std::function<void()> closeWithOwner);

}  // namespace dialogs
