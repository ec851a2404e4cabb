#include "data/gui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace {
FileDialogHandler& Handler()
{
    static FileDialogHandler handler;
    return handler;
}
}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

std::string QtFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty())
        parts.push_back(part);
    std::string out;
    for (std::size_t k = 0; k + 1 < parts.size(); k += 2) {
        if (parts[k].empty())
            break;
        std::string patterns = parts[k + 1];
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        if (patterns == "*.*")
            patterns = "*";
        if (!out.empty())
            out += ";;";
        out += parts[k] + " (" + patterns + ")";
    }
    return out;
}

std::optional<std::string> AskFileName(QWidget* parent, const FileDialogRequest& request)
{
    if (Handler())
        return Handler()(request);
    QFileDialog dialog(parent);
    if (request.folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setWindowTitle(QString::fromStdString(request.title));
        if (!request.defaultName.empty())
            dialog.setDirectory(QString::fromStdString(request.defaultName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front().toStdString();
    }
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setWindowTitle(QString::fromStdString(
        request.title.empty() ? (request.save ? "Save As" : "Open") : request.title));
    if (!request.filter.empty())
        dialog.setNameFilters(QString::fromStdString(QtFilter(request.filter)).split(";;"));
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.defaultName.empty()) {
        const QFileInfo info(QString::fromStdString(request.defaultName));
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (!request.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}
