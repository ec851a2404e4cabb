#include "falvora/gui/CMainFrame.h"

#include "app/CTarqoApp.h"
#include "platform/Folders.h"
#include "platform/LocalRequest.h"
#include "app/ToolbarStateFile.h"
#include "falvora/gui/CDlgUserApp.h"
#include "falvora/gui/CMenuBitmap.h"
#include "falvora/gui/CMenuEx.h"
#include "falvora/gui/CSplashWnd.h"
#include "falvora/gui/CommandActions.h"
#include "falvora/gui/CommandPictures.h"
#include "falvora/gui/MainToolBar.h"
#include "falvora/gui/SidePanelLinks.h"
#include "falvora/gui/WindowFolders.h"
#include "data/ReaderRegistry.h"
#include "platform/TextFile.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CMemListView.h"
#include "falvora/gui/CanvasImageCommand.h"
#include "platform/MessageReport.h"
#include "view/CanvasFile.h"
#include "view/UnsavedWork.h"
#include "view/CanvasInteraction.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "view/gui/CCanvasDocument.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CDlgCanvasMap.h"
#include "view/gui/CTarqoView.h"
#include "data/CRmData.h"
#include "derive/Derivation.h"
#include "export/gui/ExportCommands.h"
#include "platform/gui/ModalOwner.h"
#include "platform/gui/QtFileDialogs.h"
#include "platform/gui/ReadableWindows.h"
#include "view/gui/WindowSetup.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QGuiApplication>
#include <QSessionManager>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

// The erase mode's click: erases the block under a canvas point of the
// measurement's image, then its images and waves follow.
void EraseAtCanvasPoint(CRmData& data, QPoint canvasPoint)
{
    data.EraseBlock(view::CanvasOffsetToPixel(canvasPoint - data.GetPosition(), data.GetZoom()));
    for (const auto& img : data.m_images) img->Update(data.m_info);
    for (const auto& w : data.m_waves) w->Compute(data.m_info);
}

CMainFrame*& MainFrameSlot()
{
    static CMainFrame* frame = nullptr;
    return frame;
}

constexpr const char* kSettings = "Settings";

// Show states of the stored placement.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the pane of the main window the user activated last: a mouse press
// anywhere in one of the panes, or the keyboard focus moved into one by the
// user (Tab, Backtab, a mnemonic). The focus set by the program itself (a
// page focusing its own button after a click elsewhere) changes nothing.
class ActivePaneWatch : public QObject {
public:
    ActivePaneWatch(QObject* owner, std::initializer_list<QWidget*> panes) : QObject(owner)
    {
        for (QWidget* pane : panes) m_panes.emplace_back(pane);
        qApp->installEventFilter(this);
    }
    QWidget* Active() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            Take(watched);
            break;
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                Take(watched);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Take(QObject* watched)
    {
        if (!watched->isWidgetType())
            return;
        auto* w = static_cast<QWidget*>(watched);
        for (const QPointer<QWidget>& pane : m_panes)
            if (pane && (w == pane || pane->isAncestorOf(w))) {
                m_active = pane;
                return;
            }
    }

    std::vector<QPointer<QWidget>> m_panes;
    QPointer<QWidget> m_active;
};

}  // namespace

QWidget* CMainFrame::ActivePane() const
{
    return m_paneWatch ? static_cast<ActivePaneWatch*>(m_paneWatch)->Active() : nullptr;
}

