/*
 * Builds the viewer's main window and carries choices between its three panes. A folder picked in
 * the folder pane goes to the list, and a file picked in the list goes to the preview, whose gain
 * values the list can ask for through a callback. The constructor makes the widgets and
 * connections first, then calls NewDocument, which sets the stored folder in both panes, and
 * FirstUpdate, which fills them; Ctrl+N repeats these two steps. The data kind is kept in
 * m_dataKind and written to the profile with the folder when the window closes.
 */
#include "viewer/gui/CGlimsettFrame.h"

#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/gui/DesktopOpen.h"
#include "platform/gui/LockIndicators.h"
#include "viewer/DataKind.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CDataView.h"
#include "viewer/gui/CDirView.h"
#include "viewer/gui/CGlimsettView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

CGlimsettFrame::CGlimsettFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("GlimsettFrame");
    resize(1180, 600);

    // Menus.
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("Export data list with CSV format", this, &CGlimsettFrame::OnExportList);
    file->addSeparator();
    file->addAction("E&xit", this, &QWidget::close);
    QMenu* view = menuBar()->addMenu("&View");
    QAction* statusAction = view->addAction("&Status Bar");
    statusAction->setCheckable(true);
    statusAction->setChecked(true);
    connect(statusAction, &QAction::toggled, statusBar(), &QWidget::setVisible);
    QMenu* help = menuBar()->addMenu("&Help");
    QAction* helpAction = help->addAction("Help", this, &CGlimsettFrame::OnHelp);
    helpAction->setStatusTip("Display help file");
    QAction* about = help->addAction("Glimsett Version Information(&A)", this, [this] {
        QMessageBox::about(this, "About Glimsett", "Glimsett, the data-file viewer of Quorivantel");
    });

    // Toolbar: the edit buttons have no handler and stay disabled.
    QToolBar* tools = addToolBar("Toolbar");
    tools->setObjectName("toolbar");
    for (const char* name : {"Cut", "Copy", "Paste"}) {
        QAction* a = tools->addAction(name);
        a->setEnabled(false);
    }
    tools->addSeparator();
    QAction* print = tools->addAction("Print", this, &CGlimsettFrame::OnPrint);
    print->setObjectName("print");
    print->setShortcut(QKeySequence("Ctrl+P"));
    tools->addSeparator();
    tools->addAction(about);

    // The "Data Format" bar.
    QToolBar* bar = addToolBar("Data Format");
    bar->setObjectName("dataFormatBar");
    bar->addWidget(new QLabel("Data Format ", bar));
    m_dataFormat = new QComboBox(bar);
    m_dataFormat->setObjectName("dataFormat");
    for (int k = 0; k < viewer::kDataKindCount; ++k)
        m_dataFormat->addItem(viewer::DataKindText(k));
    bar->addWidget(m_dataFormat);
    // "activated" comes only from a choice by the user, so SetDataKind can move the combo without
    // starting a listing.
    connect(m_dataFormat, &QComboBox::activated, this, &CGlimsettFrame::OnDataFormatChanged);

    statusBar()->showMessage("Ready");
    dialogs::AddLockIndicators(*statusBar());

    // Panes.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_dirView = new CDirView(m_splitter);
    m_dataView = new CDataView(m_splitter);
    m_preview = new CGlimsettView(m_splitter);
    m_dirView->setMinimumWidth(100);
    m_dataView->setMinimumWidth(100);
    m_splitter->addWidget(m_dirView);
    m_splitter->addWidget(m_dataView);
    m_splitter->addWidget(m_preview);
    // The sizes act as weights: they add up to 1050, and the splitter shares out its real width in
    // that proportion.
    m_splitter->setSizes({200, 450, 400});
    setCentralWidget(m_splitter);

    // Both callbacks read the frame's state when called, not now, and have to be in place before
    // FirstUpdate lists the folder.
    m_dataView->dataKind = [this] { return m_dataKind; };
    m_dataView->gainInfo = [this] { return m_preview->GetGainInfo(); };
    connect(m_dirView, &CDirView::folderSelected, this,
            [this](const QString& p) { OnFolderSelected(m_dirView, p.toStdString()); });
    connect(m_dataView, &CDataView::fileChosen, this,
            [this](const QString& p) { OnFileChosen(m_dataView, p.toStdString()); });

    // F6 and Shift+F6 move the keyboard focus to the next and the previous
    // pane, from the pane that last had it (the folder pane at the start).
    m_activePane = m_dirView;
    // When the application loses the focus, "now" is null and PaneOf gives nullptr, so the last
    // active pane is kept. The preview itself is not remembered as its own last control.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (QWidget* pane = PaneOf(now)) {
            m_activePane = pane;
            if (pane == m_preview && now != m_preview)
                m_previewFocus = now;
        }
    });
    QAction* nextPane = new QAction("Next Pane", this);
    nextPane->setObjectName("nextPane");
    nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    connect(nextPane, &QAction::triggered, this, [this] { ActivateNextPane(1); });
    // The action is in no menu; adding it to the frame is what makes its shortcut work.
    addAction(nextPane);
    QAction* previousPane = new QAction("Previous Pane", this);
    previousPane->setObjectName("previousPane");
    previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(previousPane, &QAction::triggered, this, [this] { ActivateNextPane(-1); });
    addAction(previousPane);
    // Ctrl+N starts the document afresh: both panes go back to the stored
    // start folder and the list to the stored kind, as at the start.
    QAction* fileNew = new QAction("&New", this);
    fileNew->setObjectName("fileNew");
    fileNew->setShortcut(QKeySequence("Ctrl+N"));
    connect(fileNew, &QAction::triggered, this, &CGlimsettFrame::OnFileNew);
    addAction(fileNew);

    // The order matters: FirstUpdate opens the tree and fills the list from the folder that
    // NewDocument sets.
    NewDocument();
    FirstUpdate();
}

