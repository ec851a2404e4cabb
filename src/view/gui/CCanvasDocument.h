// The canvas as a document on the view: New (the canvas emptied after the
// user's consent), Open of a canvas file, Save and Save As, the recent files
// and the main window's title: "<name> -Falvora(<user>)" after New, Open and
// Save, the bare file name after Save As. The file itself is
// read and written by the widget-free view/CanvasFile.h.
//
// One per view (CCanvasDocument::Of(view)), a child of the view.
#pragma once

#include <QObject>

#include <string>
#include <vector>

class CTarqoView;

class CCanvasDocument : public QObject {
    Q_OBJECT
public:
    static CCanvasDocument& Of(CTarqoView& view);
    explicit CCanvasDocument(CTarqoView& view);

    // File "New": the document becomes the untitled one (no path, title
    // "Untitled"); then unsaved work (view::HasUnsavedWork) asks "Warning :
    // Canvas is closed without saving."; Cancel keeps the canvas and its
    // windows as they are (false). Otherwise the modeless windows close and
    // the canvas is emptied.
    bool New();
    // Opens a canvas file (open, drop, recent list, open requests, command
    // line). A path without the canvas extension (view::IsCanvasFileName)
    // reads nothing and leaves the canvas as it was; so does Cancel on the
    // question about unsaved work.
    // True when the file was read completely; a file that fails to read
    // leaves what was read before the failure on an untitled canvas, not in
    // the recent files.
    bool Open(const std::string& path);
    // File "Save": to the document's path, or as Save As for an untitled one.
    bool Save();
    // File "Save As...": proposes "NewFile.rmg"; once written, the title is
    // the new file name alone (no program or user name).
    bool SaveAs();
    // Writes the canvas to `path`, which becomes the document's, titled
    // Title(); true when written.
    bool SaveTo(const std::string& path);

    const std::string& PathName() const { return m_pathName; }
    // "<file name> -Falvora(<user>)", or "Untitled -Falvora(<user>)".
    std::string Title() const;
    // Shows Title() in the main window's title bar (from the first show on,
    // so that a change of user can replace the user in it).
    void ShowTitle();
    // The recent canvas files, most recent first (profile section
    // "Recent File List", keys "File1" to "File4").
    std::vector<std::string> RecentFiles() const;
    // Opens entry `index` of the recent files; an entry whose file is gone
    // or cannot be read as a canvas leaves the list.
    bool OpenRecent(int index);

private:
    enum class Opened { Read, Cancelled, NotRead };
    Opened OpenFile(const std::string& path);
    void SetFrameTitle(const std::string& title);
    void AddRecent(const std::string& path);
    void RemoveRecent(const std::string& path);
    void WriteRecent(const std::vector<std::string>& files);

    CTarqoView& m_view;
    std::string m_pathName;
};
