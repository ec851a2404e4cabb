// The main frame's command routing and the application's own commands.
#include "falvora/gui/CMainFrame.h"

#include "app/CTarqoApp.h"
#include "falvora/gui/CAboutDlg.h"
#include "falvora/gui/CDlgCanvasSize.h"
#include "falvora/gui/CDlgMemory.h"
#include "falvora/gui/CDlgUserSelect.h"
#include "falvora/gui/CommandActions.h"
#include "falvora/gui/MainToolBar.h"
#include "falvora/gui/PipeReceivers.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/gui/DesktopOpen.h"
#include "view/CanvasFile.h"
#include "view/gui/CCanvasDocument.h"
#include "view/gui/CTarqoView.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kTarqo = "Tarqo";

// The commands the document passes on to the canvas when the memory list
// or the side panel is the active pane (the window openers, the wave and
// channel-wave commands, the exports, the creators of derived data and the
// tile panel's "Send"). There the document offers each only while a current
// measurement exists, whatever the canvas offers when it is active itself
// ("Reversing of data", "Ref Image Substitute", "Separate data file" and
// "ADC Wave csv export" always; the frame compressions while it holds a
// measurement). "Default View setup" is passed on as well, always enabled,
// as the canvas has it.
constexpr CommandId kPassedOnWithCurrentData[] = {
    ID_SHOW_3D_WINDOW,        ID_SHOW_STRIPE_WINDOW,    ID_SHOW_MERGE_WINDOW,   ID_SHOW_TIMING_MAP,
    ID_SHOW_STATISTIC,        ID_SHOW_WAVE_SIZE_FIX,    ID_TOGETHER_BY_STEP,    ID_SHOW_ACTIVATION_MAP,
    ID_SHOW_ROI_WAVE_WINDOW,  ID_SHOW_CONDUCTION_VECTOR, ID_EXTRACT_BY_STEP,    ID_SHOW_APD_SINGLE,
    ID_SHOW_CORRELATION_MAP,  ID_SHOW_CELL_COUNT,       ID_SHOW_APD_MULTI,      ID_SHOW_DF_MAP,
    ID_SHOW_SLOPE_MAP,        ID_SHOW_PHASE_MAP,        ID_SHOW_TRISE_MAP,      ID_SHOW_TIME_CONST,
    ID_INFORMATION,           ID_WAVE_DISPLAY_BY_POINT, ID_CHANGE_WAVE_COLOR,   ID_CHANGE_WAVE_SIZE,
    ID_DELETE_WAVE,           ID_IMAGE_ZOOM,            ID_FAT_WAVE_LINE,       ID_APPLY_ALL_WAVE_POINT,
    ID_BOLD_WAVE,             ID_EXTERNAL_ANALOG_WAVE,  ID_STIM_WAVE_SARNEX,    ID_STIM_WAVE_HX02,
    ID_ADC_WAVE_DISPLAY,      ID_EXPORT_BMP,            ID_EXPORT_IMAGE_CSV,    ID_EXPORT_WAVE_CSV,
    ID_EXPORT_ANALOG_WAVE_CSV, ID_EXPORT_ADC_WAVE_CSV,  ID_CHANGE_DATA_SIZE_TIME, ID_REPLACE_FRAMES,
    ID_REF_IMAGE_SUBSTITUTE,  ID_REVERSE_DATA,          ID_SEPARATE_DATA_FILE,  ID_BINNING_2X2,
    ID_ROTATE_DATA,           ID_SEND_TO_TILE_PANEL,
};

// The filters of the Open dialog, first = index 1.
const char* const kOpenFilter = "rmg files(*.rmg *.RMG)|*.rmg;*.RMG|All files(*)|*||";
const int kOpenFilterCount = 2;

}  // namespace

const char* const CMainFrame::kOpenTakesCanvasFiles =
    "File > Open opens canvas files (.rmg). Recordings open from the File List, by dropping "
    "them on the window or from the command line: ";

// ---- routing ----

