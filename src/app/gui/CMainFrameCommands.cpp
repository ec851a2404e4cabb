// The main frame's command routing and the application's own commands.
#include "app/gui/CMainFrame.h"

#include "app/CTarqoApp.h"
#include "app/gui/CAboutDlg.h"
#include "app/gui/CDlgCanvasSize.h"
#include "app/gui/CDlgMemory.h"
#include "app/gui/CDlgUserSelect.h"
#include "app/gui/CommandActions.h"
#include "app/gui/MainToolBar.h"
#include "data/CRmData.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "view/gui/CTarqoView.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

namespace {

// Profile reads and writes of "OffLine" and "EngMode" must share this name, or a toggled mode
// would not be found again.
constexpr const char* kTarqo = "Tarqo";

// The filters of the Open dialog, first = index 1.
const QStringList& OpenFilters()
{
    // The order matters: m_openFilterIndex holds a position in this list, counted from 1.
    static const QStringList filters = {"rmg files(*.rmg *.RMG)", "All files(*)"};
    return filters;
}

}  // namespace

// ---- routing ----

bool CMainFrame::FrameCommandState(CommandId id, CommandState& state) const
{
    const CTarqoApp& app = TheApp();
    // Handled, enabled and not checked, in that order; the cases below change only what differs.
    state = {true, true, false};
    switch (id) {
        case ID_APP_ABOUT:
        case ID_FILE_NEW:
        case ID_FILE_OPEN:
        case ID_CANVAS_SIZE:
        case ID_MEMORY_CONTROL:
        case ID_HELP_FINDER:
        case ID_HELP:
        case ID_CONTEXT_HELP:
        case ID_DEFAULT_HELP:
        case ID_APP_EXIT:
            return true;
        case ID_USER_SELECT:
        case ID_USER_SETUP_SAVE:
            state.enabled = app.m_userListOk != 0;
            return true;
        case ID_DATA_FULL_MODE:
            state.checked = app.m_dataFullMode != 0;
            return true;
        case ID_OFF_LINE_MODE:
            // Without a camera system the mode cannot be switched, but its check mark still shows
            // the stored value.
            state.enabled = app.m_cameraSystemPresent;
            // The mode of the next start, which m_offLine (this run's) does not follow.
            state.checked = TheApp().GetProfile().GetInt(kTarqo, "OffLine", 0) == 1;
            return true;
        case ID_ENG_MODE:
            // m_engMode follows "EngMode": read at start-up, written with it here.
            state.checked = app.m_engMode == 1;
            return true;
        case ID_VIEW_TOOLBAR: {
            bool shown = false;
            // ToolBarsOf takes a non-const window, hence the cast; the bars are only read here.
            // isHidden tells whether a bar itself was hidden, whereas isVisible would also be
            // false while the main window is not on screen.
            for (QToolBar* tb : MainToolBar::ToolBarsOf(const_cast<CMainFrame&>(*this)))
                shown = shown || !tb->isHidden();
            state.checked = shown;
            return true;
        }
        case ID_VIEW_STATUS_BAR:
            state.checked = !statusBar()->isHidden();
            return true;
        default:
            return false;
    }
}

// Asks the frame first, then the view, and last replaces the check marks of the three receiver
// commands. OnCommand relies on the enabled flag found here, and UpdateCommandStates copies the
// result to the actions.
CMainFrame::CommandState CMainFrame::QueryCommand(CommandId id) const
{
    CommandState state;
    if (FrameCommandState(id, state))
        return state;
    if (m_view) {
        const CTarqoView::CommandState v = m_view->QueryCommand(id);
        // A command the view does not handle is disabled, whatever its enabled flag says.
        state = {v.handled, v.handled && v.enabled, v.checked};
    }
    // The check marks of the pipe receivers belong to the application, the
    // commands to the acquisition.
    const CTarqoApp& app = TheApp();
    if (id == ID_ACCEPT_SARNEX_DATA)
        state.checked = app.m_sarnexReceiverOn != 0;
    else if (id == ID_ACCEPT_HX02_DATA)
        state.checked = app.m_hx02ReceiverOn != 0;
    else if (id == ID_ACCEPT_HX05_DATA)
        state.checked = app.m_hx05ReceiverOn != 0;
    return state;
}

// Brings the enabled and checked state of the actions in line with QueryCommand. It does nothing
// until the actions exist.
void CMainFrame::UpdateCommandStates()
{
    if (!m_actions)
        return;
    for (const CommandId id : m_actions->Ids()) {
        const CommandState state = QueryCommand(id);
        QAction* action = m_actions->Action(id);
        if (action->isEnabled() != state.enabled)
            action->setEnabled(state.enabled);
        if (action->isCheckable() && action->isChecked() != state.checked)
            action->setChecked(state.checked);
    }
}

