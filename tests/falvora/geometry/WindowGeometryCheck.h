// What a user sees of a window at its default size on the screen: every
// visible control shows its whole text, no two visible sibling controls lie
// on each other, no hand-placed control is cut off at its parent's edge, and
// the window's frame lies inside the screen's available area and is wide
// enough for the whole title in its title bar. One failure
// per fault, named by window and control.
#pragma once

#include <QRect>

#include <string>
#include <vector>

class QWidget;

namespace geometrycheck {

struct Failure {
    std::string window;   // the window's class and title
    std::string control;  // the control's class, id (object name) and text; empty for the window
    std::string what;
};

// The frame (title bar and borders) of the top-level `window` as the window
// system has it: the widget's own frame geometry may keep a frame of none
// that it read before the window manager framed the window.
QRect FrameOf(const QWidget& window);

// The client width the window manager's title bar needs to draw the
// shown, framed top-level `window`'s title whole. Under openbox (the tests'
// QV_WINDOW_MANAGER), which centres the title in the whole bar between the
// icon at the left and three buttons at the right: the title as wide as
// openbox draws it (read from the screen, on a probe window of its own) and
// twice the button side (measured on screenshots: "Set Range of AVI/TIFF
// File" is whole from 277 pixels on, cut at 275, with a bar of 20 pixels).
// Bare (no window manager, the frame a stand-in): the title's text in the
// application's font and four squares of the bar.
int TitleBarNeeds(const QWidget& window);

// Checks `window` (a visible top-level window) and everything visible in it.
std::vector<Failure> CheckWindow(const QWidget& window);

// Windows that came up together (a control window and its map window): no
// two cover each other where the screen has room for them side by side or
// one above the other. The failure names both windows.
std::vector<Failure> CheckSideBySide(const std::vector<const QWidget*>& windows);

// "window | control | what", one line per failure.
std::string Describe(const std::vector<Failure>& failures);

}  // namespace geometrycheck