void CMainFrame::InitCommands()
{
    CTarqoApp& app = TheApp();
    CommandRegistry& c = m_commands;
    c.Add(ID_APP_ABOUT, [this] { OnAppAbout(); });
    c.Add(ID_FILE_NEW, [this] { OnFileNew(); });
    c.Add(ID_FILE_OPEN, [this] { OnFileOpen(); });
    c.Add(ID_CANVAS_SIZE, [this] { OnCanvasSize(); });
    c.Add(ID_MEMORY_CONTROL, [this] { OnMemoryControl(); });
    for (const CommandId help : {ID_HELP_FINDER, ID_HELP, ID_DEFAULT_HELP})
        c.Add(help, [this] { OnHelp(); });
    c.Add(
        ID_CONTEXT_HELP, [this] { OnContextHelp(); }, {}, [this] { return m_helpMode; });
    c.Add(ID_APP_EXIT, [this] { close(); });
    BindPipeReceivers(*this);
    const auto userListOk = [&app] { return app.m_userListOk != 0; };
    c.Add(
        ID_USER_SELECT, [this] { OnUserSelect(); }, userListOk);
    c.Add(
        ID_USER_SETUP_SAVE, [this] { OnUserSetupSave(); }, userListOk);
    c.Add(
        ID_DATA_FULL_MODE, [this] { OnDataFullMode(); }, {},
        [&app] { return app.m_dataFullMode != 0; });
    // The mode of the next start, which m_offLine (this run's) does not follow.
    c.Add(
        ID_OFF_LINE_MODE, [this] { OnOffLineMode(); }, [&app] { return app.m_cameraSystemPresent; },
        [&app] { return app.GetProfile().GetInt(kTarqo, "OffLine", 0) == 1; });
    // m_engMode follows "EngMode": read at start-up, written with it here.
    c.Add(
        ID_ENG_MODE, [this] { OnEngMode(); }, {}, [&app] { return app.m_engMode == 1; });
    c.Add(
        ID_VIEW_TOOLBAR, [this] { ToggleToolBar(); }, {},
        [this] {
            bool shown = false;
            for (QToolBar* tb : MainToolBar::ToolBarsOf(*this)) shown = shown || !tb->isHidden();
            return shown;
        });
    c.Add(
        ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(statusBar()->isHidden()); }, {},
        [this] { return !statusBar()->isHidden(); });
}

void CMainFrame::BindPassedOnCommands()
{
    // Each runs the canvas's own binding; while the memory list or the side
    // panel is the active pane it is enabled only as the canvas enables it
    // and while a current measurement exists. With the canvas active, and
    // before the user has activated any pane, the canvas's enabling stands.
    const CommandRegistry& canvas = m_view->Doc().Commands();
    for (const CommandId id : kPassedOnWithCurrentData) {
        if (!canvas.Has(id))
            continue;
        m_commands.Add(
            id, [&canvas, id] { canvas.Run(id); },
            [this, &canvas, id] {
                if (!canvas.Query(id).enabled)
                    return false;
                QWidget* pane = ActivePane();
                return !pane || pane == m_view || m_view->GetCurrentData() != nullptr;
            },
            [&canvas, id] { return canvas.Query(id).checked; });
    }
}

CMainFrame::CommandState CMainFrame::QueryCommand(CommandId id) const
{
    const CommandRegistry::State s = m_commands.Query(id);
    CommandState state{s.handled, s.handled && s.enabled, s.checked};
    return state;
}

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

void CMainFrame::UpdateRecentFileMenu()
{
    if (!m_actions || !m_view)
        return;
    const std::vector<std::string> files = CCanvasDocument::Of(*m_view).RecentFiles();
    const CommandId ids[] = {ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE2, ID_FILE_MRU_FILE3,
                             ID_FILE_MRU_FILE4};
    for (std::size_t k = 0; k < std::size(ids); ++k) {
        QAction* action = m_actions->Action(ids[k]);
        if (k < files.size()) {
            // "&" in a path would make a mnemonic: doubled, it shows as itself.
            const QString path = QString::fromStdString(files[k]).replace("&", "&&");
            action->setText(QString("&%1 %2").arg(k + 1).arg(path));
            action->setVisible(true);
        } else {
            action->setText("Recent File");
            action->setVisible(k == 0);
        }
    }
}