bool CMainFrame::CanvasActive() const
{
    return m_view && ActivePane() == m_view;
}

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(MAIN_WINDOW_CLASS);
    setWindowTitle("Falvora");
    resize(1200, 900);
    setAcceptDrops(true);
    if (!MainFrameSlot())
        MainFrameSlot() = this;

    m_actions = new CommandActions(this);
    connect(m_actions, &CommandActions::commandTriggered, this,
            [this](CommandId id) { OnCommand(id); });

    CreateClient();
    m_paneWatch = new ActivePaneWatch(this, {m_memList, m_infoView, m_view});
    // The application's commands, then the document's (canvas, windows).
    InitCommands();
    m_commands.SetFallback(&m_view->Doc().Commands());
    WindowSetup windows{m_view->Doc(), m_view->Windows(), m_view};
    RegisterWindowFolders(windows);
    ConnectSidePanels(*this, *static_cast<CMemListView*>(m_memList),
                      *static_cast<CInfoSheet*>(m_infoView));
    BindPassedOnCommands();
    FitLeftColumn();
    RegisterCanvasImageCommand(*m_view);
    // An erase stroke erases the target's pixels; a selection rectangle
    // exports the movie of its area.
    m_view->SetEraseHandler([](CRmData& d, QPoint p) { EraseAtCanvasPoint(d, p); });
    m_view->SetAreaExportHandler([this](const QRect& area) { ExportAreaAvi(*m_view, area); });
    // New measurements of the derivations and imports join the canvas.
    derive::SetAddDataHook([this](std::unique_ptr<CRmData> d) { m_view->AddData(std::move(d)); });
    filedialog::InstallQtFileDialogs(this);
    CreateMenuAndToolBar();
    CSplashWnd::ShowSplashScreen(this);

    m_opener.open = [this](const std::string& path) { m_view->OpenDataFile(path); };
    m_opener.openCanvas = [this](const std::string& path) {
        CCanvasDocument::Of(*m_view).Open(path);
    };
    m_opener.openWithGains = [this](const std::string& path, const GainInfo& g) {
        m_view->OpenDataFileWithGains(path, g.monitorGain, g.imageGain, g.waveGain, g.frame,
                                      g.imageOffset, g.waveOffset);
    };

    // The states follow the data; the toolbar is kept current by a light
    // timer, as the idle update did.
    connect(m_view, &CTarqoView::dataListChanged, this, [this] { UpdateCommandStates(); });
    // Every document begins (start, New, Open) with the canvas map open.
    const auto openCanvasMap = [this] {
        CDlgCanvasMap& map = CDlgCanvasMap::Of(*m_view);
        // Before the main window is on the screen the window manager does not
        // know it and would not keep the map above it: the map waits off the
        // screen and comes on right after the main window.
        if (!isVisible() && !map.IsOpen()) {
            map.setAttribute(Qt::WA_DontShowOnScreen);
            m_canvasMapWaits = true;
        }
        if (!map.IsOpen())
            map.Toggle();
    };
    connect(m_view, &CTarqoView::documentStarted, this, openCanvasMap);
    // The end of the desktop session asks about unsaved work as the close box does.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) { OnCommitDataRequest(manager); });
    openCanvasMap();
    // The first document's title, as New and Open show theirs.
    CCanvasDocument::Of(*m_view).ShowTitle();
    // Placing the frame after the first restore of a window shown maximised
    // (see event()): it looks every 10 ms, for 3 s at most, for the normal
    // frame.
    m_restorePlacing = new QTimer(this);
    m_restorePlacing->setInterval(10);
    connect(m_restorePlacing, &QTimer::timeout, this, [this] {
        const int ticks = ++m_restoreTicks;
        const QMargins m = dialogs::FrameMargins(*this);
        if (windowState() != Qt::WindowNoState || ticks > 300) {
            m_restorePlacing->stop();
            return;
        }
        if (m.isNull() || m == m_maximisedMargins)
            return;  // the normal frame is still to come
        if (dialogs::FrameRect(*this) == m_restoredFrame) {
            m_restorePlacing->stop();
            return;
        }
        // The frame's size and its top-left corner (a top-level widget's
        // position is its frame's); up to three times, 100 ms apart, while
        // the window manager still answers with another place.
        if (m_restorePlaced == 0 || (m_restorePlaced < 3 && ticks % 10 == 0)) {
            ++m_restorePlaced;
            resize(m_restoredFrame.marginsRemoved(m).size());
            move(m_restoredFrame.topLeft());
        }
    });
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(300);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { UpdateCommandStates(); });
    m_idleTimer->start();
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The view goes after the frame's own members (it is a child window):
    // nothing it does while it goes may reach back into the frame.
    m_idleTimer->stop();
    if (m_helpMode)
        QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    disconnect(m_view, nullptr, this, nullptr);
    m_view->SetUserAppChooser({});
    m_view->SetStatusTextHandler({});
    m_view->SetHelpHandler({});
    derive::SetAddDataHook({});
    filedialog::UninstallQtFileDialogs();
    if (!m_placementSaved)
        SavePlacement();
    if (MainFrameSlot() == this)
        MainFrameSlot() = nullptr;
}

CMainFrame* CMainFrame::MainFrame()
{
    return MainFrameSlot();
}

