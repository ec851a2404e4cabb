// Windows readable at their size and on the screen, for every window of the
// four programs at once:
//  * Text room: a hand-placed layout (controls at fixed rectangles, as the
//    dialog layouts give them) may leave a control too little room for its
//    text in the font it shows. The control then grows, and so does
//    everything to its right (or below it) and every box and window around
//    it: a column (row) of the missing width (height) is put in at the
//    control's right (bottom) edge, so the controls keep their order, their
//    grouping and their distances, and nothing that did not overlap comes to
//    overlap.
//  * Title room: a window narrower than its title bar needs to show its
//    title whole (a dialog whose title names a measurement) grows to that
//    width, never past its screen.
//  * On the screen: a window shown outside its screen's available area (off
//    its left or top, past its right or bottom, or larger than the area) is
//    moved (and if need be shrunk) inside it. A modeless window of another
//    window (a map of its control window) that would open over that window
//    opens beside it, and a window shown again keeps its place.
//  * Frames: every place and size here is the window's frame, title bar and
//    borders included, as a user sees it. A window manager frames a window
//    only after it is shown, and tells the frame's size only then: until a
//    window's own frame is known, the frame of the last window of its kind
//    that was framed stands in for it, and once the frame is known the
//    window is placed again (its frame at the place it was given, inside the
//    screen). Without a window manager a window has no frame.
//
// GUI thread only.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace dialogs {

// The room `control`'s text lacks: how much wider and taller the control
// must be to show its whole text (0, 0 when it fits or shows no text).
// Labels, push buttons, check boxes, radio buttons, group box titles, combo
// boxes, edits and spin boxes.
QSize MissingTextRoom(const QWidget& control);

// Gives every control of `window` (and of its hand-placed boxes and pages)
// the room its text needs, growing the window with it, and a top-level
// window the width its title needs (FitTitle). Returns how much the window
// grew.
QSize FitTexts(QWidget& window);

// The width the title bar of the top-level `window` needs to show its title
// whole: the title's text in the application's font (bold, as title bars
// draw it) with a letter's room on either side, and the bar's three buttons
// (minimise, maximise, close), each about as wide as the bar is high, on
// either side of it: a window manager that centres the title in the whole
// bar (openbox) keeps it clear of the buttons on one side and of the icon
// on the other, so the button side counts twice. 0 for a window without a
// title.
int TitleWidth(const QWidget& window);
// The same for a title bar `barHeight` high (at least a line of the font
// with a little room), without looking at any frame: for a window about to
// show whose frame is not known yet.
int TitleWidth(const QWidget& window, int barHeight);

// Widens the top-level `window` (a dialog, a main window) to TitleWidth
// where it is narrower, but never past its screen's available width (its
// frame included). A maximised, full-screen or minimised window stays as it
// is. Returns how much it grew. A shown window that its own code makes
// narrower again (a map window sized to its picture) is widened again right
// after.
int FitTitle(QWidget& window);

// The frame's margins around the client area of the top-level `window`: its
// own once the window manager has framed it, else those of the last framed
// window of its kind (none before the first one, for a frameless window and
// without a window manager).
QMargins FrameMargins(const QWidget& window);

// The top-level `window`'s frame: its client area grown by FrameMargins.
QRect FrameRect(const QWidget& window);

// Puts the frame of the top-level `window` at `frame` (its place and outer
// size). Before its own frame is known the window is placed by the margins
// FrameMargins gives, and once it is framed it is placed at `frame` again by
// its own.
void SetFrameRect(QWidget& window, const QRect& frame);

// Puts the frame of the top-level `window` with its top-left corner at `at`,
// at its present size. Before its own frame is known the window is placed by
// the margins FrameMargins gives, and once it is framed it is moved there
// again by its own.
void MoveFrameTo(QWidget& window, QPoint at);

// Moves (and, when it is larger, shrinks) the top-level `window` so that its
// frame lies inside its screen's available area. A maximised, full-screen or
// minimised window stays as it is.
void PlaceOnScreen(QWidget& window);

// Places the top-level `window` (at its present size) beside `anchor`,
// the window it belongs to, so that it covers none of it where the screen
// allows: right of it when it fits on the screen there, else left of it;
// else, when the two fit the screen's width side by side, the anchor moves
// over to make room on the side that had more; else below it, else above
// it; else on the side with more room. Always inside the screen's available
// area; beside the anchor, its top at the anchor's top.
void PlaceBeside(QWidget& window, QWidget& anchor);

// PlaceBeside once `anchor` stands on the screen: at once while it is
// shown, else right after its next showing (and its own placing), as for a
// map window that its control window opens while it sets itself up. Later,
// when the window grows and so comes to cover the anchor (a map window
// widening with its first pictures), it is placed beside the anchor again;
// a window that already covered the anchor before it grew stays where it is.
void PlaceBesideWhenShown(QWidget& window, QWidget& anchor);

// Every top-level window of the program fits its texts and is placed on the
// screen whenever it is shown (a window that fits stays as it is); a shown
// window whose title changes (a dialog names its measurement as it shows)
// fits its title again. Idempotent.
void InstallReadableWindows();

}  // namespace dialogs
