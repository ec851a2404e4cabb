#include "tilepanel/gui/CMainFrame.h"

#include "data/CMsg.h"
#include "platform/FileDialogs.h"
#include "platform/LocalRequest.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/TcpPeerUser.h"
#include "platform/gui/LockIndicators.h"
#include "platform/gui/QtFileDialogs.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TileMessageStream.h"
#include "tilepanel/gui/CTovrelleView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolBar>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace tovrelle {

namespace {

// A tile window: one view of one document; closing it releases the
// document's attachment with the last view.
class CChildFrame : public QMdiSubWindow {
public:
    CChildFrame(CTovrelleView* view, const QString& key, QWidget* parent)
        : QMdiSubWindow(parent), m_key(key)
    {
        setWidget(view);
        setAttribute(Qt::WA_DeleteOnClose);
        resize(1000, 600);
    }
    const QString& Key() const { return m_key; }

private:
    QString m_key;
};

// The title of a mapping name: its file title (the name itself when it has
// no folder part or extension).
QString TitleOfKey(const QString& key)
{
    const QFileInfo fi(key);
    const QString base = fi.completeBaseName();
    return base.isEmpty() ? key : base;
}

}  // namespace

struct CMainFrame::Client {
    QIODevice* socket = nullptr;
    CMsgStream stream;
    // A record's message box runs a nested event loop inside the reading
    // handler; what arrives or ends meanwhile is only noted here and dealt
    // with by that handler once the box is gone, so a connection is never
    // removed while a handler of its socket is on the stack.
    bool reading = false;
    bool moreArrived = false;
    bool peerGone = false;
};

struct CMainFrame::Actions {
    QAction *fileNew, *open, *close, *save, *saveAs, *print, *preview, *printSetup, *exit;
    QAction *large, *small, *view3d, *multi, *setup;
    QAction *newWindow, *cascade, *tile, *arrange, *about;
    QAction *toolbar, *statusBar;
    QAction* recentPlaceholder;
    std::vector<QAction*> recent;
    QMenu *fileEmpty, *viewEmpty, *file, *view, *window, *help;
    bool documentMenus = false;
    QPrinter printer;
};

namespace {

// Tovrelle's recent files: the profile's "Recent File List", "File1".."File4".
constexpr int kRecentFiles = 4;
constexpr const char* kRecentSection = "Recent File List";

// Drops a connection at once, unsent bytes and all (a QIODevice has no abort).
void Abort(QIODevice* socket)
{
    if (auto* t = qobject_cast<QTcpSocket*>(socket))
        t->abort();
    else if (auto* l = qobject_cast<QLocalSocket*>(socket))
        l->abort();
}

}  // namespace

CMainFrame::CMainFrame(int port, QWidget* parent)
    : QMainWindow(parent), m_actions(std::make_unique<Actions>())
{
    Build();
    m_listener = new QTcpServer(this);
    if (!m_listener->listen(QHostAddress::LocalHost, quint16(port))) {
        msg::Report("ソケット作成失敗");
    } else {
        connect(m_listener, &QTcpServer::newConnection, this, &CMainFrame::AcceptClient);
    }
}

CMainFrame::CMainFrame(const std::filesystem::path& socket, QWidget* parent)
    : QMainWindow(parent), m_actions(std::make_unique<Actions>())
{
    Build();
    m_localListener = new QLocalServer(this);
    m_localListener->setSocketOptions(QLocalServer::UserAccessOption);
    // The socket takes its name only once it listens: it is made under a
    // name of this process in the same folder and then renamed, so that
    // Falvora, which connects as soon as the name appears, is answered on
    // that first try (bound but not yet listening, it would be refused).
    const std::filesystem::path making =
        socket.empty() ? socket
                       : std::filesystem::path(socket.string() + "." + std::to_string(::getpid()));
    bool listening = !socket.empty() && localreq::ClaimSocketPath(socket);
    if (listening) {
        QLocalServer::removeServer(QString::fromStdString(making.string()));
        if (m_localListener->listen(QString::fromStdString(making.string()))) {
            if (::rename(making.c_str(), socket.c_str()) != 0) {
                m_localListener->close();
                listening = false;
            }
        } else {
            // A name too long for a socket with the process added: the name itself.
            listening = m_localListener->listen(QString::fromStdString(socket.string()));
        }
    }
    struct stat st {};
    if (listening && ::lstat(socket.c_str(), &st) != 0) {
        m_localListener->close();
        listening = false;
    }
    if (!listening) {
        msg::Report("ソケット作成失敗");
    } else {
        m_socketPath = socket;
        m_socketDevice = std::uint64_t(st.st_dev);
        m_socketInode = std::uint64_t(st.st_ino);
        connect(m_localListener, &QLocalServer::newConnection, this,
                &CMainFrame::AcceptLocalClient);
    }
}

