// Return, Enter and Escape in the windows that must not close on them, nor
// press a button: the analysis windows, the editors and the modal dialogs
// whose only ways out are their own buttons and the close box.
//
// The keys are dropped before any widget sees them, so the widget with the
// focus never takes them either: a push button that Tab has reached stays
// up, an edit gets no line break and the dialog's default button and cancel
// never run. Their releases, every other key (Tab, arrows, Space on a
// button, mnemonics) and Alt combinations keep their usual handling, and so
// does a mouse click. The filter stops at the window's edge: any other
// window below it (a side window it opens, a message box, a file dialog)
// keeps its own keys, whether it binds a filter of its own or not.
//
// GUI thread only.
#pragma once

class QWidget;

namespace dialogs {

// Drops the key presses of Return, keypad Enter and Escape, alone or with
// Shift or Ctrl (Alt and the system keys make other keys), on `window` and
// on every widget of it, those it has and those it gets later, for the
// window's life; widgets of other windows below it are left alone. Called
// once, from the window's constructor.
void IgnoreEnterEsc(QWidget& window);

}  // namespace dialogs
