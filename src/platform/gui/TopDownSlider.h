// A vertical slider whose smallest position sits at the top, keyed as the
// system's vertical trackbars are: Up, Left and Page Up lower the position
// (the handle moves up), Down, Right and Page Down raise it (the handle moves
// down), Home and End go to the top and the bottom, the wheel turned away from
// the user moves the handle up, and a click in the trough pages toward the
// click. Every move goes through the slider's actions (actionTriggered), so a
// window that steps its bar by its own rule sees the keys as line and page
// moves.
//
// GUI thread only.
#pragma once

class QSlider;

namespace dialogs {

// Makes `slider` (vertical) one with its minimum at the top, moving as above.
void MakeTopDownSlider(QSlider& slider);

}  // namespace dialogs