void CMainFrame::Build()
{
    setWindowTitle(APP_TITLE);
    resize(1000, 700);
    filedialog::InstallQtFileDialogs(this);
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    const platform::Profile profile("Tovrelle");
    for (int i = 1; i <= kRecentFiles; ++i) {
        const std::string f = profile.GetString(kRecentSection, "File" + std::to_string(i), "");
        if (!f.empty())
            m_recent.push_back(f);
    }
    BuildMenus();
    statusBar()->showMessage("Ready");
    dialogs::AddLockIndicators(*statusBar());
    UpdateCommands();
}

CMainFrame::~CMainFrame()
{
    // The socket file goes with the panel, unless another panel's has
    // replaced it meanwhile.
    struct stat st {};
    if (!m_socketPath.empty() && ::lstat(m_socketPath.c_str(), &st) == 0 &&
        std::uint64_t(st.st_dev) == m_socketDevice && std::uint64_t(st.st_ino) == m_socketInode)
        ::unlink(m_socketPath.c_str());
    for (auto& c : m_clients) c->socket->disconnect(this);
    // A frame destroyed while shown hides its tile windows on the way out;
    // the area's activation signals must not reach this half-gone frame.
    m_mdi->disconnect(this);
}

bool CMainFrame::Listening() const
{
    return m_listener ? m_listener->isListening()
                      : m_localListener && m_localListener->isListening();
}

quint16 CMainFrame::Port() const { return m_listener ? m_listener->serverPort() : 0; }

void CMainFrame::AcceptClient()
{
    while (m_listener->hasPendingConnections()) {
        QTcpSocket* s = m_listener->nextPendingConnection();
        if (!s) {
            msg::Report("ソケット接続失敗");
            continue;
        }
        // Any local user can reach a TCP port: only the panel's own user is
        // served; anybody else is disconnected before a byte is read.
        if (!platform::TcpPeerIsThisUser(s->peerAddress().toIPv4Address(), s->peerPort(),
                                         s->localAddress().toIPv4Address(), s->localPort())) {
            ++m_refused;
            s->abort();
            s->deleteLater();
            continue;
        }
        AddClient(s);
    }
}

void CMainFrame::AcceptLocalClient()
{
    while (m_localListener->hasPendingConnections()) {
        if (QLocalSocket* s = m_localListener->nextPendingConnection())
            AddClient(s);
        else
            msg::Report("ソケット接続失敗");
    }
}

void CMainFrame::AddClient(QIODevice* s)
{
    auto client = std::make_unique<Client>();
    client->socket = s;
    Client* raw = client.get();
    m_clients.push_back(std::move(client));
    connect(s, &QIODevice::readyRead, this, [this, raw] { ReceiveMessages(raw); });
    // A peer that goes without a closing record is removed as well.
    auto gone = [this, raw] { PeerGone(raw); };
    if (auto* t = qobject_cast<QTcpSocket*>(s))
        connect(t, &QTcpSocket::disconnected, this, gone);
    else if (auto* l = qobject_cast<QLocalSocket*>(s))
        connect(l, &QLocalSocket::disconnected, this, gone);
    if (s->bytesAvailable() > 0)
        ReceiveMessages(raw);
}