bool CMainFrame::OnCommand(CommandId id)
{
    bool handled = false;
    if (QueryCommand(id).enabled)
        handled = m_commands.Run(id);
    UpdateCommandStates();
    return handled;
}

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
    if (m_view)
        CCanvasDocument::Of(*m_view).New();
}

void CMainFrame::OnFileOpen()
{
    const int index = m_openFilterIndex >= 1 && m_openFilterIndex <= kOpenFilterCount ? m_openFilterIndex : 1;
    const std::optional<filedialog::Answer> a = filedialog::AskOpenFile({}, kOpenFilter, {}, index - 1, "Open");
    if (!a)
        return;
    if (const int chosen = filedialog::FilterIndex(kOpenFilter, a->pattern); chosen >= 0)
        m_openFilterIndex = chosen + 1;
    const std::string path = a->path;
    // Open reads canvas files only; anything else (a recording, say) is
    // answered with where it opens instead of being silently ignored.
    if (!view::IsCanvasFileName(path)) {
        msg::Report(kOpenTakesCanvasFiles + path);
        return;
    }
    // A typed name that names no file leaves the canvas as it is (reading
    // would first empty it), as a recent file that has gone does.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        msg::Report("Error[VIEW 0103]: The canvas file cannot be found: " + path);
        return;
    }
    OpenCanvasFile(path);
}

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
    dlg.m_pageIndex = app.m_canvasPages - 1;
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (dlg.m_sizeIndex < 0 || dlg.m_pageIndex < 0)
        return;  // nothing chosen: nothing changes
    app.ApplyCanvasSizeChoice(dlg.m_sizeIndex, dlg.m_pageIndex);
    if (m_view)
        m_view->ApplyCanvasSize();
}

void CMainFrame::OnUserSelect()
{
    CTarqoApp& app = TheApp();
    const std::string oldUser = app.GetCurrentUser();
    CDlgUserSelect dlg(this);
    dlg.m_userName = oldUser;
    if (dlg.exec() != QDialog::Accepted)
        return;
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
    app.m_engMode = profile.GetInt(kTarqo, "EngMode", 9) == 0 ? 1 : 0;
    profile.WriteInt(kTarqo, "EngMode", app.m_engMode);
}

std::filesystem::path CMainFrame::HelpFile()
{
    return TheApp().HelpFile();
}

void CMainFrame::OnContextHelp()
{
    if (!m_helpMode) {
        m_helpMode = true;
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
        if (!m_swallowRelease)
            qApp->installEventFilter(this);
        if (m_pane0)
            m_pane0->setText(HELP_MODE_PROMPT);
    }
    // (Triggering the checkable button again toggled it: it stays pressed.)
    m_actions->SetChecked(ID_CONTEXT_HELP, true);
}

void CMainFrame::LeaveHelpMode(bool showHelp)
{
    if (!m_helpMode)
        return;
    m_helpMode = false;
    QApplication::restoreOverrideCursor();
    if (!m_swallowRelease)
        qApp->removeEventFilter(this);
    if (m_pane0)
        m_pane0->setText(IDLE_PROMPT);
    m_actions->SetChecked(ID_CONTEXT_HELP, false);
    // The help once the click has been dealt with (its messages are boxes).
    if (showHelp)
        QMetaObject::invokeMethod(this, [this] { OnHelp(); }, Qt::QueuedConnection);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        if (!m_helpMode)
            break;
        // The object clicked: the program's help, and the click goes no further.
        m_swallowRelease = true;
        LeaveHelpMode(true);
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease:
        if (!m_swallowRelease)
            break;
        m_swallowRelease = false;
        if (!m_helpMode)
            qApp->removeEventFilter(this);
        return true;
    case QEvent::KeyPress:
        if (m_helpMode && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            LeaveHelpMode(false);
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::OnHelp()
{
    const std::filesystem::path page = HelpFile();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(page, ec)) {
        msg::Report("Error[APP 0141]: The help page cannot be found: " + page.string());
        return;
    }
    const auto notShown = [page] {
        msg::Report("Error[APP 0142]: The help page cannot be shown: " + page.string());
    };
    if (!m_openUrl)
        desktop::OpenFile(page.string(), notShown);
    else if (!m_openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string()))))
        notShown();
}
