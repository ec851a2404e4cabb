// The application object of the four programs: an event whose handling runs
// out of memory is reported and dropped, and the program goes on. Every
// allocation sized by outside data is bounded where it is made; this is only
// the last line behind those bounds.
#pragma once

#include <QApplication>

namespace platform {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

// "Error: Out of memory! The last operation was not completed."
const char* OutOfMemoryText();

}  // namespace platform