// Runs a command through the frame and, if the frame does not know it, through the view. The state
// is asked afresh, so a command that has become unavailable since the last update does not run and
// gives false.
bool CMainFrame::OnCommand(CommandId id)
{
    bool handled = false;
    if (QueryCommand(id).enabled) {
        handled = OnFrameCommand(id);
        if (!handled && m_view)
            handled = m_view->OnCommand(id);
    }
    // Also needed when nothing ran: Qt flips the mark of a checkable action on a click, and this
    // sets it back to the real state.
    UpdateCommandStates();
    return handled;
}

bool CMainFrame::OnFrameCommand(CommandId id)
{
    switch (id) {
        case ID_APP_ABOUT:
            OnAppAbout();
            return true;
        case ID_FILE_NEW:
            OnFileNew();
            return true;
        case ID_FILE_OPEN:
            OnFileOpen();
            return true;
        case ID_CANVAS_SIZE:
            OnCanvasSize();
            return true;
        case ID_USER_SELECT:
            OnUserSelect();
            return true;
        case ID_USER_SETUP_SAVE:
            OnUserSetupSave();
            return true;
        case ID_DATA_FULL_MODE:
            OnDataFullMode();
            return true;
        case ID_MEMORY_CONTROL:
            OnMemoryControl();
            return true;
        case ID_OFF_LINE_MODE:
            OnOffLineMode();
            return true;
        case ID_ENG_MODE:
            OnEngMode();
            return true;
        case ID_HELP_FINDER:
        case ID_HELP:
        case ID_CONTEXT_HELP:
        case ID_DEFAULT_HELP:
            OnHelp();
            return true;
        case ID_VIEW_TOOLBAR:
            ToggleToolBar();
            return true;
        case ID_VIEW_STATUS_BAR:
            // isHidden is true exactly when the bar has to be shown, so this toggles it.
            statusBar()->setVisible(statusBar()->isHidden());
            return true;
        case ID_APP_EXIT:
            close();
            return true;
        default:
            return false;
    }
}

// Treats the toolbars as one: if at least one is shown, all are hidden, otherwise all are shown.
// With one of two bars visible, the first call hides both and the next shows both. The first loop
// must finish before the second changes what it reads.
void CMainFrame::ToggleToolBar()
{
    const auto bars = MainToolBar::ToolBarsOf(*this);
    bool shown = false;
    for (QToolBar* tb : bars) shown = shown || !tb->isHidden();
    for (QToolBar* tb : bars) tb->setVisible(!shown);
}

// ---- the application's commands ----

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

void CMainFrame::OnFileNew()
{
    if (!m_view)
        return;
    // A canvas with changes is emptied only after the user agrees.
    const bool hasObjects = !m_view->GetDataList().empty() || !m_view->GetTextList().empty() ||
                            !m_view->GetLineList().empty();
    // The question comes only when there is something to lose; a canvas marked as modified but
    // without data, text or lines is reset at once.
    if (m_view->m_modified && hasObjects &&
        msg::Show("The canvas has changes that are not saved. Clear it and start a new canvas?",
                  msg::Buttons::YesNo) != msg::Answer::Yes)
        return;
    m_view->DeleteAllObjects();
    m_view->m_modified = 0;
    m_view->OnInitialUpdate();
    m_view->RenderCanvas();
    // Sent last, so that receivers find the list already emptied and the canvas redrawn.
    emit m_view->dataListChanged();
}

void CMainFrame::OnFileOpen()
{
    QFileDialog dlg(this, "Open");
    dlg.setObjectName("OpenDialog");
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setNameFilters(OpenFilters());
    // An index outside the list falls back to the first filter, so the access below stays within
    // range.
    const int index =
        m_openFilterIndex >= 1 && m_openFilterIndex <= OpenFilters().size() ? m_openFilterIndex : 1;
    dlg.selectNameFilter(OpenFilters()[index - 1]);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const int chosen = int(OpenFilters().indexOf(dlg.selectedNameFilter()));
    // The filter is remembered only after a file was accepted, and a filter not found (-1) leaves
    // the old index. "All files(*)" is at position 1 and is stored as 2.
    if (chosen >= 0)
        m_openFilterIndex = chosen + 1;
    OpenCanvasFile(dlg.selectedFiles().front().toStdString());
}

