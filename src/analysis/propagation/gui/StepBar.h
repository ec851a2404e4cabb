// The vertical bars of the conduction velocity, slope and rise-time windows:
// each window steps the position itself (a line, a page, the thumb), so the
// bar's own steps are 0 and it reports actions only.
#pragma once

class QScrollBar;
class QWidget;

namespace stepbar {

// A vertical bar over lo .. hi named `id`, reporting its actions (line, page,
// thumb) for its window to apply, tall enough that its thumb shows with room
// to press above and below it: a bar no taller than its arrows and thumb
// offers no page step and no thumb to drag.
QScrollBar* Make(QWidget* parent, int lo, int hi, const char* id);

}  // namespace stepbar
