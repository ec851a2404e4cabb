#include "view/gui/CCanvasDocument.h"

#include "app/CTarqoApp.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "view/CanvasFile.h"
#include "view/PrivateMessages.h"
#include "view/UnsavedWork.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr const char* kRecentSection = "Recent File List";
constexpr int kRecentCount = 4;

}  // namespace

CCanvasDocument& CCanvasDocument::Of(CTarqoView& view)
{
    if (auto* doc = view.findChild<CCanvasDocument*>(QString(), Qt::FindDirectChildrenOnly))
        return *doc;
    return *new CCanvasDocument(view);
}

CCanvasDocument::CCanvasDocument(CTarqoView& view) : QObject(&view), m_view(view) {}

std::string CCanvasDocument::Title() const
{
    return view::CanvasDocumentTitle(m_pathName.empty() ? "Untitled" : m_pathName,
                                     TheApp().GetCurrentUser());
}

void CCanvasDocument::ShowTitle()
{
    SetFrameTitle(Title());
}

void CCanvasDocument::SetFrameTitle(const std::string& title)
{
    if (QWidget* top = m_view.window(); top && top != &m_view)
        top->setWindowTitle(QString::fromStdString(title));
}

bool CCanvasDocument::New()
{
    // The document is the new, untitled one whatever the answer: after
    // Cancel the canvas stays as it is, but a Save asks for a name instead of
    // writing over the file it was read from.
    m_pathName.clear();
    ShowTitle();
    // A new canvas ends the acquisition and the sequencer before anything
    // is asked, so Cancel leaves them closed too.
    m_view.Windows().DestroyByClosedMessage(WM_ACQUIS_CLOSED);
    m_view.Windows().DestroyByClosedMessage(WM_ACQUIS_AUTO_CLOSED);
    if (!view::AskToDiscardUnsavedWork(m_view.Doc()))
        return false;
    CCanvasMovie::Of(m_view).Stop();
    m_view.Windows().DestroyAll();
    m_view.DeleteAllObjects();
    m_view.m_modified = 0;
    m_view.OnInitialUpdate();
    m_view.Repaint();
    emit m_view.dataListChanged();
    emit m_view.dataSettingsToShow(nullptr);
    m_view.FollowCurrentData(CTarqoView::CurrentChange::DataList);
    return true;
}

bool CCanvasDocument::Open(const std::string& path)
{
    return OpenFile(path) == Opened::Read;
}

CCanvasDocument::Opened CCanvasDocument::OpenFile(const std::string& path)
{
    if (!view::IsCanvasFileName(path))
        return Opened::NotRead;
    if (!view::AskToDiscardUnsavedWork(m_view.Doc()))
        return Opened::Cancelled;
    CCanvasMovie::Of(m_view).Stop();
    m_view.DeleteAllObjects();
    // From here on the old canvas is gone: while the file is read (and its
    // questions are asked) the pane shows the blank canvas, the memory list
    // no measurement and the title bar an untitled document, which is what
    // a read that fails leaves.
    m_pathName.clear();
    ShowTitle();
    m_view.Repaint();
    emit m_view.dataListChanged();
    emit m_view.dataSettingsToShow(nullptr);
    view::CanvasSettings settings = m_view.GetCanvasSettings();
    const view::CanvasReadResult read = view::ReadCanvasFile(m_view.Doc(), path, settings);
    CTarqoApp& app = TheApp();
    if (read.headerRead) {
        app.SetCanvasSize(QSize(settings.width, settings.height));
        app.m_canvasPages = settings.pages;
        m_view.m_grid = settings.grid;
    }
    // The bitmap comes back at the canvas size in force, with everything read.
    m_view.ApplyCanvasSize();
    m_view.Repaint();
    // Only a file read whole becomes the document's: after a failure the
    // canvas holds a part of it and is untitled, so that Save asks for a
    // name and never writes the part over the file.
    if (read.ok) {
        m_view.m_modified = 0;
        m_pathName = path;
        AddRecent(path);
    } else {
        const CTarqoDoc& doc = m_view.Doc();
        m_view.m_modified =
            doc.GetDataList().empty() && doc.GetTextList().empty() && doc.GetLineList().empty() ? 0
                                                                                                : 1;
        m_pathName.clear();
    }
    ShowTitle();
    emit m_view.dataListChanged();
    emit m_view.dataSettingsToShow(nullptr);
    m_view.FollowCurrentData(CTarqoView::CurrentChange::DataList);
    emit m_view.documentStarted();
    return read.ok ? Opened::Read : Opened::NotRead;
}

