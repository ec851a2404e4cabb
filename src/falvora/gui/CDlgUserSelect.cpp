/*
 * Shows one user's data folder and export rule, and lets the caller's user be switched, new users
 * be added and a toolbar be customised. ShowUser loads a user into the upper controls, first for
 * m_userName and then for each list selection, and the later actions take the user's name from
 * m_current. Folder, rule and user switch wait for OnOK. Adding a user and customising a toolbar
 * take effect at once, so Cancel does not undo them.
 */
#include "falvora/gui/CDlgUserSelect.h"

#include "app/CTarqoApp.h"
#include "app/ToolbarStateFile.h"
#include "falvora/gui/CDlgCustomToolBar.h"
#include "falvora/gui/CDlgFolder.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/ReadableWindows.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kExportTitle = "The Folder for export ( csv file && bmp file , etc )";
constexpr const char* kExportOriginal = "in the same folder as the original data.";
constexpr const char* kExportCurrent = "Current Folder ( in the same folder as saved before ).";

QLineEdit* Edit(const char* id, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    return e;
}

QRadioButton* Radio(const char* text, const char* id, QWidget* parent)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(id);
    return r;
}

std::string Text(const QLineEdit* e)
{
    return e->text().toStdString();
}

// A data folder typed without a folder of its own lies under the data root,
// never in the program's working folder.
std::string FolderText(const QLineEdit* e)
{
    // Trimming comes first so that blanks around the typed text do not become part of the path.
    return folders::TypedPathIn(std::string(text::Trim(Text(e))), {});
}

// The folder the folder dialog starts in: the text followed by a slash, the
// ini folder when the text is empty.
std::string StartFolder(const std::string& text)
{
    // Appending an empty component gives the ini folder its closing slash, so both branches return
    // a path that ends in one.
    if (text.empty())
        return (folders::IniFolder() / "").string();
    // "/data/a" becomes "/data/a/", while "/data/a/" stays as it is.
    return text.back() == '/' ? text : text + "/";
}

// The folder dialog from `start`; the chosen folder, or nothing on Cancel.
bool ChooseFolder(QWidget* parent, const std::string& start, std::string& chosen)
{
    CDlgFolder dlg(parent);
    dlg.m_folder = start;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    chosen = dlg.m_folder;
    return true;
}

}  // namespace

