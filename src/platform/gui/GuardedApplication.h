// The application object of the four programs:
//  * an event whose handling runs out of memory is reported and dropped, and
//    the program goes on. Every allocation sized by outside data is bounded
//    where it is made; this is only the last line behind those bounds.
//  * a paste into a multi-line edit (QTextEdit, QPlainTextEdit) of a
//    clipboard or X selection that holds nothing does nothing. Qt 6.4's
//    text control reads the first format of what it pastes without asking
//    whether there is one, and ends the program when nobody owns the
//    clipboard (after a log-in, or once the program that copied has ended).
//    One guard for every edit: the paste keys (Ctrl+V, Shift+Insert, and
//    Ctrl+Shift+Insert for the selection), the middle-click paste of the
//    selection and the Paste item of the edit's context menu, which asks
//    the clipboard again when it is chosen. A drop needs no guard: the edit
//    takes only dropped data that holds text.
//  * numbers read and written by the C library stay in the C locale
//    (text::KeepCNumbers), whatever the user's locale is.
//  * the threads of the OpenMP regions and of Qt's global thread pool are
//    all made as the program starts (StartWorkerThreads), so that no
//    computation or picture needs a thread made later, when memory may be
//    short.
#pragma once

#include "platform/GuardedMain.h"

#include <QApplication>

namespace platform {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