void CMainFrame::ReceiveMessages(Client* client)
{
    const auto known = std::find_if(m_clients.begin(), m_clients.end(),
                                    [client](const auto& c) { return c.get() == client; });
    if (known == m_clients.end())
        return;
    if (client->reading) {
        client->moreArrived = true;
        return;
    }
    client->reading = true;
    bool end = false;
    do {
        client->moreArrived = false;
        const QByteArray bytes = client->socket->readAll();
        const auto items = client->stream.Feed(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
        for (const CMsgStream::Item& item : items) {
            if (item.kind == CMsgStream::Kind::Record) {
                ShowReceivedData(item.msg);
                continue;
            }
            if (item.kind == CMsgStream::Kind::Error)
                msg::Report("受信エラー");
            end = true;
            break;
        }
    } while (client->moreArrived && !end);
    client->reading = false;
    if (end || client->peerGone)
        CloseClient(client);
}

void CMainFrame::PeerGone(Client* client)
{
    const auto known = std::find_if(m_clients.begin(), m_clients.end(),
                                    [client](const auto& c) { return c.get() == client; });
    if (known == m_clients.end())
        return;
    client->peerGone = true;
    // Records sent before the end are still shown; the reading handler, when
    // one is running, closes the connection when it is done.
    ReceiveMessages(client);
}

void CMainFrame::CloseClient(Client* client)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [client](const auto& c) { return c.get() == client; });
    if (it == m_clients.end() || client->reading)
        return;
    std::unique_ptr<Client> owned = std::move(*it);
    m_clients.erase(it);
    owned->socket->disconnect(this);
    Abort(owned->socket);
    owned->socket->deleteLater();
}

std::vector<CTovrelleView*> CMainFrame::Views() const
{
    std::vector<CTovrelleView*> views;
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (auto* v = qobject_cast<CTovrelleView*>(w->widget()))
            views.push_back(v);
    return views;
}

CTovrelleView* CMainFrame::ActiveView() const
{
    QMdiSubWindow* w = m_mdi->activeSubWindow();
    return w ? qobject_cast<CTovrelleView*>(w->widget()) : nullptr;
}

CTovrelleView* CMainFrame::FindView(const std::string& key) const
{
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        auto* child = dynamic_cast<CChildFrame*>(w);
        if (child && child->Key() == QString::fromStdString(key))
            return qobject_cast<CTovrelleView*>(w->widget());
    }
    return nullptr;
}

void CMainFrame::ShowReceivedData(const CMsg& msg)
{
    const std::string key = msg.m_info1.mappingName;
    if (CTovrelleView* view = FindView(key)) {
        view->Doc().UpdateFromMessage(msg);
        QMdiSubWindow* sub = nullptr;
        for (QWidget* w = view; w; w = w->parentWidget())
            if (auto* s = qobject_cast<QMdiSubWindow*>(w)) {
                sub = s;
                break;
            }
        if (sub) {
            // Activated without a second drawing, then drawn with the new
            // display settings once.
            sub->showNormal();
            m_lastActivated = sub;
            m_mdi->setActiveSubWindow(sub);
            view->OnActivateView();
        }
    } else {
        auto doc = std::make_shared<CTovrelleDoc>();
        doc->TakeMessage(msg);
        AddWindow(std::move(doc), key);
        AddRecentFile(key);
    }
    raise();
    activateWindow();
    UpdateCommands();
}

CTovrelleView* CMainFrame::AddWindow(std::shared_ptr<CTovrelleDoc> doc, const std::string& key)
{
    auto* created = new CTovrelleView(std::move(doc));
    connect(created, &CTovrelleView::CommandStateChanged, this, &CMainFrame::UpdateCommands);
    auto* child = new CChildFrame(created, QString::fromStdString(key), m_mdi);
    child->setWindowTitle(TitleOfKey(QString::fromStdString(key)));
    // Once the window is gone from the area's list.
    connect(child, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [this] { UpdateCommands(); }); });
    m_mdi->addSubWindow(child);
    created->OnInitialUpdate();  // draws the panel
    child->show();
    m_lastActivated = child;
    m_mdi->setActiveSubWindow(child);
    UpdateCommands();
    return created;
}

