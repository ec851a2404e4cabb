#include "tilepanel/gui/CMainFrame.h"

#include "data/CMsg.h"
#include "platform/MessageReport.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TileMessageStream.h"
#include "tilepanel/gui/CTovrelleView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeySequence>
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
#include <QToolBar>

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
    QTcpSocket* socket = nullptr;
    CMsgStream stream;
};

struct CMainFrame::Actions {
    QAction *close, *save, *saveAs, *print, *preview, *printSetup, *exit;
    QAction *large, *small, *view3d, *multi, *setup;
    QAction *newWindow, *cascade, *tile, *arrange, *about;
    QPrinter printer;
};

CMainFrame::CMainFrame(int port, QWidget* parent)
    : QMainWindow(parent), m_actions(std::make_unique<Actions>())
{
    setWindowTitle(APP_TITLE);
    resize(1000, 700);
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    BuildMenus();
    statusBar()->showMessage("Ready");

    m_listener = new QTcpServer(this);
    if (!m_listener->listen(QHostAddress::LocalHost, quint16(port))) {
        msg::Report("ソケット作成失敗");
    } else {
        connect(m_listener, &QTcpServer::newConnection, this, &CMainFrame::AcceptClient);
    }
    UpdateCommands();
}

CMainFrame::~CMainFrame()
{
    for (auto& c : m_clients) c->socket->disconnect(this);
}

bool CMainFrame::Listening() const { return m_listener->isListening(); }
quint16 CMainFrame::Port() const { return m_listener->serverPort(); }

void CMainFrame::AcceptClient()
{
    while (m_listener->hasPendingConnections()) {
        QTcpSocket* s = m_listener->nextPendingConnection();
        if (!s) {
            msg::Report("ソケット接続失敗");
            continue;
        }
        auto client = std::make_unique<Client>();
        client->socket = s;
        Client* raw = client.get();
        m_clients.push_back(std::move(client));
        connect(s, &QTcpSocket::readyRead, this, [this, raw] { ReceiveMessages(raw); });
        // A peer that goes without a closing record is removed as well.
        connect(s, &QTcpSocket::disconnected, this, [this, raw] {
            ReceiveMessages(raw);
            CloseClient(raw);
        });
        if (s->bytesAvailable() > 0)
            ReceiveMessages(raw);
    }
}

void CMainFrame::ReceiveMessages(Client* client)
{
    const auto known = std::find_if(m_clients.begin(), m_clients.end(),
                                    [client](const auto& c) { return c.get() == client; });
    if (known == m_clients.end())
        return;
    const QByteArray bytes = client->socket->readAll();
    const auto items = client->stream.Feed(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      std::size_t(bytes.size())));
    for (const CMsgStream::Item& item : items) {
        if (item.kind == CMsgStream::Kind::Record) {
            ShowReceivedData(item.msg);
            continue;
        }
        if (item.kind == CMsgStream::Kind::Error)
            msg::Report("受信エラー");
        CloseClient(client);
        return;
    }
}

void CMainFrame::CloseClient(Client* client)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [client](const auto& c) { return c.get() == client; });
    if (it == m_clients.end())
        return;
    std::unique_ptr<Client> owned = std::move(*it);
    m_clients.erase(it);
    owned->socket->disconnect(this);
    owned->socket->abort();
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
            sub->showNormal();
            if (m_mdi->activeSubWindow() == sub)
                view->OnActivateView();
            else
                m_mdi->setActiveSubWindow(sub);
        }
    } else {
        auto doc = std::make_shared<CTovrelleDoc>();
        doc->TakeMessage(msg);
        auto* created = new CTovrelleView(doc);
        connect(created, &CTovrelleView::CommandStateChanged, this, &CMainFrame::UpdateCommands);
        auto* child = new CChildFrame(created, QString::fromStdString(key), m_mdi);
        child->setWindowTitle(TitleOfKey(QString::fromStdString(key)));
        m_mdi->addSubWindow(child);
        created->OnInitialUpdate();
        child->show();
        m_mdi->setActiveSubWindow(child);
    }
    raise();
    activateWindow();
    UpdateCommands();
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* w)
{
    if (w)
        if (auto* v = qobject_cast<CTovrelleView*>(w->widget()))
            v->OnActivateView();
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
        auto* created = new CTovrelleView(v->SharedDoc());
        connect(created, &CTovrelleView::CommandStateChanged, this, &CMainFrame::UpdateCommands);
        auto* child = new CChildFrame(created, active->Key(), m_mdi);
        child->setWindowTitle(active->windowTitle());
        m_mdi->addSubWindow(child);
        created->OnInitialUpdate();
        child->show();
        m_mdi->setActiveSubWindow(child);
    });
    a.cascade = act("&Cascade", [this] { m_mdi->cascadeSubWindows(); });
    a.tile = act("&Tile", [this] { m_mdi->tileSubWindows(); });
    a.arrange = act("&Arrange Icons", [this] { m_mdi->tileSubWindows(); });
    a.about = act("Falvora-Tile Version Information", [this] {
        QMessageBox::about(this, "About Tovrelle",
                           "Falvora-Tile\nTovrelle, the tile panel of the Falvora suite.");
    });

    QMenu* file = menuBar()->addMenu("&File");
    for (QAction* x : {a.close, a.save, a.saveAs}) file->addAction(x);
    file->addSeparator();
    for (QAction* x : {a.print, a.preview, a.printSetup}) file->addAction(x);
    file->addSeparator();
    file->addAction(a.exit);
    QMenu* viewMenu = menuBar()->addMenu("&View");
    for (QAction* x : {a.large, a.small, a.view3d, a.multi, a.setup}) viewMenu->addAction(x);
    viewMenu->addSeparator();
    QToolBar* bar = addToolBar("Toolbar");
    bar->setObjectName("Toolbar");
    viewMenu->addAction(bar->toggleViewAction());
    QAction* statusToggle = new QAction("&Status Bar", this);
    statusToggle->setCheckable(true);
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
    viewMenu->addAction(statusToggle);
    QMenu* window = menuBar()->addMenu("&Window");
    for (QAction* x : {a.newWindow, a.cascade, a.tile, a.arrange}) window->addAction(x);
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(a.about);

    bar->addAction(a.save);
    bar->addSeparator();
    bar->addAction(a.print);
    bar->addSeparator();
    for (QAction* x : {a.large, a.small, a.view3d, a.multi}) bar->addAction(x);
    bar->addSeparator();
    bar->addAction(a.setup);
    bar->addSeparator();
    bar->addAction(a.about);
    for (QMenu* m : {file, viewMenu, window})
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
}

void CMainFrame::UpdateCommands()
{
    Actions& a = *m_actions;
    CTovrelleView* v = ActiveView();
    for (QAction* x : {a.close, a.save, a.saveAs, a.print, a.preview, a.large, a.small, a.view3d,
                       a.multi, a.newWindow, a.cascade, a.tile, a.arrange})
        x->setEnabled(v != nullptr);
    const int mode = v ? v->Mode() : -1;
    a.large->setChecked(mode == 0);
    a.small->setChecked(mode == 1);
    a.view3d->setChecked(mode == 2);
    a.multi->setChecked(mode == 3);
    a.setup->setEnabled(v && v->CanFrameSetup());
}

}  // namespace tovrelle
