// "Select User Application": the chooser of the user program, listing the
// programs of the installation's "UserApp" folder. After OK `m_appPath`
// holds the full path of the chosen program.
#pragma once

#include <QDialog>

#include <string>

class QListWidget;
class QPushButton;

class CDlgUserApp : public QDialog {
    Q_OBJECT
public:
    explicit CDlgUserApp(QWidget* parent = nullptr);

    std::string m_appPath;

    // Lists the programs; "Execute" is disabled when there is none.
    void OnInitDialog();
    // "Execute" or a double-click: the selected program, closes with OK
    // (nothing without a selection).
    void OnExecute();

    QListWidget* List() const { return m_list; }
    QPushButton* ExecuteButton() const { return m_execute; }

    // Runs the dialog; the chosen program's path, empty when cancelled.
    static std::string Choose(QWidget* parent);

private:
    QListWidget* m_list = nullptr;
    QPushButton* m_execute = nullptr;
};