void CMainFrame::OnFileNew()
{
    // Untitled documents are named as the document template names them.
    AddWindow(std::make_shared<CTovrelleDoc>(), "TovP" + std::to_string(++m_untitled));
}

void CMainFrame::OpenDocumentFile(const std::string& path)
{
    if (path.empty())
        return;
    if (CTovrelleView* view = FindView(path)) {
        for (QWidget* w = view; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                m_mdi->setActiveSubWindow(sub);
                break;
            }
    } else {
        AddWindow(std::make_shared<CTovrelleDoc>(), path);
    }
    AddRecentFile(path);
}

void CMainFrame::AddRecentFile(const std::string& path)
{
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), path), m_recent.end());
    m_recent.insert(m_recent.begin(), path);
    if (m_recent.size() > std::size_t(kRecentFiles))
        m_recent.resize(std::size_t(kRecentFiles));
    platform::Profile profile("Tovrelle");
    for (int i = 1; i <= kRecentFiles; ++i)
        profile.WriteString(kRecentSection, "File" + std::to_string(i),
                            std::size_t(i) <= m_recent.size() ? m_recent[std::size_t(i - 1)] : "");
    profile.Sync();
    FillRecentFiles();
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* w)
{
    // A tile window that comes forward draws its panel afresh; the same
    // window again (the program itself was activated after another one) has
    // nothing new to draw: a panel is drawn once per change.
    if (w && w != m_lastActivated) {
        m_lastActivated = w;
        if (auto* v = qobject_cast<CTovrelleView*>(w->widget()))
            v->OnActivateView();
    }
    UpdateCommands();
}