CDlgUserSelect::CDlgUserSelect(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("User Select");
    setObjectName("CDlgUserSelect");

    // The shown user.
    m_current = Edit("1005", this);
    // The name cannot be typed: ShowUser sets it together with the folder and the rule, which
    // keeps the three on the same user.
    m_current->setReadOnly(true);
    m_folder = Edit("1294", this);
    auto* referFolder = dialogs::MakeButton(this, 1056, "Refer");
    auto* exportBox = new QGroupBox(kExportTitle, this);
    m_exportOriginal = Radio(kExportOriginal, "1649", exportBox);
    m_exportCurrent = Radio(kExportCurrent, "1650", exportBox);
    // Each pair of rule buttons has its own group, so the shown user's rule and the new user's
    // rule are chosen independently.
    auto* exportGroup = new QButtonGroup(this);
    exportGroup->addButton(m_exportOriginal);
    exportGroup->addButton(m_exportCurrent);
    auto* exportLayout = new QVBoxLayout(exportBox);
    exportLayout->addWidget(m_exportOriginal);
    exportLayout->addWidget(m_exportCurrent);
    auto* customize = dialogs::MakeButton(this, 1671, "User customize Toolbar");

    auto* shown = new QGridLayout;
    shown->addWidget(new QLabel("Current User Name", this), 0, 0);
    shown->addWidget(m_current, 0, 1, 1, 2);
    shown->addWidget(new QLabel("Data Folder of Current User", this), 1, 0);
    shown->addWidget(m_folder, 1, 1);
    shown->addWidget(referFolder, 1, 2);
    shown->addWidget(exportBox, 2, 0, 1, 3);
    shown->addWidget(customize, 3, 2);

    // The users.
    m_list = new QListWidget(this);
    m_list->setObjectName("1273");
    auto* listBox = new QGroupBox("User Name List", this);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(m_list);

    // A new user.
    auto* newBox = new QGroupBox("New User", this);
    m_newName = Edit("1274", newBox);
    m_newFolder = Edit("1275", newBox);
    auto* referNew = dialogs::MakeButton(newBox, 1054, "Refer");
    m_newOriginal = Radio(kExportOriginal, "1651", newBox);
    m_newCurrent = Radio(kExportCurrent, "1652", newBox);
    auto* newGroup = new QButtonGroup(this);
    newGroup->addButton(m_newOriginal);
    newGroup->addButton(m_newCurrent);
    auto* add = dialogs::MakeButton(newBox, 1232, "Add New User");
    auto* newLayout = new QGridLayout(newBox);
    newLayout->addWidget(new QLabel("User Name", newBox), 0, 0);
    newLayout->addWidget(m_newName, 0, 1, 1, 2);
    newLayout->addWidget(new QLabel("Data Folder", newBox), 1, 0);
    newLayout->addWidget(m_newFolder, 1, 1);
    newLayout->addWidget(referNew, 1, 2);
    newLayout->addWidget(m_newOriginal, 2, 0, 1, 3);
    newLayout->addWidget(m_newCurrent, 3, 0, 1, 3);
    newLayout->addWidget(add, 4, 2);

    // Buttons; "Delete" and "Edit" exist but have no function.
    auto* apply = dialogs::MakeButton(this, dialogs::kIdOk, "Apply");
    // Cancel is the default button: Return in an edit cancels.
    auto* cancel = dialogs::MakeDefaultButton(this, 2, "Cancel");
    auto* del = dialogs::MakeButton(this, 1055, "Delete");
    auto* edit = dialogs::MakeButton(this, 1260, "Edit");
    del->hide();
    edit->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);

    auto* lower = new QHBoxLayout;
    lower->addWidget(listBox, 1);
    lower->addWidget(newBox, 2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(shown);
    all->addLayout(lower);
    all->addLayout(buttons);

    connect(referFolder, &QPushButton::clicked, this, [this] { OnReferDataFolder(); });
    connect(referNew, &QPushButton::clicked, this, [this] { OnReferNewUserFolder(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAddNewUser(); });
    connect(customize, &QPushButton::clicked, this, [this] { OnCustomizeToolbar(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This signal also comes when the program moves the current row, which is why FillUserList
    // blocks it.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelchangeUserList(); });
}

void CDlgUserSelect::showEvent(QShowEvent* event)
{
    // Hiding and showing the window again must not reload the user, or edits not yet applied would
    // be lost.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

// Loads the user's stored folder and rule into the upper controls, replacing whatever was typed
// there for the user shown before, and widens the window when the folder's text does not fit.
void CDlgUserSelect::ShowUser(const std::string& user)
{
    m_current->setText(QString::fromStdString(user));
    m_folder->setText(QString::fromStdString(CTarqoApp::ReadUserDataFolder(user)));
    // The data folder is filled in as the window shows, after the showing
    // has fitted the controls to their texts: its edit takes the room of the
    // whole path itself, but the window widens for it only as far as its
    // screen's free area allows; a longer folder scrolls inside its edit.
    if (int grow = dialogs::MissingTextRoom(*m_folder).width(); grow > 0) {
        // The growth is limited to the free width beside the window's frame. If 300 pixels are
        // missing on a screen 1280 wide and the frame takes 1100, the window grows by 180.
        if (const QScreen* screen = this->screen())
            grow = std::min(grow, screen->availableGeometry().width() - dialogs::FrameRect(*this).width());
        // The limit can bring the value to zero or below when the window already fills the
        // screen's width; then nothing is widened.
        if (grow > 0) {
            // The minimum width is raised and not lowered again, so the window does not shrink
            // when a user with a shorter folder follows.
            m_folder->setMinimumWidth(m_folder->width() + grow);
            // The window takes its new width now, and its frame stays inside
            // the screen's free area.
            if (layout())
                layout()->activate();
            // OnInitDialog may also be called before the window is shown, when there is no place
            // on the screen to correct yet.
            if (isVisible())
                dialogs::PlaceOnScreen(*this);
        }
    }
    // Rule 1 means the current folder; any other value selects the original data's folder.
    // AddNewUser and ApplyUserFolderSettings are given the same 0 and 1.
    if (CTarqoApp::ReadUserExportRule(user) == 1)
        m_exportCurrent->setChecked(true);
    else
        m_exportOriginal->setChecked(true);
}

void CDlgUserSelect::OnInitDialog()
{
    // Set here as well as in showEvent, so that after a direct call the first show does not load
    // everything a second time.
    m_initialised = true;
    ShowUser(m_userName);
    FillUserList();
    m_newOriginal->setChecked(true);
}

void CDlgUserSelect::FillUserList()
{
    // Rebuilding the list can change its current row. With the signals blocked this does not reach
    // OnSelchangeUserList, so the shown user and his unapplied edits stay.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const std::string& user : CTarqoApp::ReadUserList())
        m_list->addItem(QString::fromStdString(user));
}

void CDlgUserSelect::OnSelchangeUserList()
{
    // Without a current item the user shown so far stays.
    if (const QListWidgetItem* item = m_list->currentItem())
        ShowUser(item->text().toStdString());
}

void CDlgUserSelect::OnReferDataFolder()
{
    std::string chosen;
    if (ChooseFolder(this, StartFolder(Text(m_folder)), chosen))
        m_folder->setText(QString::fromStdString(chosen));
}

void CDlgUserSelect::OnReferNewUserFolder()
{
    std::string chosen;
    // The empty text makes the dialog start in the ini folder, whatever the new user's folder edit
    // holds.
    if (ChooseFolder(this, StartFolder(std::string()), chosen))
        m_newFolder->setText(QString::fromStdString(chosen));
}

void CDlgUserSelect::OnAddNewUser()
{
    // The list is read again only when the user was added. The typed name and folder stay in their
    // edits either way, so a refused entry can be corrected.
    if (TheApp().AddNewUser(Text(m_newName), FolderText(m_newFolder), m_newCurrent->isChecked() ? 1 : 0))
        FillUserList();
}

// Ends in one of three ways: OK stores the chosen flags and rebuilds the toolbar from them,
// closing with m_returnToDefault set deletes the stored flags and restores the default toolbar,
// and a plain Cancel changes nothing.
void CDlgUserSelect::OnCustomizeToolbar()
{
    const std::string user = Text(m_current);
    // The name becomes part of a file name.
    if (const std::string problem = CTarqoApp::UserNameProblem(user); !problem.empty()) {
        msg::Report("Error[DLG 0585]: The user name \"" + user + "\" cannot be used: " + problem);
        return;
    }
    const std::string path = ToolbarStateFile::PathFor(user).string();
    CDlgCustomToolBar dlg(this);
    // A user without stored flags starts from the dialog's own initial flags.
    if (const auto flags = ToolbarStateFile::ReadForUser(user))
        dlg.m_showFlags = *flags;
    CMainFrame* frame = CMainFrame::MainFrame();
    if (dlg.exec() == QDialog::Accepted) {
        // The file is written before the toolbar is rebuilt, so after a failure the toolbar on the
        // screen stays as it was.
        if (!ToolbarStateFile::WriteForUser(user, dlg.m_showFlags)) {
            msg::Report("Error[DLG 0599]: can not save file!" + path);
            return;
        }
        // The flags are stored even when there is no main window whose toolbar could follow.
        if (frame)
            frame->CreateUserToolBar(dlg.m_showFlags);
    } else if (dlg.m_returnToDefault == 1) {
        // As with saving, the file goes first and a failure leaves the toolbar alone.
        if (!ToolbarStateFile::RemoveForUser(user)) {
            msg::Report("Error[DLG 0599]: can not delete file!" + path);
            return;
        }
        if (frame)
            frame->CreateDefaultToolBar();
    }
}

void CDlgUserSelect::OnOK()
{
    // The caller's member changes here and not while users are being browsed, so after Cancel it
    // still holds the name it came with.
    m_userName = Text(m_current);
    ApplyUserFolderSettings();
    accept();
}

void CDlgUserSelect::ApplyUserFolderSettings()
{
    const std::string user = Text(m_current);
    // The shown user's toolbar (a name that cannot be a file name is refused
    // below with its message).
    if (!user.empty() && CTarqoApp::UserNameProblem(user).empty()) {
        if (CMainFrame* frame = CMainFrame::MainFrame()) {
            // A user without stored flags gets the default toolbar, otherwise the previous user's
            // buttons would remain.
            if (const auto flags = ToolbarStateFile::ReadForUser(user))
                frame->CreateUserToolBar(*flags);
            else
                frame->CreateDefaultToolBar();
        }
    }
    // Hands over the name even when the toolbar step was skipped for it, with the folder completed
    // by FolderText and the rule as 0 for the original data's folder or 1 for the current one.
    TheApp().ApplyUserFolderSettings(user, FolderText(m_folder), m_exportOriginal->isChecked() ? 0 : 1);
}
