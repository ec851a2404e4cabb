/*
 * Shows a folder's data files as a sortable table and carries out the commands, drags and drops on
 * them. ListFolder reads the rows for m_folder and the data kind into the model, and commands that
 * change files call it again at their end, so the table shows the result. A press arms
 * m_pressOnRow, a long enough move then runs StartDrag, and m_dragFromSelf links that drag with
 * dropEvent, so that rows dropped back on their own list are neither copied nor deleted.
 */
#include "viewer/gui/CDataView.h"

#include "data/Recordings.h"

#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/gui/DesktopOpen.h"
#include "platform/gui/WaitCursor.h"
#include "viewer/DataKind.h"
#include "viewer/DataSetFiles.h"
#include "viewer/gui/ViewerDialogs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <set>

using viewer::DataListRow;

// ---- model ----

int DataListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children: the model is a flat table. The same
    // test guards columnCount.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DataListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : viewer::kColumnCount;
}

QVariant DataListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(
            m_rows[std::size_t(index.row())].texts[std::size_t(index.column())]);
    if (role == Qt::TextAlignmentRole) {
        // The columns from date to average are right-aligned so that their values line up; the
        // name and the comment stay on the left.
        const bool right = index.column() >= viewer::kColDate && index.column() <= viewer::kColAve;
        return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

QVariant DataListModel::headerData(int section, Qt::Orientation o, int role) const
{
    static const char* titles[] = {"Name", "Date", "Size", "Frm", "Ave", "Comment"};
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < viewer::kColumnCount)
        return QString(titles[section]);
    return {};
}

