// The push buttons of our hand-placed dialogs: named by their control id (the
// tests and the dialogs find them by it), placed at a fixed rectangle, and
// never taking Return for themselves.
#pragma once

class QPushButton;
class QRect;
class QWidget;

namespace dialogs {

QPushButton* MakeButton(QWidget* parent, int id, const char* text, const QRect& geometry);

}  // namespace dialogs