void CMainFrame::CreateClient()
{
    // Left column: memory list above the information panel; canvas on the right.
    m_outer = new QSplitter(Qt::Horizontal, this);
    m_outer->setObjectName("OuterSplitter");
    m_outer->setChildrenCollapsible(false);
    m_inner = new QSplitter(Qt::Vertical, m_outer);
    m_inner->setObjectName("InnerSplitter");
    m_inner->setChildrenCollapsible(false);

    m_view = new CTarqoView(m_outer);
    m_view->setObjectName("CTarqoView");
    m_memList = new CMemListView(*m_view, m_inner);
    m_infoView = new CInfoSheet(*m_view, m_inner);

    for (QWidget* w : {static_cast<QWidget*>(m_memList), static_cast<QWidget*>(m_infoView),
                       static_cast<QWidget*>(m_view)})
        w->setMinimumSize(100, 100);
    m_inner->addWidget(m_memList);
    m_inner->addWidget(m_infoView);
    m_outer->addWidget(m_inner);
    m_outer->addWidget(m_view);
    m_outer->setSizes({300, 540});
    m_outer->setStretchFactor(1, 1);
    m_inner->setSizes({180, 500});
    setCentralWidget(m_outer);

    // "Send to special user" asks which user program to start; the view
    // reports in pane 1 and opens the program's help through the frame.
    m_view->SetUserAppChooser([this] { return CDlgUserApp::Choose(this); });
    m_view->SetStatusTextHandler(
        [this](const std::string& text) { SetStatusText(QString::fromStdString(text)); });
    m_view->SetHelpHandler([this] { OnHelp(); });
    // The canvas context menus show the pictures of the shared table.
    m_view->SetCommandIconSource(
        [](std::uint32_t id) { return CMenuBitmap::Instance().IconFor(id); });
}

void CMainFrame::CreateMenuAndToolBar()
{
    // The current user's toolbar when he chose one, else the default one.
    if (const auto flags = ToolbarStateFile::ReadForUser(TheApp().GetCurrentUser()))
        CreateUserToolBar(*flags);
    else
        CreateDefaultToolBar();

    CreateStatusBar();

    QMenuBar* bar = CMenuEx::LoadFrameMenu(*this, *m_actions);
    for (QMenu* popup : bar->findChildren<QMenu*>())
        connect(popup, &QMenu::aboutToShow, this, [this] {
            UpdateRecentFileMenu();
            UpdateCommandStates();
        });
    UpdateRecentFileMenu();
    RegisterCommandPictures();
    m_actions->RefreshIcons();

    // F1 opens the help, Shift+F1 too (the help button's command).
    QAction* help = m_actions->Action(ID_HELP);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    QAction* contextHelp = m_actions->Action(ID_CONTEXT_HELP);
    contextHelp->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    addAction(contextHelp);
}

void CMainFrame::RegisterCommandPictures()
{
    // The frame's pictures in table order, then those of the canvas view
    // (made just before); all go into the one shared table, first wins.
    for (const CommandPictureEntry& e : FRAME_COMMAND_PICTURES)
        CMenuEx::AddCommandBitmap(e.id, e.resourceId);
    for (const CommandId id : VIEW_COMMAND_PICTURES)
        CMenuBitmap::Instance().AddPicture(id, CommandPicture(id));
}

int CMainFrame::CreateDefaultToolBar()
{
    return MainToolBar::CreateDefaultToolBar(*this, *m_actions);
}

int CMainFrame::CreateUserToolBar(const std::array<int, kToolbarCommandCount>& showFlags)
{
    return MainToolBar::CreateUserToolBar(*this, *m_actions, showFlags);
}

void CMainFrame::CreateStatusBar()
{
    // Pane 0: prompts and help lines; pane 1: only what SetStatusText writes.
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    m_pane0 = new QLabel(IDLE_PROMPT, bar);
    m_pane0->setObjectName("StatusPane0");
    m_pane0->setMinimumWidth(400);
    m_pane1 = new QLabel(bar);
    m_pane1->setObjectName("StatusPane1");
    m_pane1->setMinimumWidth(600);
    bar->addWidget(m_pane0);
    bar->addWidget(m_pane1, 1);
}

void CMainFrame::SetStatusText(const QString& text)
{
    m_pane1->setText(text);
    m_pane1->repaint();
}

QString CMainFrame::StatusText() const
{
    return m_pane1->text();
}

QString CMainFrame::PromptText() const
{
    return m_pane0->text();
}