void DataListModel::SetRows(std::vector<DataListRow> rows)
{
    // The reset makes the view read everything again and also drops its selection and current row,
    // so names needed later must be fetched before it.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void DataListModel::Changed()
{
    // For a caller that has already altered the rows through the reference Rows() hands out, as
    // SortByColumn does. Without the reset the view would go on showing the old order.
    beginResetModel();
    endResetModel();
}

// ---- view ----

CDataView::CDataView(QWidget* parent) : QTableView(parent)
{
    setObjectName("dataList");
    m_model = new DataListModel(this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // The view's built-in drag stays off because mouseMoveEvent starts its own through StartDrag,
    // which adds the gain file and handles moves.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(true);
    // One width for each column in the order of the header titles; a new column needs an entry in
    // both arrays. The last width gives way to the stretched last section.
    const int widths[] = {120, 110, 60, 40, 40, 300};
    for (int c = 0; c < viewer::kColumnCount; ++c)
        setColumnWidth(c, widths[c]);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CDataView::SortByColumn);
}

// Defined here, where CDlgHeaderInfo is a complete type, because the header only declares it and
// the unique_ptr list must delete its windows. The list goes before the QWidget base, so the base
// no longer finds these windows among its children.
CDataView::~CDataView() = default;

void CDataView::SetFolderAndList(const std::string& folder)
{
    m_folder = folder;
    ListFolder();
}

void CDataView::ListFolder()
{
    dialogs::WaitCursor wait;
    // Without a dataKind callback the kind passed is -1.
    m_model->SetRows(viewer::ListFolder(m_folder, dataKind ? dataKind() : -1));
}

std::vector<std::string> CDataView::ListedFiles() const
{
    std::vector<std::string> files;
    // m_recordingSource receives its callback while the members are being built, before the
    // constructor body creates the model, so a null model counts as an empty list.
    if (m_model)
        for (const auto& r : m_model->Rows()) files.push_back((std::filesystem::path(m_folder) / r.name).string());
    return exporting::WithPairFiles(std::move(files));
}

std::string CDataView::PathOf(int row) const
{
    // The row is not checked here: callers pass one they have tested or taken from a valid index.
    // Folder "/data" and name "a.gsd" give "/data/a.gsd".
    return (std::filesystem::path(m_folder) / m_model->Rows()[std::size_t(row)].name).string();
}

std::vector<std::string> CDataView::SelectedNames() const
{
    // The selection model reports rows in no promised order; the set sorts them, so rows selected
    // as 5, 2, 3 come back as 2, 3, 5.
    std::set<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.insert(i.row());
    std::vector<std::string> names;
    for (int r : rows)
        if (r < int(m_model->Rows().size()))
            names.push_back(m_model->Rows()[std::size_t(r)].name);
    return names;
}

void CDataView::SelectRow(int row, bool add)
{
    // The Rows flag widens the index in column 0 to the whole row. Without add, the earlier
    // selection is replaced.
    selectionModel()->select(m_model->index(row, 0),
                             (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                                 QItemSelectionModel::Rows);
}

void CDataView::SortByColumn(int column)
{
    m_sorter.Click(m_model->Rows(), column);
    m_model->Changed();
}

void CDataView::OnDelete()
{
    viewer::DataSetFiles(m_folder).DeleteRows(SelectedNames());
    ListFolder();
}

namespace {

// The desktop's program for the file; a launcher that cannot start one
// counts as an editor that cannot be started.
void OpenInNotepad(const std::string& path)
{
    desktop::OpenFile(path, [] { msg::Report("エディタを起動できません"); });
}

}  // namespace

void CDataView::OnDisplayHeader(int row)
{
    if (row < 0 || row >= int(m_model->Rows().size()))
        return;
    const std::string path = PathOf(row);
    const std::string e = viewer::ExtensionOf(path);
    if (e == ".rsh") {
        OpenInNotepad(path);
    } else if (e == ".dml" || e == ".dmh" || e == ".dmm") {
        // The header windows are not modal, so several can be open at once; m_headerDialogs owns
        // them until they are closed by OK or the list itself is destroyed.
        auto dlg = std::make_unique<CDlgHeaderInfo>(path, this);
        dlg->setWindowFlag(Qt::Window);
        connect(dlg.get(), &CDlgHeaderInfo::closedByOk, this, [this](CDlgHeaderInfo* d) {
            // Removed after the signal returns: the window is still on the stack.
            QMetaObject::invokeMethod(
                this,
                [this, d] {
                    for (auto it = m_headerDialogs.begin(); it != m_headerDialogs.end(); ++it)
                        if (it->get() == d) {
                            m_headerDialogs.erase(it);
                            break;
                        }
                },
                Qt::QueuedConnection);
        });
        dlg->show();
        m_headerDialogs.push_back(std::move(dlg));
    } else if (e == ".gsd") {
        OpenInNotepad(viewer::GshPathOf(path));
    } else {
        msg::Report("Sorry! cannnot display now ");
    }
}

void CDataView::OnRename(int row)
{
    if (row < 0 || row >= int(m_model->Rows().size()))
        return;
    const std::string name = m_model->Rows()[std::size_t(row)].name;
    const auto dot = name.rfind('.');
    // Only the part before the last dot is offered for editing: "run.1.gsd" shows as "run.1". A
    // name without a dot is shown whole.
    CDlgRename dlg(dot == std::string::npos ? name : name.substr(0, dot), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    viewer::DataSetFiles(m_folder).RenameDataSet(name, dlg.NewName());
    ListFolder();
}

bool CDataView::ExportListCsvTo(const std::string& path)
{
    return viewer::ExportListCsv(path, m_model->Rows());
}

void CDataView::ExportListCsv()
{
    // The trailing slash marks the text as a folder: "/data" becomes "/data/". An empty folder
    // stays empty, since a slash alone would mean the root.
    const std::string folder = m_folder.empty() || m_folder.back() == '/' ? m_folder : m_folder + "/";
    if (const auto path = filedialog::AskSaveFileName("csv", folder, filedialog::SingleExtensionFilter("csv")))
        ExportListCsvTo(*path);
}

void CDataView::CopyDroppedFiles(const std::vector<std::string>& paths)
{
    CDlgFileCopy copyWindow(this);
    copyWindow.show();
    // The copying runs on the GUI thread, so the callback processes events itself; without that
    // the copy window could neither repaint nor take a click. Its return value says whether the
    // user still wants to go on.
    viewer::DataSetFiles(m_folder).CopyDroppedFiles(
        paths, dataKind ? dataKind() : -1, [&](const std::string& shown) {
            copyWindow.ShowCurrentFile(shown);
            QCoreApplication::processEvents();
            return copyWindow.ContinueCopy();
        });
    copyWindow.hide();
    ListFolder();
}

QMimeData* CDataView::BuildDragData()
{
    QList<QUrl> urls;
    // The gain file is an extra: without a preview, or when the file cannot be written, the drag
    // carries just the selected data files.
    if (const auto g = gainInfo ? gainInfo() : std::optional<GainInfo>()) {
        const auto file = folders::UserSetupFolder() / GainInfoFile;
        if (folders::EnsureFolder(file.parent_path()) && gaininfo::WriteFile(file, *g))
            urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }
    for (const std::string& name : SelectedNames())
        urls << QUrl::fromLocalFile(
            QString::fromStdString((std::filesystem::path(m_folder) / name).string()));
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

void CDataView::StartDrag()
{
    QMimeData* mime = BuildDragData();
    m_dragFromSelf = true;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec returns only after the drop, so dropEvent has already run if the target was this list.
    // It clears m_dragFromSelf there, and the test below then skips the deletion even for a move.
    // A move to another target leaves the flag set, and the selected rows are deleted here.
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (result == Qt::MoveAction && m_dragFromSelf)
        OnDelete();
    m_dragFromSelf = false;
}

void CDataView::mousePressEvent(QMouseEvent* e)
{
    // The base class goes first so that the selection is up to date before a drag can start from
    // this press.
    QTableView::mousePressEvent(e);
    m_pressPos = e->pos();
    m_pressOnRow = e->button() == Qt::LeftButton && indexAt(e->pos()).isValid();
}

void CDataView::mouseMoveEvent(QMouseEvent* e)
{
    if (m_pressOnRow && (e->buttons() & Qt::LeftButton) &&
        (e->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag so that one press starts at most one. While the left button is
        // held, moves are kept from the base class, which would otherwise change the selection.
        m_pressOnRow = false;
        StartDrag();
        return;
    }
    if (!(e->buttons() & Qt::LeftButton))
        QTableView::mouseMoveEvent(e);
}

void CDataView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->pos());
    if (i.isValid())
        emit fileChosen(QString::fromStdString(PathOf(i.row())));
    QTableView::mouseDoubleClickEvent(e);
}

void CDataView::contextMenuEvent(QContextMenuEvent* e)
{
    // A right click reaches the list through its viewport, so its point is
    // already the viewport's; the menu key names no point: the current row.
    const QModelIndex i =
        e->reason() == QContextMenuEvent::Mouse ? indexAt(e->pos()) : currentIndex();
    if (!i.isValid())
        return;
    const int row = i.row();
    QMenu menu(this);
    // Delete works on the whole selection, while the other two commands take the row under the
    // pointer.
    menu.addAction("Delete", this, [this] { OnDelete(); });
    menu.addAction("Display Header File", this, [this, row] { OnDisplayHeader(row); });
    menu.addAction("Rename", this, [this, row] { OnRename(row); });
    menu.exec(e->globalPos());
}

void CDataView::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) {
        // Ctrl asks for a move, anything else is a copy. accept() keeps the action set here,
        // whereas acceptProposedAction() would put the proposed one back. The same choice is made
        // on enter, move and drop.
        e->setDropAction((e->modifiers() & Qt::ControlModifier) ? Qt::MoveAction : Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void CDataView::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasUrls()) {
        e->setDropAction((e->modifiers() & Qt::ControlModifier) ? Qt::MoveAction : Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void CDataView::dropEvent(QDropEvent* e)
{
    if (!e->mimeData()->hasUrls()) {
        e->ignore();
        return;
    }
    e->setDropAction((e->modifiers() & Qt::ControlModifier) ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
    if (m_dragFromSelf) {
        // This list's own rows dropped onto it: nothing to copy or delete.
        m_dragFromSelf = false;
        return;
    }
    std::vector<std::string> paths;
    // URLs that do not name local files are left out, since the copy works on paths.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    CopyDroppedFiles(paths);
}
