// "User customize Toolbar": the user ticks the functions the toolbar shows.
// After OK `m_showFlags` holds the choice; Cancel with `m_returnToDefault`
// = 1 asks for the default toolbar; Cancel with 0 changes nothing.
#pragma once

#include "app/CommandTable.h"

#include <QDialog>

#include <array>

class QTreeWidget;

class CDlgCustomToolBar : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCustomToolBar(QWidget* parent = nullptr);

    // All 1 after construction; the caller may preset them before exec().
    std::array<int, kToolbarCommandCount> m_showFlags;
    int m_returnToDefault = 0;

    // Fills the list from m_showFlags (done when the dialog is shown).
    void OnInitDialog();
    void OnApply();
    void OnCancelButton();
    void OnAllOnOff();
    void OnReturnToDefault();

    QTreeWidget* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidget* m_list = nullptr;
    bool m_filled = false;
};