bool CMainFrame::event(QEvent* event)
{
    // The help line of the item under the pointer goes to pane 0 (the
    // status bar's own message would cover both panes).
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // The help mode's prompt stays until the mode ends.
        if (m_pane0 && !m_helpMode)
            m_pane0->setText(tip.isEmpty() ? QString(IDLE_PROMPT) : tip);
        return true;
    }
    // The frame of the window at its normal size, as the window manager
    // draws it, for the placement saved while the window is maximised (its
    // frame is thinner then). Each side keeps the widest seen, so a resize
    // that comes before the maximised state is known cannot narrow it.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible() &&
        windowState() == Qt::WindowNoState) {
        const QMargins m = dialogs::FrameMargins(*this);
        m_normalMargins = QMargins(std::max(m_normalMargins.left(), m.left()), std::max(m_normalMargins.top(), m.top()),
                                   std::max(m_normalMargins.right(), m.right()),
                                   std::max(m_normalMargins.bottom(), m.bottom()));
    }
    // A window shown maximised at the start got its normal place while its
    // frame was not known (or was the thinner maximised one): the first time
    // it comes back to the normal size, its frame goes to the stored place
    // once the window manager has drawn the normal frame around it.
    if (event->type() == QEvent::WindowStateChange && m_placeOnFirstRestore &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized) &&
        windowState() == Qt::WindowNoState) {
        m_placeOnFirstRestore = false;
        m_maximisedMargins = dialogs::FrameMargins(*this);
        m_restoreTicks = 0;
        m_restorePlaced = 0;
        m_restorePlacing->start();
    }
    if (event->type() == QEvent::Show && !event->spontaneous() && m_canvasMapWaits) {
        m_canvasMapWaits = false;
        QMetaObject::invokeMethod(
            this, [this] { dialogs::ShowHeld(CDlgCanvasMap::Of(*m_view)); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void CMainFrame::ShowStatusText(const QString& text)
{
    if (CMainFrame* frame = MainFrame())
        frame->SetStatusText(text);
}

void CMainFrame::ShowPlaced()
{
    platform::Profile& profile = TheApp().GetProfile();
    const int left = profile.GetInt(kSettings, "left", 0);
    const int top = profile.GetInt(kSettings, "top", 0);
    const int right = profile.GetInt(kSettings, "right", 1200);
    const int bottom = profile.GetInt(kSettings, "bottom", 900);
    const int showCmd = profile.GetInt(kSettings, "showCmd", 5);
    // A stored rectangle without area falls back to the default size. The
    // stored rectangle is the window's frame, title bar and borders included.
    const int width = right > left ? right - left : 1200;
    const int height = bottom > top ? bottom - top : 900;
    m_restoredFrame = QRect(left, top, width, height);
    dialogs::SetFrameRect(*this, m_restoredFrame);
    m_restoredClient = geometry();
    switch (showCmd) {
        case SW_SHOWMAXIMIZED:
            m_placeOnFirstRestore = true;
            showMaximized();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            showMinimized();
            break;
        default:
            show();
            break;
    }
    // Where the frame is known at once, the frame goes to the stored place
    // now (else once the window manager has framed the window).
    if (!isMaximized() && !isMinimized() && !dialogs::FrameMargins(*this).isNull())
        dialogs::SetFrameRect(*this, m_restoredFrame);
    // A stored place off this screen (or larger than it) comes inside it.
    dialogs::PlaceOnScreen(*this);
    // Showing gave the Control page's buttons and labels the room their
    // texts need (dialogs::InstallReadableWindows): the column follows.
    FitLeftColumn();
}

void CMainFrame::FitLeftColumn()
{
    // The left column is wide enough for the pages' widths ("TabPrm") with
    // the tab's frame, and for the Control page's rows at the widths they
    // ask for beside the page's scroll bar (and the frames of the tab and of
    // the scroll area on either side). It only widens: a column the user
    // made wider stays.
    auto* sheet = static_cast<CInfoSheet*>(m_infoView);
    const int control = sheet->Control().sizeHint().width() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                        4 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Before the first showing the sizes are shares of the width to come.
    const QList<int> sizes = m_outer->sizes();
    const bool shown = m_outer->isVisible() && sizes.size() == 2;
    const int total = shown ? sizes[0] + sizes[1] : 840;
    const int column =
        std::max({300, control, sheet->minimumSizeHint().width(), shown ? sizes[0] : 0});
    m_outer->setSizes({column, std::max(total - column, 100)});
}

void CMainFrame::SavePlacement()
{
    m_placementSaved = true;
    if (isMinimized())
        return;  // the previous run's placement stays
    // The frame of the window at its normal size and place (the one it comes
    // back to from maximised), as ShowPlaced reads it. While maximised that
    // is the normal client area with the frame the window had at its normal
    // size, not the thinner frame of the maximised window.
    QRect normal = geometry().marginsAdded(dialogs::FrameMargins(*this));
    if (isMaximized() && normalGeometry().isValid())
        normal = normalGeometry() == m_restoredClient
                     ? m_restoredFrame
                     : normalGeometry().marginsAdded(m_normalMargins.isNull() ? dialogs::FrameMargins(*this)
                                                                              : m_normalMargins);
    platform::Profile& profile = TheApp().GetProfile();
    profile.WriteInt(kSettings, "left", normal.left());
    profile.WriteInt(kSettings, "top", normal.top());
    profile.WriteInt(kSettings, "right", normal.left() + normal.width());
    profile.WriteInt(kSettings, "bottom", normal.top() + normal.height());
    profile.WriteInt(kSettings, "showCmd", isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A playing movie is stopped first.
    if (m_view && CCanvasMovie::Of(*m_view).IsRunning()) {
        msg::Report(" Please, press movie stop button and close");
        event->ignore();
        return;
    }
    // Unsaved work goes only with the user's consent; Cancel keeps the
    // program running as it was.
    if (m_view && !view::AskToDiscardUnsavedWork(m_view->Doc())) {
        event->ignore();
        return;
    }
    SavePlacement();
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        emit closed();
    }
}

bool CMainFrame::MaySessionEnd(bool canAsk)
{
    if (!m_view || !view::HasUnsavedWork(m_view->Doc()) || !canAsk)
        return true;
    return view::AskToDiscardUnsavedWork(m_view->Doc());
}

void CMainFrame::OnCommitDataRequest(QSessionManager& manager)
{
    if (!m_view || !view::HasUnsavedWork(m_view->Doc()))
        return;
    // The question needs the session manager's leave to interact; without
    // it nothing may be asked, and a shutdown must not be cancelled unasked.
    const bool canAsk = manager.allowsInteraction();
    const bool end = MaySessionEnd(canAsk);
    if (canAsk)
        manager.release();
    if (!end)
        manager.cancel();
}

bool CMainFrame::IsOpenRequestFile(const std::string& path)
{
    return view::IsCanvasFileName(path) || IsOpenableDataFile(path);
}

bool CMainFrame::OnOpenRequest(const std::string& path)
{
    // A canvas file replaces the canvas, after the question about unsaved work.
    if (view::IsCanvasFileName(path)) {
        OpenCanvasFile(path);
        return true;
    }
    if (!IsOpenableDataFile(path) || !m_opener.open)
        return false;
    m_opener.open(path);
    return true;
}

bool CMainFrame::ReadGainInfo(const std::string& path, GainInfo& gains)
{
    return gaininfo::ReadFile(path, gains);
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    GainInfo gains;  // zero at the start of every drop
    bool haveGains = false;
    for (const std::string& path : paths) {
        if (view::IsCanvasFileName(path)) {
            activateWindow();
            OpenCanvasFile(path);
        } else if (IsOpenableDataFile(path)) {
            if (haveGains && m_opener.openWithGains)
                m_opener.openWithGains(path, gains);
            else if (m_opener.open)
                m_opener.open(path);
        } else if (FileNameOf(path) == GainInfoFile) {
            if (ReadGainInfo(path, gains))
                haveGains = true;
        }
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    OnDropFiles(paths);
    // A file handed over by Glimsett or Pexmora brings the window forward.
    if (std::any_of(paths.begin(), paths.end(),
                    [](const std::string& p) { return IsOpenRequestFile(p); }))
        BringToFront();
}

void CMainFrame::ConnectRequestServer(CLocalRequestServer& server)
{
    server.onOpen = [this](const std::string& path) {
        if (OnOpenRequest(path))
            BringToFront();
    };
    server.acceptsOpen = [this](const std::string& path) {
        return !m_closed && IsOpenRequestFile(path);
    };
    server.onShow = [this] { BringToFront(); };
    server.acceptsShow = [this] { return !m_closed; };
}

void CMainFrame::BringToFront()
{
    if (m_closed)
        return;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
