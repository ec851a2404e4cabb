// The Qt file dialogs behind filedialog::AskSaveFileName / AskOpenFileName:
// the platform's dialog, prompting before an existing file is replaced.
#pragma once

class QWidget;

namespace filedialog {

// Installs the Qt dialogs (parented to `parent`) until Uninstall.
void InstallQtFileDialogs(QWidget* parent = nullptr);
void UninstallQtFileDialogs();

}  // namespace filedialog