void CMainFrame::BuildMenus()
{
    Actions& a = *m_actions;
    auto act = [this](const QString& text, auto fn, const QKeySequence& key = {}) {
        auto* x = new QAction(text, this);
        if (!key.isEmpty())
            x->setShortcut(key);
        connect(x, &QAction::triggered, this, fn);
        return x;
    };
    auto onView = [this](void (CTovrelleView::*fn)()) {
        return [this, fn] {
            if (CTovrelleView* v = ActiveView())
                (v->*fn)();
            UpdateCommands();
        };
    };
    a.fileNew = act("&New", [this] { OnFileNew(); }, QKeySequence("Ctrl+N"));
    a.open = act("&Open...", [this] {
        // The framework's Open: only a file that exists opens a window.
        filedialog::FileRequest r;
        r.save = false;
        r.filter = "All Files(*.*)|*.*||";
        r.mustExist = true;
        if (const auto a = filedialog::Ask(r))
            OpenDocumentFile(a->path);
    }, QKeySequence("Ctrl+O"));
    a.close = act("&Close", [this] {
        if (QMdiSubWindow* w = m_mdi->activeSubWindow())
            w->close();
    });
    a.save = act("&Save", onView(&CTovrelleView::OnFileSave), QKeySequence("Ctrl+S"));
    a.saveAs = act("Save &As...", onView(&CTovrelleView::OnFileSave));
    a.print = act("&Print...", [this] {
        CTovrelleView* v = ActiveView();
        if (!v)
            return;
        QPrintDialog dlg(&m_actions->printer, this);
        if (dlg.exec() == QDialog::Accepted)
            v->Print(m_actions->printer);
    }, QKeySequence("Ctrl+P"));
    a.preview = act("Print Pre&view", [this] {
        CTovrelleView* v = ActiveView();
        if (!v)
            return;
        QPrintPreviewDialog dlg(&m_actions->printer, this);
        connect(&dlg, &QPrintPreviewDialog::paintRequested, this,
                [v](QPrinter* p) { v->Print(*p); });
        dlg.exec();
    });
    a.printSetup = act("P&rint Setup...", [this] {
        QPageSetupDialog dlg(&m_actions->printer, this);
        dlg.exec();
    });
    a.exit = act("E&xit", [this] { close(); });
    a.large = act("Large size Image", onView(&CTovrelleView::OnLargeImage));
    a.small = act("Small size Image", onView(&CTovrelleView::OnSmallImage));
    a.view3d = act("3D Image", onView(&CTovrelleView::On3DImage));
    a.multi = act("Multi Wave Display", onView(&CTovrelleView::OnMultiWave));
    a.setup = act("Frame setup", onView(&CTovrelleView::OnFrameSetup));
    for (QAction* x : {a.large, a.small, a.view3d, a.multi}) x->setCheckable(true);
    a.newWindow = act("&New Window", [this] {
        // A second window of the active document: it shares the document's
        // attachment, which goes with the document's last window.
        auto* active = dynamic_cast<CChildFrame*>(m_mdi->activeSubWindow());
        CTovrelleView* v = ActiveView();
        if (!active || !v)
            return;
        AddWindow(v->SharedDoc(), active->Key().toStdString());
    });
    a.cascade = act("&Cascade", [this] { m_mdi->cascadeSubWindows(); });
    a.tile = act("&Tile", [this] { TileWindows(); });
    a.arrange = act("&Arrange Icons", [this] { ArrangeIcons(); });
    a.about = act("Falvora-Tile Version Information", [this] {
        QMessageBox::about(this, "About Tovrelle",
                           "Falvora-Tile\nTovrelle, the tile panel of the Falvora suite.");
    });
    // Ctrl+N and Ctrl+O work with either set of menus shown.
    addAction(a.fileNew);
    addAction(a.open);
    a.recentPlaceholder = new QAction("Recent File", this);
    a.recentPlaceholder->setEnabled(false);

    QToolBar* bar = addToolBar("Toolbar");
    bar->setObjectName("Toolbar");
    a.toolbar = bar->toggleViewAction();
    a.toolbar->setText("&Toolbar");
    a.statusBar = new QAction("&Status Bar", this);
    a.statusBar->setCheckable(true);
    a.statusBar->setChecked(true);
    connect(a.statusBar, &QAction::toggled, statusBar(), &QWidget::setVisible);

    // Without a document.
    a.fileEmpty = new QMenu("&File", this);
    a.fileEmpty->addAction(a.fileNew);
    a.fileEmpty->addAction(a.open);
    a.fileEmpty->addSeparator();
    a.fileEmpty->addAction(a.printSetup);
    a.fileEmpty->addSeparator();
    a.fileEmpty->addAction(a.recentPlaceholder);
    a.fileEmpty->addSeparator();
    a.fileEmpty->addAction(a.exit);
    a.viewEmpty = new QMenu("&View", this);
    a.viewEmpty->addAction(a.toolbar);
    a.viewEmpty->addAction(a.statusBar);
    // With one.
    a.file = new QMenu("&File", this);
    for (QAction* x : {a.close, a.save, a.saveAs}) a.file->addAction(x);
    a.file->addSeparator();
    for (QAction* x : {a.print, a.preview, a.printSetup}) a.file->addAction(x);
    a.file->addSeparator();
    a.file->addAction(a.exit);
    a.view = new QMenu("&View", this);
    for (QAction* x : {a.large, a.small, a.view3d, a.multi, a.setup}) a.view->addAction(x);
    a.view->addSeparator();
    a.view->addAction(a.toolbar);
    a.view->addAction(a.statusBar);
    a.window = new QMenu("&Window", this);
    for (QAction* x : {a.newWindow, a.cascade, a.tile, a.arrange}) a.window->addAction(x);
    a.help = new QMenu("&Help", this);
    a.help->addAction(a.about);
    FillRecentFiles();
    ShowMenus(false);

    bar->addAction(a.save);
    bar->addSeparator();
    bar->addAction(a.print);
    bar->addSeparator();
    for (QAction* x : {a.large, a.small, a.view3d, a.multi}) bar->addAction(x);
    bar->addSeparator();
    bar->addAction(a.setup);
    bar->addSeparator();
    bar->addAction(a.about);
    for (QMenu* m : {a.fileEmpty, a.viewEmpty, a.file, a.view, a.window})
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
}

