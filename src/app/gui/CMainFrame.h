// The main window of Falvora: memory list and information panel on the left,
// the canvas view on the right, the status bar whose pane 1 every window uses
// to report results, dropped files and the open requests of the other
// programs (on the per-user local socket "Falvora").
#pragma once

#include <QMainWindow>

#include <functional>
#include <string>
#include <vector>

class CLocalRequestServer;
class CTarqoView;
class QLabel;
class QSplitter;
class QTabWidget;

// The six display values of a dropped "gainInf.txt", in the order they stand
// in its first line.
struct GainInfo {
    int monitorGain = 0;
    int imageGain = 0;
    int waveGain = 0;
    int frame = 0;
    int imageOffset = 0;
    int waveOffset = 0;

    bool operator==(const GainInfo&) const = default;
};

// The file name whose values apply to the data files dropped after it.
inline constexpr const char* GainInfoFile = "gainInf.txt";
// The name the other programs find the main window by (its local socket).
inline constexpr const char* MAIN_WINDOW_CLASS = "Falvora";

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Builds the client area (splitters, views), the status bar and restores
    // the placement of section "Settings" (shown by ShowPlaced).
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The main window of this process (null when there is none).
    static CMainFrame* MainFrame();

    // Shows the window with the placement read from the profile.
    void ShowPlaced();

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

    // Where the frame's opening goes: by default the canvas view.
    struct DataOpener {
        std::function<void(const std::string& path)> open;
        std::function<void(const std::string& path, const GainInfo& gains)> openWithGains;
        // A canvas file (".rmg"): opened as the canvas document.
        std::function<void(const std::string& path)> openCanvas;
    };
    void SetDataOpener(DataOpener opener) { m_opener = std::move(opener); }

    // An open request of another program: a data file opens in the view,
    // anything else is ignored. true when it was opened.
    bool OnOpenRequest(const std::string& path);
    // Dropped files in the order of the drop list (the "gainInf.txt" rule).
    void OnDropFiles(const std::vector<std::string>& paths);

    // Routes the "open" and "show" requests of `server` to this window.
    void ConnectRequestServer(CLocalRequestServer& server);

    // Reads the first line of a "gainInf.txt" into `gains` (values not found
    // keep what they had). false when the file cannot be read or holds no
    // value.
    static bool ReadGainInfo(const std::string& path, GainInfo& gains);

    // Writes the placement to section "Settings" (not while minimised).
    void SavePlacement();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateClient();
    void CreateStatusBar();

    QSplitter* m_outer = nullptr;
    QSplitter* m_inner = nullptr;
    QWidget* m_memList = nullptr;
    QTabWidget* m_infoView = nullptr;
    CTarqoView* m_view = nullptr;
    QLabel* m_pane0 = nullptr;
    QLabel* m_pane1 = nullptr;
    DataOpener m_opener;
    bool m_placementSaved = false;
};
