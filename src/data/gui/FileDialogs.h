// The open, save and folder dialogs of the windows: requests in this form go
// through the one seam of platform/FileDialogs.h (its extension rule, its
// installed dialogs).
//
// Filters are written as the programs have always written them
// ("csv Files(*.csv)|*.csv|All Files(*.*)|*.*||"); QtFilter turns them into
// Qt's form. Tests install a handler that answers instead of a dialog.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

struct FileDialogRequest {
    bool save = false;             // a save dialog (else an open dialog)
    bool folder = false;           // a folder-selection dialog (defaultName: the initial folder)
    std::string title;             // empty: "Save As" / "Open"
    std::string defaultExtension;  // without dot, added when the name has none
    std::string defaultName;       // proposed file name or path
    std::string filter;            // "desc|pattern|desc|pattern||"
    bool overwritePrompt = true;   // save dialogs ask before replacing a file
};

// The chosen path, nullopt when cancelled. None of the dialogs changes the
// process's current directory.
std::optional<std::string> AskFileName(QWidget* parent, const FileDialogRequest& request);

// Answers every AskFileName instead of a dialog while installed (tests);
// an empty function restores the dialogs. Returns the previous handler.
using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogRequest&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

