// Glimsett's data-file list: the data files of the folder for the current
// DataKind with their header summaries; column sort, preview on a
// double-click, the context menu of data-set commands, drop copy, the drag of
// the selected rows (with "gainInf.txt" in front) and the CSV export.
#pragma once

#include "data/GainInfo.h"
#include "viewer/DataFileList.h"
#include "platform/OpenRecordings.h"

#include <QAbstractTableModel>
#include <QPoint>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;
class CDlgHeaderInfo;

class DataListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    std::vector<viewer::DataListRow>& Rows() { return m_rows; }
    void SetRows(std::vector<viewer::DataListRow> rows);
    void Changed();

private:
    std::vector<viewer::DataListRow> m_rows;
};

class CDataView : public QTableView {
    Q_OBJECT
public:
    explicit CDataView(QWidget* parent = nullptr);
    ~CDataView() override;

    const std::string& Folder() const { return m_folder; }
    void SetFolder(const std::string& folder) { m_folder = folder; }
    void SetFolderAndList(const std::string& folder);
    void ListFolder();

    // The current DataKind (the application's).
    std::function<int()> dataKind;
    // The preview's display values (none without a preview).
    std::function<std::optional<GainInfo>()> gainInfo;

    DataListModel* Model() const { return m_model; }
    // Names of the selected rows in list order.
    std::vector<std::string> SelectedNames() const;
    void SelectRow(int row, bool add = false);

    // ---- commands ----
    void SortByColumn(int column);
    void OnDelete();
    void OnDisplayHeader(int row);
    void OnRename(int row);
    void ExportListCsv();
    // Asks for the file and writes the list.
    bool ExportListCsvTo(const std::string& path);
    // Copies the dropped paths into the folder (with the copy window).
    void CopyDroppedFiles(const std::vector<std::string>& paths);
    // The drag data of the selected rows: "gainInf.txt" (written from the
    // preview's values) first, then each row's file.
    QMimeData* BuildDragData();
    // Runs the drag of the selected rows (copy or move).
    void StartDrag();
    bool DragFromSelf() const { return m_dragFromSelf; }

signals:
    void fileChosen(const QString& path);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    std::string PathOf(int row) const;

    DataListModel* m_model = nullptr;
    std::string m_folder;
    viewer::ListSorter m_sorter;
    std::vector<std::unique_ptr<CDlgHeaderInfo>> m_headerDialogs;
    bool m_dragFromSelf = false;
    QPoint m_pressPos;
    bool m_pressOnRow = false;
    // The data files the list shows are recordings no save of Glimsett
    // replaces (the list's CSV): the write refusal of
    // platform/OpenRecordings.h. Only Glimsett's own saves: the list reads
    // no measurement, and other programs may write into the folder it shows.
    recordings::ScopedSource m_recordingSource{[this] { return ListedFiles(); },
                                               recordings::Share::ThisProcess};
    std::vector<std::string> ListedFiles() const;
};
