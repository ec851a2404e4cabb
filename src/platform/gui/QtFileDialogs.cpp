#include "platform/gui/QtFileDialogs.h"

#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace filedialog {

void InstallQtFileDialogs(QWidget* parent)
{
    SetHandler([parent](const FileRequest& r) -> std::optional<Answer> {
        QStringList filters;
        std::vector<std::string> patterns;
        for (const FilterEntry& e : ParseFilter(r.filter)) {
            filters << QString::fromStdString(e.label + " (" + e.pattern + ")");
            patterns.push_back(e.pattern);
        }
        QString selected =
            filters.isEmpty() ? QString() : filters.value(r.selectedFilter, filters.front());
        const QString filter = filters.join(";;");
        const QString path =
            r.save ? QFileDialog::getSaveFileName(parent, QString(), QString::fromStdString(r.initialName),
                                                  filter, &selected)
                   : QFileDialog::getOpenFileName(parent, QString(), QString::fromStdString(r.initialName),
                                                  filter, &selected);
        if (path.isEmpty())
            return std::nullopt;
        const int index = int(filters.indexOf(selected));
        return Answer{path.toStdString(), index >= 0 ? patterns[std::size_t(index)] : std::string("*.*")};
    });
}

void UninstallQtFileDialogs() { SetHandler({}); }

}  // namespace filedialog
