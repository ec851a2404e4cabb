// Glimsett's folder pane: a lazy tree of one volume ("/" and the mounted
// volumes take the place of drives), opened down to the current folder. A
// double-click on a folder makes it the list's folder.
#pragma once

#include <QWidget>

#include <string>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

class CDirView : public QWidget {
    Q_OBJECT
public:
    explicit CDirView(QWidget* parent = nullptr);

    const std::string& GetPath() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }

    // Volume list and tree, opened to GetPath() (the first update).
    void InitialUpdate();
    void RebuildTree();
    // The tree item of a folder (opening the tree down to it); null when the
    // folder is not below the tree's volume.
    QTreeWidgetItem* OpenTo(const std::string& folder);
    // What a double-click on the item does.
    void ChooseItem(QTreeWidgetItem* item);

    QTreeWidget* Tree() const { return m_tree; }
    QComboBox* Volumes() const { return m_volumes; }

signals:
    void folderSelected(const QString& path);

private:
    void FillVolumes();
    void OnVolumeChanged(int index);
    void FillItem(QTreeWidgetItem* item);
    QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* parent, const QString& path,
                                   const QString& text);

    std::string m_path;
    QString m_volume;
    QComboBox* m_volumes = nullptr;
    QTreeWidget* m_tree = nullptr;
    bool m_filling = false;
};
