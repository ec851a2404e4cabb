// The Qt file dialogs behind filedialog::AskSaveFileName / AskOpenFileName:
// the platform's dialog, prompting before an existing file is replaced.
#pragma once

class QWidget;

namespace filedialog {

// Installs the Qt dialogs until Uninstall. A dialog belongs to the window
// the user works in (platform/gui/ModalOwner.h), `parent` where there is none.
void InstallQtFileDialogs(QWidget* parent = nullptr);
void UninstallQtFileDialogs();

}  // namespace filedialog
