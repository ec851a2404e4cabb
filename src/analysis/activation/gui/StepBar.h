// Bars whose window steps the position itself (a line, a page, the thumb):
// the bar's own steps are 0 and it reports actions only. The activation and
// propagation windows use them.
#pragma once

#include <Qt>

class QScrollBar;
class QWidget;

namespace stepbar {

// A bar over lo .. hi named `id`, reporting its actions (line, page, thumb)
// for its window to apply, long enough that its thumb shows with room to
// press on either side of it: a bar no longer than its arrows and thumb
// offers no page step and no thumb to drag.
QScrollBar* Make(QWidget* parent, int lo, int hi, const char* id,
                 Qt::Orientation orientation = Qt::Vertical);

}  // namespace stepbar
