// "User Select": switch to another user, change the shown user's data folder
// and export rule, add a user, and customise a user's toolbar. The caller
// sets `m_userName` (the current user) before exec() and reads it after OK.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CDlgUserSelect : public QDialog {
    Q_OBJECT
public:
    explicit CDlgUserSelect(QWidget* parent = nullptr);

    std::string m_userName;

    // Shows m_userName with his data folder and export rule, and the users.
    void OnInitDialog();
    // Fills the user list from the user list file (empty when unreadable).
    void FillUserList();
    // A list entry chosen: it becomes the shown user.
    void OnSelchangeUserList();
    // "Refer" of the shown user's data folder and of the new user's.
    void OnReferDataFolder();
    void OnReferNewUserFolder();
    // "Add New User": the new user's settings file and list line.
    void OnAddNewUser();
    // "User customize Toolbar" for the shown user.
    void OnCustomizeToolbar();
    // "Apply": takes the shown user, applies his toolbar, folder and rule,
    // and closes with OK.
    void OnOK();
    void ApplyUserFolderSettings();

    // The controls (tests fill them as a user would).
    QLineEdit* UserNameField() const { return m_current; }
    QLineEdit* DataFolderField() const { return m_folder; }
    QRadioButton* ExportOriginal() const { return m_exportOriginal; }
    QRadioButton* ExportCurrent() const { return m_exportCurrent; }
    QListWidget* UserList() const { return m_list; }
    QLineEdit* NewUserField() const { return m_newName; }
    QLineEdit* NewFolderField() const { return m_newFolder; }
    QRadioButton* NewExportOriginal() const { return m_newOriginal; }
    QRadioButton* NewExportCurrent() const { return m_newCurrent; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowUser(const std::string& user);

    QLineEdit* m_current = nullptr;
    QLineEdit* m_folder = nullptr;
    QRadioButton* m_exportOriginal = nullptr;
    QRadioButton* m_exportCurrent = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_newName = nullptr;
    QLineEdit* m_newFolder = nullptr;
    QRadioButton* m_newOriginal = nullptr;
    QRadioButton* m_newCurrent = nullptr;
    bool m_initialised = false;
};
