// "Folder Name": a folder chooser with a list of roots ("drives": the file
// system's root and the suite's data root), a folder tree and an edit. The
// caller sets m_folder (the initial folder; a Windows path of the data
// files is mapped to this system) and takes it after OK. The dialog never
// changes the process's current directory.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgFolder : public QDialog {
    Q_OBJECT
public:
    explicit CDlgFolder(QWidget* parent = nullptr);

    std::string m_folder;

    void OnInitDialog();
    // The roots offered, in list order, and the one shown.
    const std::vector<std::string>& Roots() const { return m_roots; }
    int CurrentRoot() const { return m_currentRoot; }
    // Shows the tree of root `index`.
    void SelectRoot(int index);
    // The path of a tree item: its root and the names down to it.
    std::string FullPath(const QTreeWidgetItem* item) const;
    QTreeWidget* Tree() const { return m_tree; }
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillRoot();
    void FillFolder(QTreeWidgetItem* item, const std::string& path, int flag);

    std::vector<std::string> m_chain;
    std::string m_initial;
    std::vector<std::string> m_roots;
    int m_currentRoot = 0;
    bool m_initialised = false;
    QComboBox* m_drives = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_edit = nullptr;
};

// The system's folder-selection dialog ("Select Folder Name") starting at
// `initialFolder` (none: the dialog's own start). 1 when a folder was chosen
// (copied into `buffer` only when shorter than `bufferSize` bytes), 2 when
// cancelled (buffer unchanged). The current directory is not changed.
int BrowseForFolder(QWidget* owner, const char* initialFolder, std::string& buffer,
                    std::size_t bufferSize);
