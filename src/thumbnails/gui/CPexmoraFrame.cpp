#include "thumbnails/gui/CPexmoraFrame.h"

#include "platform/FileDialogs.h"
#include "platform/gui/LockIndicators.h"
#include "thumbnails/ThumbnailScan.h"
#include "thumbnails/gui/CPexmoraView.h"

#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"

#include <QActionGroup>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <utility>

CPexmoraFrame::CPexmoraFrame(const std::string& folder, QWidget* parent) : QMainWindow(parent)
{
    setObjectName("PexmoraFrame");
    resize(800, 600);
    m_view = new CPexmoraView(this);
    m_view->SetFolder(folder);
    setCentralWidget(m_view);
    m_view->statusText = [this](const QString& t) { SetStatusText(t); };

    QMenu* menu = menuBar()->addMenu("&Folder");
    QAction* open = menu->addAction("&Open...", this, &CPexmoraFrame::OnOpenFolder);
    open->setShortcut(QKeySequence("Ctrl+O"));
    QMenu* types = menu->addMenu("Setting of Data Type");
    auto* group = new QActionGroup(this);
    for (int f = 0; f < thumbs::kFilterCount; ++f) {
        QAction* a = types->addAction(thumbs::FilterText(f), this, [this, f] { OnFilter(f); });
        a->setCheckable(true);
        a->setStatusTip(thumbs::FilterPrompt(f));
        a->setToolTip(thumbs::FilterPrompt(f));
        group->addAction(a);
        m_filters[std::size_t(f)] = a;
    }
    m_filters[0]->setChecked(true);
    menu->addSeparator();
    menu->addAction("E&xit", this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu("&Edit");
    for (const char* t : {"&Undo\tCtrl+Z", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"})
        edit->addAction(t)->setEnabled(false);
    QMenu* view = menuBar()->addMenu("&View");
    QToolBar* tools = addToolBar("Toolbar");
    tools->setObjectName("toolbar");
    QAction* toolbarShown = tools->toggleViewAction();
    toolbarShown->setText("&Toolbar");
    view->addAction(toolbarShown);
    QAction* status = view->addAction("&Status Bar");
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, statusBar(), &QWidget::setVisible);
    QMenu* help = menuBar()->addMenu("&Help");
    QAction* about = help->addAction("Pexmora Version Information", this, [this] {
        QMessageBox::about(this, "About Pexmora", "Pexmora, the thumbnail browser of Quorivantel");
    });

    tools->addAction(open);
    tools->addSeparator();
    for (QAction* a : m_filters)
        tools->addAction(a);
    tools->addSeparator();
    tools->addAction(about);
    statusBar()->showMessage("   ");
    dialogs::AddLockIndicators(*statusBar());

    // The framework's keys that no menu shows: Ctrl+N starts the document
    // afresh and scans again, Ctrl+S saves the document (which holds
    // nothing), Ctrl+P prints the view (which draws nothing on paper).
    const std::pair<const char*, void (CPexmoraFrame::*)()> keys[] = {
        {"Ctrl+N", &CPexmoraFrame::OnFileNew},
        {"Ctrl+S", &CPexmoraFrame::OnFileSave},
        {"Ctrl+P", &CPexmoraFrame::OnFilePrint}};
    for (const auto& [key, handler] : keys) {
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(key));
        connect(a, &QAction::triggered, this, handler);
        addAction(a);
    }

    Scan();
}

void CPexmoraFrame::SetStatusText(const QString& text)
{
    statusBar()->showMessage(text);
    statusBar()->repaint();
}

void CPexmoraFrame::Scan()
{
    m_view->ScanFolder();
    setWindowTitle(QString::fromStdString(m_view->Folder()) + " - Pexmora");
}

void CPexmoraFrame::OnFilter(int filter)
{
    m_view->SetFilter(filter);
    m_filters[std::size_t(filter)]->setChecked(true);
    Scan();
}

void CPexmoraFrame::ShowFolder(const std::string& folder)
{
    m_view->SetFolder(folder);
    Scan();
}

void CPexmoraFrame::OnFileNew()
{
    // The one document starts afresh (a later save asks for a name again)
    // and the view's first update runs again: the folder is scanned anew.
    m_documentPath.clear();
    Scan();
}

void CPexmoraFrame::OnFileSave()
{
    std::string path = m_documentPath;
    if (path.empty()) {
        // The framework proposes the document's title up to its first
        // drive or folder separator.
        const std::string title = m_view->Folder();
        const auto chosen = filedialog::AskSaveFileName(
            "", title.substr(0, std::min(title.size(), title.find_first_of(":/\\"))),
            "All Files(*.*)|*.*||");
        if (!chosen)
            return;
        path = *chosen;
    }
    // The document stores nothing: its file is a new empty file. A file
    // that exists already keeps what it holds: the document's own file,
    // still empty, holds the document already; any other is refused.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        const bool own = path == m_documentPath && std::filesystem::is_regular_file(path, ec) &&
                         std::filesystem::file_size(path, ec) == 0 && !ec;
        if (!own)
            msg::Report("Error[THUMB 0001]: The file exists and is not replaced: " + path);
        return;
    }
    platform::AtomicFile file(path);
    if (!file.Ok() || !file.Commit()) {
        msg::Report("Failed to save document.\n" + path);
        return;
    }
    m_documentPath = path;
    setWindowTitle(QString::fromStdString(std::filesystem::path(path).filename().string()) +
                   " - Pexmora");
}

void CPexmoraFrame::OnFilePrint()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The grid is drawn only on the screen: the page stays empty.
    QPainter painter(&printer);
}

void CPexmoraFrame::OnOpenFolder()
{
    if (const auto chosen = filedialog::AskFolderName("Select Folder Name", m_view->Folder()))
        ShowFolder(*chosen);
}
