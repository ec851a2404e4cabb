// Tovrelle's main window: the MDI area with one tile window per measurement,
// menus, toolbar and status bar, and the TCP server on 127.0.0.1 that
// receives Falvora's CMsg records (one CMsgStream per connection).
#pragma once

#include <QMainWindow>

#include <memory>
#include <vector>

class CMsg;
class CMsgStream;
class CTovrelleDoc;
class CTovrelleView;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QTcpServer;
class QTcpSocket;

namespace tovrelle {

inline constexpr const char* APP_TITLE = "Falvora-Tile";

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and listens on 127.0.0.1:`port` (0: any free port);
    // a failure shows "ソケット作成失敗" and the window stays without
    // reception.
    explicit CMainFrame(int port, QWidget* parent = nullptr);
    ~CMainFrame() override;

    bool Listening() const;
    quint16 Port() const;
    int ClientCount() const { return int(m_clients.size()); }

    // Finds the document of the record's mapping name and updates it, or
    // makes a new tile window for it.
    void ShowReceivedData(const CMsg& msg);

    QMdiArea* Mdi() const { return m_mdi; }
    std::vector<CTovrelleView*> Views() const;
    CTovrelleView* ActiveView() const;
    // The view of a mapping name, or null.
    CTovrelleView* FindView(const std::string& key) const;

private:
    struct Client;
    void AcceptClient();
    void ReceiveMessages(Client* client);
    void CloseClient(Client* client);
    void BuildMenus();
    void UpdateCommands();
    void OnSubWindowActivated(QMdiSubWindow* w);

    QMdiArea* m_mdi = nullptr;
    QTcpServer* m_listener = nullptr;
    std::vector<std::unique_ptr<Client>> m_clients;
    struct Actions;
    std::unique_ptr<Actions> m_actions;
};

}  // namespace tovrelle
