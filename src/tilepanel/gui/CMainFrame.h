// Tovrelle's main window: the MDI area with one tile window per measurement,
// menus, toolbar and status bar, and the server that receives Falvora's CMsg
// records (one CMsgStream per connection): a local socket private to the
// user, or TCP on 127.0.0.1 where only connections of the same user are
// taken. Without a tile window the menus are the short set (New, Open,
// Print Setup, the recent files, Exit); with one, the window commands.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CMsg;
class CMsgStream;
class CTovrelleDoc;
class CTovrelleView;
class QAction;
class QIODevice;
class QLocalServer;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTcpServer;

namespace tovrelle {

inline constexpr const char* APP_TITLE = "Falvora-Tile";

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and listens on 127.0.0.1:`port` (0: any free port),
    // or on the local socket `socket`; a failure shows "ソケット作成失敗"
    // and the window stays without reception.
    explicit CMainFrame(int port, QWidget* parent = nullptr);
    explicit CMainFrame(const std::filesystem::path& socket, QWidget* parent = nullptr);
    ~CMainFrame() override;

    bool Listening() const;
    quint16 Port() const;
    int ClientCount() const { return int(m_clients.size()); }
    // TCP connections closed at once because another user made them.
    int RefusedCount() const { return m_refused; }

    // Finds the document of the record's mapping name and updates it, or
    // makes a new tile window for it.
    void ShowReceivedData(const CMsg& msg);

    QMdiArea* Mdi() const { return m_mdi; }
    std::vector<CTovrelleView*> Views() const;
    CTovrelleView* ActiveView() const;
    // The view of a mapping name, or null.
    CTovrelleView* FindView(const std::string& key) const;

    // File New: an empty tile window (no record, nothing attached).
    void OnFileNew();
    // File Open and the recent files: the window of that name comes forward,
    // or an empty one is made under that name; the file itself is not read.
    void OpenDocumentFile(const std::string& path);
    // Window > Arrange Icons: the minimised tile windows line up along the
    // bottom of the area, left to right, a row higher when a row is full;
    // the other windows stay where they are.
    // Returns the height the rows of minimised windows take (0: none).
    int ArrangeIcons();
    // Window > Tile: the open tile windows, the active one first, fill the
    // area above the minimised ones in columns of equal height, one above
    // the other while they are three or fewer.
    void TileWindows();
    // The recent files, newest first (at most 4, kept in the profile).
    const std::vector<std::string>& RecentFiles() const { return m_recent; }

private:
    struct Client;
    void Build();
    void AcceptClient();
    void AcceptLocalClient();
    void AddClient(QIODevice* socket);
    void ReceiveMessages(Client* client);
    void PeerGone(Client* client);
    void CloseClient(Client* client);
    void BuildMenus();
    void ShowMenus(bool document);
    void FillRecentFiles();
    void AddRecentFile(const std::string& path);
    void UpdateCommands();
    void OnSubWindowActivated(QMdiSubWindow* w);
    CTovrelleView* AddWindow(std::shared_ptr<CTovrelleDoc> doc, const std::string& key);

    QMdiArea* m_mdi = nullptr;
    QTcpServer* m_listener = nullptr;
    QLocalServer* m_localListener = nullptr;
    // The link's socket file under its name, and its file identity when this
    // frame put it there (removed again when the frame goes).
    std::filesystem::path m_socketPath;
    std::uint64_t m_socketDevice = 0, m_socketInode = 0;
    QPointer<QMdiSubWindow> m_lastActivated;
    std::vector<std::unique_ptr<Client>> m_clients;
    int m_refused = 0;
    int m_untitled = 0;
    std::vector<std::string> m_recent;
    struct Actions;
    std::unique_ptr<Actions> m_actions;
};

}  // namespace tovrelle
