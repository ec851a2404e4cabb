// The memory list: the upper pane of the left column. One row per
// measurement of the canvas (name, origin code, comment, and a check box that
// ticks it for the operations on several measurements); a click makes a row's
// measurement current; Save, Save As and Delete work on the current one, and
// the comment edit writes its comment.
//
// The list keeps no state of its own: every refresh rebuilds it from the
// document, and the check boxes reach the measurements' m_selected only
// through StoreCheckStates and "All".
//
// GUI thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

class CRmData;
class CTarqoView;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace view::panels {
struct SelectDataSaveAnswer;
struct SaveResult;
}

class CMemListView : public QWidget {
    Q_OBJECT
public:
    explicit CMemListView(CTarqoView& view, QWidget* parent = nullptr);
    ~CMemListView() override;

    void RefreshList();
    void StoreCheckStates();
    void SelectCurrentData();
    void UpdateButtons();

    void OnAllClicked();
    void OnDelete();
    void OnItemClick(int row);
    void OnCommentChange();
    void OnSave();
    void OnSaveAs();

    // What the list asks of the panels above the view (each may be empty):
    // the data-erase mode ends before a row click changes the selection
    // (true when it was on); after a save the acquisition log notes it; the
    // save dialogs (tests answer them; empty: the standard dialogs).
    struct Links {
        std::function<bool()> endEraseMode;
        std::function<void()> logDataSaved;
        std::function<std::string(const std::string& proposed)> askSavePath;
        std::function<bool(view::panels::SelectDataSaveAnswer& answer)> selectDataSave;
    };
    Links& GetLinks() { return m_links; }

    // Controls (tests read them).
    QTreeWidget* list = nullptr;
    QPushButton *saveButton = nullptr, *saveAsButton = nullptr, *deleteButton = nullptr,
                *renameButton = nullptr;
    QCheckBox* allBox = nullptr;
    QLineEdit* commentEdit = nullptr;

private:
    CRmData* RowData(int row) const;
    // The status line, the data list's change and the acquisition log after a
    // save.
    void AfterSave(const view::panels::SaveResult& result);

    CTarqoView& m_view;
    Links m_links;
    bool m_filling = false;
};