int CMainFrame::ArrangeIcons()
{
    const int areaWidth = m_mdi->viewport()->width();
    int x = 0, bottom = m_mdi->viewport()->height(), rowHeight = 0;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized())
            continue;
        const QSize s = w->size();
        if (x > 0 && x + s.width() > areaWidth) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        w->move(x, bottom - s.height());
        x += s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
    return m_mdi->viewport()->height() - bottom + rowHeight;
}

void CMainFrame::TileWindows()
{
    // The open windows from the top of the stacking order (the active one)
    // down; the minimised ones keep a row along the bottom.
    std::vector<QMdiSubWindow*> open;
    const QList<QMdiSubWindow*> stack = m_mdi->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (!(*it)->isMinimized() && (*it)->isVisible())
            open.push_back(*it);
    const int height = m_mdi->viewport()->height() - ArrangeIcons();
    const int width = m_mdi->viewport()->width();
    const int total = int(open.size());
    if (total == 0 || height <= 0)
        return;
    // Rows and columns as a square root gives them, exchanged so that few
    // windows lie one above the other; the last column takes the rest.
    int columns = std::max(1, int(std::sqrt(double(total))));
    int rows = total / columns;
    const int xsize = width / columns;
    std::size_t i = 0;
    for (int c = 1, x = 0; c <= columns && i < open.size(); ++c, x += xsize) {
        if (c == columns)
            rows = total - int(i);
        const int ysize = height / rows;
        for (int r = 1, y = 0; r <= rows && i < open.size(); ++r, ++i, y += ysize) {
            open[i]->showNormal();
            open[i]->setGeometry(x, y, xsize, ysize);
        }
    }
}

void CMainFrame::ShowMenus(bool document)
{
    Actions& a = *m_actions;
    QMenuBar* bar = menuBar();
    if (!bar->actions().isEmpty() && a.documentMenus == document)
        return;
    a.documentMenus = document;
    bar->clear();
    if (document) {
        for (QMenu* m : {a.file, a.view, a.window, a.help}) bar->addMenu(m);
    } else {
        for (QMenu* m : {a.fileEmpty, a.viewEmpty, a.help}) bar->addMenu(m);
    }
}

void CMainFrame::FillRecentFiles()
{
    // The files take the place of the grey "Recent File" entry: "&1 name" ...
    Actions& a = *m_actions;
    for (QAction* x : a.recent) {
        a.fileEmpty->removeAction(x);
        x->deleteLater();
    }
    a.recent.clear();
    a.recentPlaceholder->setVisible(m_recent.empty());
    for (std::size_t i = 0; i < m_recent.size(); ++i) {
        const std::string path = m_recent[i];
        auto* x = new QAction(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(path)), this);
        connect(x, &QAction::triggered, this, [this, path] { OpenDocumentFile(path); });
        a.fileEmpty->insertAction(a.recentPlaceholder, x);
        a.recent.push_back(x);
    }
}

void CMainFrame::UpdateCommands()
{
    Actions& a = *m_actions;
    CTovrelleView* v = ActiveView();
    ShowMenus(!m_mdi->subWindowList().isEmpty());
    for (QAction* x : {a.close, a.save, a.saveAs, a.print, a.preview, a.large, a.small, a.view3d,
                       a.multi, a.newWindow, a.cascade, a.tile, a.arrange})
        x->setEnabled(v != nullptr);
    const int mode = v ? v->Mode() : -1;
    a.large->setChecked(mode == 0);
    a.small->setChecked(mode == 1);
    a.view3d->setChecked(mode == 2);
    a.multi->setChecked(mode == 3);
    a.setup->setEnabled(v && v->CanFrameSetup());
    // The title names the active document, as the frame of several
    // documents does: "Falvora-Tile - name".
    const QMdiSubWindow* active = m_mdi->activeSubWindow();
    setWindowTitle(active ? QString(APP_TITLE) + " - " + active->windowTitle()
                          : QString(APP_TITLE));
}

}  // namespace tovrelle
