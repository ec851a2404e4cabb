// The push buttons of our hand-placed dialogs: named by their control id (the
// tests and the dialogs find them by it) and placed at a fixed rectangle, or
// by a layout where no rectangle is given.
//
// They give a dialog the usual dialog keys, as far as the dialog does not
// drop them (dialogs::IgnoreEnterEsc, which sees the keys first):
//  * Return or keypad Enter on the button that has the focus presses that
//    button;
//  * elsewhere in the dialog (an edit, a list, a check box) Return presses
//    the dialog's default button: the one made with MakeDefaultButton, else
//    its OK button (id 1); nothing while that button is hidden or disabled,
//    and nothing in a dialog without either (a modeless window's own OK,
//    where it has one, is CModelessWindow's business);
//  * Escape stays the dialog's cancel (QDialog::reject).
// No other button of the dialog ever becomes its default by itself (Qt would
// make the first button of a dialog without a default its default).
// Space on a focused button presses it, as ever. Outside a dialog (a page of
// the main window) the buttons take no Return.
#pragma once

class QPushButton;
class QRect;
class QWidget;

namespace dialogs {

// The control id of a dialog's OK button: its default button unless another
// is named.
constexpr int kIdOk = 1;

QPushButton* MakeButton(QWidget* parent, int id, const char* text, const QRect& geometry);
// The same, placed by a layout.
QPushButton* MakeButton(QWidget* parent, int id, const char* text);

// A button made as MakeButton makes it that is its dialog's default button
// whatever its id (it may be hidden: Return outside a button then presses
// nothing). The dialog's OK, made before or after it, is an ordinary button.
QPushButton* MakeDefaultButton(QWidget* parent, int id, const char* text, const QRect& geometry);
QPushButton* MakeDefaultButton(QWidget* parent, int id, const char* text);

// The default button of `window` (its own buttons only, not those of windows
// below it): the one made with MakeDefaultButton, else its OK (id 1); null
// without either. Shown or not.
QPushButton* DefaultButton(const QWidget& window);

// Called as `window` shows, before Qt would make the first push button of a
// dialog without a default its default: every push button of the window
// becomes one that is not the default by taking the focus, and its
// DefaultButton, where it has one, is its default. For the windows that see
// to Return on a focused button themselves (CModelessWindow) or drop it
// (IgnoreEnterEsc, which calls it): anywhere else Qt would then press the
// default button on a focused plain push button.
void KeepDefaultButton(QWidget& window);

}  // namespace dialogs
