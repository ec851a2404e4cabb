// The "File List" page of the side-panel sheet: a volume and its folder
// tree, the data files of one kind in the current folder (by name or date),
// the header of the selected file, opening by double click (with "compact
// 2048 frm"), "Auto Reference", and the companion programs on the folder.
// The listing rules live in view/FileListRules.h.
//
// GUI thread only.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class CTarqoView;
class QCheckBox;
class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
namespace platform {
class Profile;
}

class CDataLstView : public QWidget {
    Q_OBJECT
public:
    // The volumes are the mounted ones unless given (tests give their own).
    CDataLstView(CTarqoView& view, platform::Profile& profile, QWidget* parent = nullptr,
                 std::vector<std::string> volumes = {});
    // Writes "DirName", "DataKind", "FolderSort" and "FileSort".
    ~CDataLstView() override;

    // Back to the user's data folder (else "DirName", else the data root).
    void ShowUserFolder();
    void ListFiles();
    void OnVolumeChosen(int index);
    void OnFolderActivated(QTreeWidgetItem* item);
    void OnFileSelected();
    void OnFileActivated();
    void OnAutoReference();
    const std::string& Folder() const { return m_folder; }
    QTreeWidgetItem* SelectedFolderItem() const;
    std::string PathOf(QTreeWidgetItem* item) const;

    QComboBox *volumeList = nullptr, *kindList = nullptr;
    QCheckBox *folderByDate = nullptr, *fileByDate = nullptr, *compact2048 = nullptr,
              *autoReference = nullptr;
    QTreeWidget* tree = nullptr;
    QListWidget *fileList = nullptr, *headerList = nullptr;

private:
    void BuildTree(const std::string& root);
    void FillLevel(QTreeWidgetItem* item, const std::string& path, bool prefill);

    CTarqoView& m_view;
    platform::Profile& m_profile;
    std::vector<std::string> m_volumes;
    std::string m_folder;
    std::vector<std::string> m_chain;
    bool m_treeReady = false;
};