// The focus moves while the panes are deleted; by then the frame is no
// longer one to ask which pane has it.
CGlimsettFrame::~CGlimsettFrame() { disconnect(m_focusWatch); }

// isAncestorOf does not count a widget as its own ancestor, hence the separate test for the pane
// itself.
QWidget* CGlimsettFrame::PaneOf(QWidget* w) const
{
    for (QWidget* pane : {static_cast<QWidget*>(m_dirView), static_cast<QWidget*>(m_dataView),
                          static_cast<QWidget*>(m_preview)})
        if (w && (w == pane || pane->isAncestorOf(w)))
            return pane;
    return nullptr;
}

void CGlimsettFrame::ActivateNextPane(int direction)
{
    QWidget* panes[3] = {m_dirView, m_dataView, m_preview};
    int at = 0;
    while (at < 3 && panes[at] != m_activePane)
        ++at;
    // Adding 3 keeps the sum from going negative: from the folder pane (0) a step of -1 gives (0 -
    // 1 + 3) % 3 = 2, the preview. If no pane matched, "at" is 3 and counts as the folder pane.
    QWidget* next = panes[((at % 3) + direction + 3) % 3];
    QWidget* target = next == m_dirView ? static_cast<QWidget*>(m_dirView->Tree()) : next;
    if (next == m_preview) {
        // The preview gives the focus back to the control that last had it,
        // else to its first control that takes the focus.
        target = m_previewFocus && m_preview->isAncestorOf(m_previewFocus) ? m_previewFocus.data()
                                                                           : nullptr;
        // The focus chain is a ring through the whole window, so controls of other panes are
        // passed over and the walk ends when it is back at the preview. Hidden or disabled
        // controls, such as the wave offset edit, are skipped.
        for (QWidget* w = m_preview->nextInFocusChain(); !target && w != m_preview;
             w = w->nextInFocusChain())
            if (m_preview->isAncestorOf(w) && w->isVisibleTo(m_preview) && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus))
                target = w;
        if (!target)
            target = m_preview;
    }
    // Set here as well as in the focus watch, so that the next F6 moves on even if the focus did
    // not change.
    m_activePane = next;
    target->setFocus(Qt::OtherFocusReason);
}

void CGlimsettFrame::NewDocument()
{
    const std::string folder = viewer::ReadStartFolder();
    m_dirView->SetPath(folder);
    m_dataView->SetFolder(folder);
    SetTitle(folder);
}

void CGlimsettFrame::FirstUpdate()
{
    // The list's first update: the stored kind, then the listing; the tree
    // opens down to the folder.
    SetDataKind(viewer::ReadDataKind());
    m_dirView->InitialUpdate();
    m_dataView->ListFolder();
}

void CGlimsettFrame::OnFileNew()
{
    // Reads the profile again, so a kind chosen since the last save gives way to the stored one.
    // The loaded preview is not touched here.
    NewDocument();
    FirstUpdate();
}

void CGlimsettFrame::ShowFolder(const std::string& folder)
{
    // The tree opens at the folder's volume and down to it, as at a start.
    m_dirView->SetPath(folder);
    // InitialUpdate opens the tree to GetPath(), so the path has to be set before it. Unlike
    // FirstUpdate, this keeps the current data kind.
    m_dirView->InitialUpdate();
    m_dataView->SetFolderAndList(folder);
    SetTitle(folder);
}

void CGlimsettFrame::SetTitle(const std::string& folder)
{
    // m_title holds the caption without the program name: "/data" gives "[ /data ] ", and only the
    // window title gets " - Glimsett" after it.
    m_title = "[ " + folder + " ] ";
    setWindowTitle(QString::fromStdString(m_title) + " - Glimsett");
}

void CGlimsettFrame::SetDataKind(int kind)
{
    // The number is kept even when the combo has no entry for it: a kind of 9 shows no selection,
    // yet SaveProfile writes 9.
    m_dataKind = kind;
    m_dataFormat->setCurrentIndex(kind >= 0 && kind < viewer::kDataKindCount ? kind : -1);
}

void CGlimsettFrame::OnDataFormatChanged(int index)
{
    if (index >= 0)
        SetDataKind(index);
    // The listing is redone even for a negative index, which leaves the kind as it was.
    m_dataView->ListFolder();
}

void CGlimsettFrame::OnFolderSelected(QObject* sender, const std::string& path)
{
    if (sender == m_dirView)
        m_dataView->SetFolderAndList(path);
    // The caption comes from the folder pane's own path, not from the argument, so the pane's path
    // has to be up to date before this call.
    SetTitle(m_dirView->GetPath());
}

void CGlimsettFrame::OnFileChosen(QObject* sender, const std::string& path)
{
    if (sender == m_dataView)
        m_preview->LoadPreview(path);
}

void CGlimsettFrame::OnExportList()
{
    m_dataView->ExportListCsv();
}

void CGlimsettFrame::OnPrint()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_preview->Print(printer);
}

void CGlimsettFrame::OnHelp()
{
    const auto guide = folders::InstallFolder() / "documents" / "ViewerGuide.htm";
    desktop::OpenFile(guide.string(), [] { msg::Report("Please, refer to the ViewerGuide.html"); });
}

void CGlimsettFrame::SaveProfile()
{
    // The folder saved is the folder pane's, which NewDocument later gives to both panes.
    viewer::WriteStartFolder(m_dirView->GetPath());
    viewer::WriteDataKind(m_dataKind);
}

void CGlimsettFrame::closeEvent(QCloseEvent* e)
{
    // The Exit entry also goes through close(), so it saves the profile here too.
    SaveProfile();
    QMainWindow::closeEvent(e);
}