// Hands the path to the opener set with SetDataOpener; without one the user gets a message and the
// canvas stays as it is.
void CMainFrame::OpenCanvasFile(const std::string& path)
{
    if (m_opener.openCanvas) {
        m_opener.openCanvas(path);
        return;
    }
    msg::Report("Canvas files (.rmg) cannot be opened in this version of Falvora: " + path);
}

void CMainFrame::OnCanvasSize()
{
    CTarqoApp& app = TheApp();
    CDlgCanvasSize dlg(this);
    dlg.m_sizeIndex = app.GetCanvasSizeIndex();
    // The dialog counts from 0, the application holds the number of pages: 3 pages are entry 2.
    dlg.m_pageIndex = app.m_canvasPages - 1;
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (dlg.m_sizeIndex < 0 || dlg.m_pageIndex < 0)
        return;  // nothing chosen: nothing changes
    // The application must take the choice first, as the view's ApplyCanvasSize is given no size.
    app.ApplyCanvasSizeChoice(dlg.m_sizeIndex, dlg.m_pageIndex);
    if (m_view)
        m_view->ApplyCanvasSize();
}

void CMainFrame::OnUserSelect()
{
    CTarqoApp& app = TheApp();
    // Copied before SelectUser changes the current user, because the title update needs both the
    // old and the new name.
    const std::string oldUser = app.GetCurrentUser();
    CDlgUserSelect dlg(this);
    dlg.m_userName = oldUser;
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Stays null without a view or without current data; SelectUser then gets a null pointer in
    // place of the data's settings.
    const CRmData* current = m_view ? m_view->GetCurrentData() : nullptr;
    if (!app.SelectUser(dlg.m_userName, current ? &current->m_info : nullptr))
        return;
    if (app.m_userListOk)
        setWindowTitle(QString::fromStdString(CTarqoApp::ReplaceUserInTitle(
            windowTitle().toStdString(), oldUser, app.GetCurrentUser())));
}

void CMainFrame::OnUserSetupSave()
{
    const CRmData* current = m_view ? m_view->GetCurrentData() : nullptr;
    TheApp().SaveUserSetup(current ? &current->m_info : nullptr);
}

void CMainFrame::OnDataFullMode()
{
    TheApp().ToggleDataFullMode();
}

void CMainFrame::OnMemoryControl()
{
    CTarqoApp& app = TheApp();
    CDlgMemory dlg(this, app.IsCameraOnline() != 0);
    // The dialog edits its own copies, so cancelling leaves the application's memory settings
    // untouched.
    dlg.m_maxMemSizeMb = app.GetMaxMemSize();
    dlg.m_doubleDimm = app.m_doubleDimm;
    dlg.m_hx02MemSize = app.m_hx02MemSize;
    if (dlg.exec() != QDialog::Accepted)
        return;
    app.SetMaxMemSize(dlg.m_maxMemSizeMb);
    app.SetDoubleDimm(dlg.m_doubleDimm);
    app.SetHx02MemSize(dlg.m_hx02MemSize);
}

void CMainFrame::OnOffLineMode()
{
    CTarqoApp& app = TheApp();
    platform::Profile& profile = app.GetProfile();
    app.m_offLine = std::int16_t(profile.GetInt(kTarqo, "OffLine", 0));
    profile.WriteInt(kTarqo, "OffLine", app.m_offLine == 0 ? 1 : 0);
}

void CMainFrame::OnEngMode()
{
    CTarqoApp& app = TheApp();
    platform::Profile& profile = app.GetProfile();
    // Toggles the stored value, not m_engMode: 0 becomes 1, anything else becomes 0. A missing
    // entry reads as 9 and so becomes 0.
    app.m_engMode = profile.GetInt(kTarqo, "EngMode", 9) == 0 ? 1 : 0;
    profile.WriteInt(kTarqo, "EngMode", app.m_engMode);
}

std::filesystem::path CMainFrame::HelpFile()
{
    return folders::SetupFolder() / "help" / "index.html";
}

// Serves all four help commands with the same page.
void CMainFrame::OnHelp()
{
    const std::filesystem::path page = HelpFile();
    std::error_code ec;
    // With the error code, a missing page or a failed look-up gives false instead of an exception,
    // and the user gets the message.
    if (!std::filesystem::is_regular_file(page, ec)) {
        msg::Report("The help page cannot be found: " + page.string());
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(page.string()));
    // m_openUrl, when set, takes the place of the desktop's own handler; its result is judged the
    // same way.
    const bool shown = m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
    if (!shown)
        msg::Report("The help page cannot be shown: " + page.string());
}
