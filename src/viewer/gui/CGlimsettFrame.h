// Glimsett's main window: menus, toolbar, the "Data Format" bar, the status
// bar and the three panes side by side (folders, data-file list, preview).
// It also plays the document's part: it passes the folder and file choices
// between the panes, keeps the caption "[ folder ] " and saves the profile at
// close.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <string>

class CDataView;
class CDirView;
class CGlimsettView;
class QComboBox;
class QSplitter;

class CGlimsettFrame : public QMainWindow {
    Q_OBJECT
public:
    // Reads "DirName1" and "DataKind" and opens the panes there.
    explicit CGlimsettFrame(QWidget* parent = nullptr);
    ~CGlimsettFrame() override;

    int GetDataKind() const { return m_dataKind; }
    // Selects the kind in the combo (none outside 0..6) and remembers it.
    void SetDataKind(int kind);
    // The combo's selection change: the kind, then a new listing.
    void OnDataFormatChanged(int index);

    // The document's part.
    void NewDocument();
    // Ctrl+N: the document start again, then the panes' first update.
    void OnFileNew();
    // Shows another folder in the folder tree and the list (a second start's).
    void ShowFolder(const std::string& folder);
    void OnFolderSelected(QObject* sender, const std::string& path);
    void OnFileChosen(QObject* sender, const std::string& path);
    void OnExportList();
    void OnHelp();
    void OnPrint();

    CDirView* DirView() const { return m_dirView; }
    CDataView* DataView() const { return m_dataView; }
    CGlimsettView* PreviewView() const { return m_preview; }
    QComboBox* DataFormat() const { return m_dataFormat; }
    std::string DocumentTitle() const { return m_title; }

    // Writes "DirName1" and "DataKind".
    void SaveProfile();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void SetTitle(const std::string& folder);
    // The panes' first update: the stored kind, the tree and the listing.
    void FirstUpdate();
    // The pane (folders, list, preview) that holds `w`, or nullptr.
    QWidget* PaneOf(QWidget* w) const;
    // F6 (+1) and Shift+F6 (-1): the focus to the next or previous pane.
    void ActivateNextPane(int direction);

    CDirView* m_dirView = nullptr;
    CDataView* m_dataView = nullptr;
    CGlimsettView* m_preview = nullptr;
    QComboBox* m_dataFormat = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_activePane = nullptr;
    QPointer<QWidget> m_previewFocus;
    // The application's focus changes, watched for the panes; cut as the
    // frame goes, before its panes are deleted.
    QMetaObject::Connection m_focusWatch;
    int m_dataKind = 0;
    std::string m_title;
};
