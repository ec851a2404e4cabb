// Shows the suite's messages as QMessageBox windows (title = program name),
// owned by the window the user works in (platform/gui/ModalOwner.h).
// Calls from other threads wait for the GUI thread to show the box.
#pragma once

#include "platform/MessageReport.h"

#include <QString>

namespace platform {

class QtMessagePresenter : public msg::Presenter {
public:
    explicit QtMessagePresenter(QString title);
    msg::Answer Present(const std::string& text, msg::Buttons buttons, msg::Answer defaultAnswer,
                        msg::Icon icon = msg::Icon::None) override;

private:
    QString m_title;
};

// Installs a QtMessagePresenter for the running program, the suite's font
// and the readable-window rules (ReadableWindows.h), and removes the shared
// sections that a run of this user left behind when it died.
// Call once after the QApplication exists.
void InstallProgramServices(const QString& programName);

}  // namespace platform
