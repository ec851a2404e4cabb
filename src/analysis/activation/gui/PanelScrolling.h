// A hand-placed panel or page (a widget of fixed size that paints itself and
// holds controls at fixed places) in a frameless area of its own that shows
// it whole where the screen has room and scrolls it up and down where the
// window is lower than the panel (a 768-pixel screen), and sideways where it
// is narrower.
#pragma once

class QLayout;
class QWidget;

namespace panelscroll {

// The area around `panel`, for the window's layout in the panel's place. The
// area is as wide as the panel and the vertical bar's room (never wider), and
// follows the panel when it grows (as its texts are fitted when the window
// shows).
QWidget* Scrolling(QWidget* panel);

// A column of controls that a layout arranges (the controls beside a wave
// panel), in a frameless area of its own for `parent`'s layout: the area asks
// for the column's whole height (the window is as tall as the column where the
// screen has room) and the vertical bar's room beside it, and scrolls the
// column up and down where the window is lower (a 768-pixel screen under a
// window manager's title bar), never squeezing its controls.
QWidget* ScrollingColumn(QLayout* column, QWidget* parent);

}  // namespace panelscroll
