#include "platform/gui/QtFileDialogs.h"

#include "platform/FileDialogs.h"
#include "platform/gui/ModalOwner.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

namespace filedialog {
namespace {

// The patterns of an entry as the dialog lists them: "*.csv;*.CSV" becomes
// "*.csv *.CSV", and "*.*" every file (the dialog's "*.*" would hide names
// without a dot).
QString QtPatterns(const std::string& pattern)
{
    QString p = QString::fromStdString(pattern);
    p.replace(';', ' ');
    return p == "*.*" ? QString("*") : p;
}

// The dialog's text for one entry: the stored label when it already ends in
// its own patterns ("csv Files(*.csv)"), else the label with the patterns
// behind it.
QString QtLabel(const FilterEntry& e)
{
    const QString label = QString::fromStdString(e.label);
    const QString patterns = QtPatterns(e.pattern);
    const qsizetype open = label.lastIndexOf('(');
    if (open >= 0 && label.endsWith(')')) {
        QString own = label.mid(open + 1, label.size() - open - 2);
        own.replace(';', ' ');
        if (own == patterns)
            return label;
    }
    return label + " (" + patterns + ")";
}

// The file dialog that answers the name the seam gives it. A save: where
// that differs from the name typed (a file pair's extension appended), the
// replace question asks about the name written, before the dialog ends. An
// open: the name typed is answered whether or not it names a file (the
// caller reports a file it cannot open); a bare name that stands for the
// file of the default extension (OpenedName) opens that file. A typed
// pattern ("*.gsd") names no file and leaves the dialog open.
class NamingDialog : public QFileDialog {
public:
    NamingDialog(QWidget* owner, const FileRequest& request, std::vector<FilterEntry> entries)
        : QFileDialog(owner), m_request(request), m_entries(std::move(entries))
    {
    }

