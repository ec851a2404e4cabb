// The main window of Falvora: memory list and information panel on the left,
// the canvas view on the right, the status bar whose pane 1 every window uses
// to report results, dropped files and the open requests of the other
// programs (on the per-user local socket "Falvora"). The frame owns the one
// set of command actions that the main menu and the toolbar share, runs the
// application's own commands and hands every other command to the canvas
// view; a command nobody handles stays disabled.
#pragma once

#include "app/CommandRegistry.h"
#include "app/CommandTable.h"
#include "data/GainInfo.h"

#include <QMainWindow>
#include <QMargins>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CLocalRequestServer;
class CommandActions;
class CTarqoView;
class QLabel;
class QSessionManager;
class QSplitter;
class QTabWidget;
class QTimer;
class QUrl;

// The name the other programs find the main window by (its local socket).
inline constexpr const char* MAIN_WINDOW_CLASS = "Falvora";

// The prompt pane 0 shows while no menu item or button is under the pointer.
inline constexpr const char* IDLE_PROMPT = "For Help, Press F1";
// The prompt pane 0 shows in the help mode (Shift+F1).
inline constexpr const char* HELP_MODE_PROMPT = "Select an object on which to get Help";

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Builds the client area (splitters, views), the current user's toolbar
    // (or the default one), the status bar, the main menu with the command
    // pictures, and shows the splash window when enabled. The placement of
    // section "Settings" is applied by ShowPlaced.
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The main window of this process (null when there is none).
    static CMainFrame* MainFrame();

    // Shows the window with the placement read from the profile: its frame
    // (title bar and borders included) at the stored rectangle.
    void ShowPlaced();
    // Widens the left column to show the side panel's pages whole (at the
    // start, after showing and when "TabPrm" changes their width).
    void FitLeftColumn();

    // Shows `text` in pane 1 of the status bar and repaints it at once.
    void SetStatusText(const QString& text);
    QString StatusText() const;
    // The same on the process's main window (nothing without one).
    static void ShowStatusText(const QString& text);

    CTarqoView* View() const { return m_view; }
    QWidget* MemListView() const { return m_memList; }
    QTabWidget* InfoView() const { return m_infoView; }
    QSplitter* OuterSplitter() const { return m_outer; }
    QSplitter* InnerSplitter() const { return m_inner; }
    // The active pane: the one of the three (memory list, side panel,
    // canvas) the user activated last, by a click in it or by moving the
    // keyboard into it; null before any. Where the keyboard focus goes
    // afterwards (a page putting it on one of its buttons) does not change it.
    QWidget* ActivePane() const;
    bool CanvasActive() const;

    // Where the frame's opening goes: by default the canvas view.
    struct DataOpener {
        std::function<void(const std::string& path)> open;
        std::function<void(const std::string& path, const GainInfo& gains)> openWithGains;
        // A canvas file (".rmg"): opened as the canvas document.
        std::function<void(const std::string& path)> openCanvas;
    };
    void SetDataOpener(DataOpener opener) { m_opener = std::move(opener); }

    // An open request of another program (Glimsett, Pexmora, a second
    // Falvora): a canvas file opens as the canvas document (OpenCanvasFile),
    // a data file in the view, anything else is ignored. true when it was
    // taken.
    bool OnOpenRequest(const std::string& path);
    // The files an open request may name: canvas files and openable data files.
    static bool IsOpenRequestFile(const std::string& path);
    // The end of the desktop session: with unsaved work and the session
    // manager's leave to interact (`canAsk`), the question of the close box;
    // false when the user cancels (the session's end is then cancelled).
    bool MaySessionEnd(bool canAsk);
    // Dropped files in the order of the drop list (the "gainInf.txt" rule).
    void OnDropFiles(const std::vector<std::string>& paths);

    // Routes the "open" and "show" requests of `server` to this window. Once
    // the window has closed (the program is ending) both are refused, so that
    // a second start neither hands its files to a program on its way out nor
    // ends believing a window was shown.
    void ConnectRequestServer(CLocalRequestServer& server);
    // Brings the window to the front (restored when minimised): a "show"
    // request, and a file handed over by Glimsett or Pexmora.
    void BringToFront();

signals:
    // The close was accepted: the program ends, whatever other windows
    // (canvas map, acquisition window, hidden or minimised ones) still exist.
    void closed();