bool CCanvasDocument::Save()
{
    return m_pathName.empty() ? SaveAs() : SaveTo(m_pathName);
}

bool CCanvasDocument::SaveAs()
{
    // Another extension is refused when the file is written (DOC 0130).
    const std::optional<std::string> path =
        filedialog::AskSaveFileName("rmg", "NewFile.rmg", filedialog::SingleExtensionFilter("rmg"));
    if (!path || !SaveTo(*path))
        return false;
    // A document given a new name by Save As is titled by the file name
    // alone; the next Save, New or Open gives the long form again.
    SetFrameTitle(view::FileNamePart(*path));
    return true;
}

bool CCanvasDocument::SaveTo(const std::string& path)
{
    const view::CanvasSettings settings = m_view.GetCanvasSettings();
    int leftOut = 0;
    if (!view::WriteCanvasFile(m_view.Doc(), path, settings, &leftOut))
        return false;
    m_pathName = path;
    AddRecent(path);
    ShowTitle();
    if (leftOut > 0)
        m_view.Doc().ShowStatusText(
            "canvas saved : " + path + " (" + std::to_string(leftOut) +
            " measurement(s) without a data file are not in it)");
    else
        m_view.Doc().ShowStatusText("canvas saved : " + path);
    return true;
}

std::vector<std::string> CCanvasDocument::RecentFiles() const
{
    std::vector<std::string> files;
    platform::Profile& profile = TheApp().GetProfile();
    for (int i = 1; i <= kRecentCount; ++i) {
        const std::string f = profile.GetString(kRecentSection, "File" + std::to_string(i), "");
        if (!f.empty())
            files.push_back(f);
    }
    return files;
}

void CCanvasDocument::WriteRecent(const std::vector<std::string>& files)
{
    platform::Profile& profile = TheApp().GetProfile();
    for (int i = 1; i <= kRecentCount; ++i)
        profile.WriteString(kRecentSection, "File" + std::to_string(i),
                            std::size_t(i) <= files.size() ? files[std::size_t(i - 1)] : "");
}

void CCanvasDocument::AddRecent(const std::string& path)
{
    std::vector<std::string> files = RecentFiles();
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    WriteRecent(files);
}

void CCanvasDocument::RemoveRecent(const std::string& path)
{
    std::vector<std::string> files = RecentFiles();
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    WriteRecent(files);
}

bool CCanvasDocument::OpenRecent(int index)
{
    const std::vector<std::string> files = RecentFiles();
    if (index < 0 || std::size_t(index) >= files.size())
        return false;
    const std::string path = files[std::size_t(index)];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        msg::Report("Error[VIEW 0103]: The canvas file cannot be found: " + path);
        RemoveRecent(path);
        return false;
    }
    if (!view::IsCanvasFileName(path)) {
        msg::Report("Error[VIEW 0104]: The file is not a canvas file (.rmg): " + path);
        RemoveRecent(path);
        return false;
    }
    // A file that cannot be read as a canvas (its reading said why) leaves
    // the list too; Cancel on the question about unsaved work keeps it.
    const Opened opened = OpenFile(path);
    if (opened == Opened::NotRead)
        RemoveRecent(path);
    return opened == Opened::Read;
}