    // Enables Open where the dialog's own check greys it: for the typed
    // names of a dialog of several files (one may name no file), and, in a
    // dialog that takes only a file that exists, for a bare name that stands
    // for the file of the default extension. Called after that check
    // (connected after it).
    void OfferOpen()
    {
        if (acceptMode() != AcceptOpen || fileMode() == AnyFile)
            return;
        auto* box = findChild<QDialogButtonBox*>();
        QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
        auto* name = findChild<QLineEdit*>("fileNameEdit");
        if (!open || open->isEnabled() || !name || selectedFiles().isEmpty())
            return;
        const bool typed = fileMode() == ExistingFiles && !m_request.mustExist && !name->text().trimmed().isEmpty();
        if (typed || !OpenedFile().isEmpty())
            open->setEnabled(true);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (acceptMode() == AcceptOpen) {
            auto* name = findChild<QLineEdit*>("fileNameEdit");
            for (const QString& f : files)
                if (const QString n = QFileInfo(f).fileName(); n.contains('*') || n.contains('?'))
                    return;
            // The name field itself takes the file (selectFile leaves a
            // field that has the focus as typed).
            const QString opened = OpenedFile();
            if (!opened.isEmpty() && name)
                name->setText(opened);
            // Several names, one of which names no file: answered as typed
            // (the dialog's own check would refuse them); a folder among
            // them is still entered by the dialog.
            if (fileMode() == ExistingFiles && !m_request.mustExist && !files.isEmpty()) {
                bool missing = false, folder = false;
                for (const QString& f : files) {
                    const QFileInfo info(f);
                    missing = missing || !info.exists();
                    folder = folder || info.isDir();
                }
                if (missing && !folder) {
                    QDialog::accept();
                    return;
                }
            }
            QFileDialog::accept();
            return;
        }
        if (files.size() != 1) {
            QFileDialog::accept();
            return;
        }
        const qsizetype i = nameFilters().indexOf(selectedNameFilter());
        const std::string pattern = i >= 0 && std::size_t(i) < m_entries.size()
                                        ? m_entries[std::size_t(i)].pattern
                                        : std::string("*.*");
        const QString named =
            QString::fromStdString(SavedName(m_request, files.front().toStdString(), pattern));
        if (named == files.front() || QFileInfo(named).isDir()) {
            QFileDialog::accept();
            return;
        }
        if (m_request.overwritePrompt && QFileInfo::exists(named) &&
            QMessageBox::warning(this, windowTitle(),
                                 QString("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(named).fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        // The dialog's own question would name the file typed, not the one written.
        const bool asked = testOption(DontConfirmOverwrite);
        setOption(DontConfirmOverwrite, true);
        selectFile(named);
        QFileDialog::accept();
        setOption(DontConfirmOverwrite, asked);
    }

private:
    // The file a single typed name stands for where that is not the name
    // itself, else empty.
    QString OpenedFile() const
    {
        const QStringList files = selectedFiles();
        if (files.size() != 1)
            return {};
        const std::string typed = files.front().toStdString();
        const std::string opened = OpenedName(m_request, typed);
        return opened == typed ? QString() : QString::fromStdString(opened);
    }

    FileRequest m_request;
    std::vector<FilterEntry> m_entries;
};

std::optional<Answer> Run(QWidget* parent, const FileRequest& r)
{
    // Owned by the window that asked (the installed parent stands in), so
    // that this window is in front again when the dialog ends.
    QWidget* owner = dialogs::ModalOwnerNow(parent);
    const dialogs::FrontAgainAfterModal front(owner);
    NamingDialog dialog(owner, r, ParseFilter(r.filter));
    dialog.setObjectName(r.folder ? "FolderDialog" : r.save ? "SaveDialog" : "OpenDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (r.folder) {
        dialog.setWindowTitle(QString::fromStdString(r.title.empty() ? "Select Folder" : r.title));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setDirectory(QString::fromStdString(r.startFolder));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const std::string folder = dialog.selectedFiles().front().toStdString();
        return Answer{folder, {}, {folder}};
    }
    dialog.setWindowTitle(
        QString::fromStdString(r.title.empty() ? (r.save ? "Save As" : "Open") : r.title));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open takes the name typed: one file in the mode that accepts any
    // name, several in the mode of several (whose check accept() passes by),
    // unless the request asks for a file that exists.
    dialog.setFileMode(r.save       ? QFileDialog::AnyFile
                       : r.multiple ? QFileDialog::ExistingFiles
                       : r.mustExist ? QFileDialog::ExistingFile
                                     : QFileDialog::AnyFile);
    if (!r.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const std::vector<FilterEntry> entries = ParseFilter(r.filter);
    QStringList filters;
    for (const FilterEntry& e : entries)
        filters << QtLabel(e);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(r.selectedFilter, filters.front()));
    }
    // A name typed without an extension gets one inside the dialog (the
    // chosen entry's own, else the default), so that the replace question
    // names the file written.
    if (r.save && !r.defaultExtension.empty()) {
        auto suffixFor = [entries, filters, r](const QString& filter) {
            const qsizetype i = filters.indexOf(filter);
            const std::string p = i >= 0 ? entries[std::size_t(i)].pattern : std::string();
            const std::string own = OwnExtension(p);
            return QString::fromStdString(own.empty() ? r.defaultExtension : own);
        };
        dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, suffixFor](const QString& f) { dialog.setDefaultSuffix(suffixFor(f)); });
    }
    if (!r.save) {
        // After the dialog's own check of the typed names, which greys Open
        // for a name that names no file in the modes of existing files.
        if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"))
            QObject::connect(name, &QLineEdit::textChanged, &dialog, [&dialog] { dialog.OfferOpen(); });
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog] { dialog.OfferOpen(); });
        QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [&dialog] { dialog.OfferOpen(); });
    }
    // The seam has chosen the folder; the proposed name's file part (none
    // when it names a folder) stands in the name field.
    const QDir start(QString::fromStdString(r.startFolder));
    dialog.setDirectory(start);
    const QString proposed = QString::fromStdString(r.initialName);
    if (!proposed.isEmpty() && !proposed.endsWith('/') && !QFileInfo(start, proposed).isDir())
        dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    Answer a;
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    a.pattern = index >= 0 ? entries[std::size_t(index)].pattern : std::string("*.*");
    for (const QString& f : dialog.selectedFiles())
        a.paths.push_back(f.toStdString());
    a.path = a.paths.front();
    return a;
}

}  // namespace

void InstallQtFileDialogs(QWidget* parent)
{
    // A parent that has gone leaves the dialogs without one.
    SetHandler([owner = QPointer<QWidget>(parent)](const FileRequest& r) { return Run(owner.data(), r); });
}

void UninstallQtFileDialogs() { SetHandler({}); }

}  // namespace filedialog
