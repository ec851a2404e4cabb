// The application object of the four programs: an event whose handling runs
// out of memory is reported and dropped, and the program goes on. Every
// allocation sized by outside data is bounded where it is made; this is only
// the last line behind those bounds.
#pragma once

#include "platform/GuardedMain.h"

#include <QApplication>

namespace platform {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