public:

    // Reads the first line of a "gainInf.txt" into `gains` (values not found
    // keep what they had). false when the file cannot be read or holds no
    // value.
    static bool ReadGainInfo(const std::string& path, GainInfo& gains);

    // Writes the placement to section "Settings" (not while minimised): the
    // frame's rectangle at the normal size and place, as ShowPlaced reads it.
    void SavePlacement();

    // ---- toolbar ----
    // Replace the frame's toolbar: the default one (1 built, -1 failed) or
    // the one of the 61 show flags (1 built, 0 failed).
    int CreateDefaultToolBar();
    int CreateUserToolBar(const std::array<int, kToolbarCommandCount>& showFlags);

    // ---- commands ----
    CommandActions& Actions() const { return *m_actions; }
    struct CommandState {
        bool handled = false;  // the frame or the view runs it
        bool enabled = false;
        bool checked = false;
    };
    // The frame's own commands first, then the document's (the canvas and
    // its windows); unhandled = disabled.
    CommandState QueryCommand(CommandId id) const;
    // The application's commands; falls back to the document's registry.
    CommandRegistry& Commands() { return m_commands; }
    // Runs a command (the frame's own, else the view's); false when nobody
    // handles it. The command states are refreshed afterwards.
    bool OnCommand(CommandId id);
    // Gives every action its enabled and checked state now (before a menu
    // opens, after each command, when the data list changes and on a light
    // timer for the toolbar).
    void UpdateCommandStates();
    // The recent-file entries of the File menu: "&1 <path>" .. "&4 <path>"
    // for the files of the list; without any, one disabled "Recent File".
    void UpdateRecentFileMenu();
    // The text of status-bar pane 0 (prompts).
    QString PromptText() const;

    // The application's commands.
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnCanvasSize();
    void OnUserSelect();
    void OnUserSetupSave();
    void OnDataFullMode();
    void OnMemoryControl();
    void OnOffLineMode();
    void OnEngMode();
    void OnHelp();
    // Shift+F1 and the toolbar's "Help" button: the help mode. The pointer
    // shows the help cursor and pane 0 asks for an object; the next click in
    // a window of the program shows the help and does nothing else; Esc
    // leaves the mode without help. The button stays pressed meanwhile.
    void OnContextHelp();
    // What Open says when given anything but a canvas file, followed by its path.
    static const char* const kOpenTakesCanvasFiles;
    // A canvas file (".rmg") goes to the canvas document through
    // DataOpener::openCanvas; without one the user is told it cannot open.
    void OpenCanvasFile(const std::string& path);
    // The filter chosen last in the Open dialog (1 "rmg files", 2 "All files").
    int OpenFilterIndex() const { return m_openFilterIndex; }

    // The help page beside the program in the language chosen at start-up
    // (setup/help/Falvora_e.html in English, Falvora.html in Japanese).
    static std::filesystem::path HelpFile();
    // How a page is shown (default: the user's browser); tests record it.
    void SetUrlOpener(std::function<bool(const QUrl& url)> opener)
    {
        m_openUrl = std::move(opener);
    }

protected:
    bool event(QEvent* event) override;
    // In the help mode: the clicks and Esc of every window of the program.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Stops on a playing movie, then asks about unsaved work
    // (view::AskToDiscardUnsavedWork); Cancel keeps the window open.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnCommitDataRequest(QSessionManager& manager);
    void CreateClient();
    void CreateStatusBar();
    void CreateMenuAndToolBar();
    void RegisterCommandPictures();
    void InitCommands();
    // The commands the document passes on to the canvas from the other
    // panes, with the document's enabling there (after every folder has
    // bound its commands).
    void BindPassedOnCommands();
    void ToggleToolBar();
    void LeaveHelpMode(bool showHelp);

    QSplitter* m_outer = nullptr;
    QSplitter* m_inner = nullptr;
    QWidget* m_memList = nullptr;
    QTabWidget* m_infoView = nullptr;
    CTarqoView* m_view = nullptr;
    // Follows the clicks and the keyboard's moves into the three panes.
    QObject* m_paneWatch = nullptr;
    QLabel* m_pane0 = nullptr;
    QLabel* m_pane1 = nullptr;
    DataOpener m_opener;
    bool m_placementSaved = false;
    // The stored frame ShowPlaced restored and the client area it gave for
    // it: a window shown maximised keeps that frame as its normal place.
    QRect m_restoredFrame, m_restoredClient;
    // The window manager's frame around the window at its normal size.
    QMargins m_normalMargins;
    // Shown maximised by ShowPlaced and not yet back at the normal size: the
    // first time it is, m_restorePlacing puts its frame at m_restoredFrame
    // once the frame is no longer the maximised one.
    bool m_placeOnFirstRestore = false;
    QMargins m_maximisedMargins;
    QTimer* m_restorePlacing = nullptr;
    // Its looks (10 ms apart) and the places it gave since it started.
    int m_restoreTicks = 0, m_restorePlaced = 0;
    bool m_closed = false;
    CommandRegistry m_commands;
    CommandActions* m_actions = nullptr;
    QTimer* m_idleTimer = nullptr;
    // The canvas map opened before the window was shown waits for it.
    bool m_canvasMapWaits = false;
    int m_openFilterIndex = 1;  // remembered for the run
    std::function<bool(const QUrl& url)> m_openUrl;
    bool m_helpMode = false;
    // The release of the click that ended the help mode is not passed on.
    bool m_swallowRelease = false;
};
