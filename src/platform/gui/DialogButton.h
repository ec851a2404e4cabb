// The push buttons of our hand-placed dialogs: named by their control id (the
// tests and the dialogs find them by it) and placed at a fixed rectangle.
//
// They give a dialog the usual dialog keys, as far as the dialog does not
// drop them (dialogs::IgnoreEnterEsc, which sees the keys first):
//  * Return or keypad Enter on the button that has the focus presses that
//    button;
//  * elsewhere in the dialog (an edit, a list, a check box) Return presses
//    the dialog's default button, which is its OK button (id 1); a dialog
//    without one has no default button (a modeless window's own OK, where it
//    has one, is CModelessWindow's business);
//  * Escape stays the dialog's cancel (QDialog::reject).
// Space on a focused button presses it, as ever. Outside a dialog (a page of
// the main window) the buttons take no Return.
#pragma once

class QPushButton;
class QRect;
class QWidget;

namespace dialogs {

// The control id of a dialog's OK button: the default button.
constexpr int kIdOk = 1;

QPushButton* MakeButton(QWidget* parent, int id, const char* text, const QRect& geometry);

}  // namespace dialogs
