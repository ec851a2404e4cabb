// Pexmora's main window: the "Folder" menu with the folder choice and the
// seven type filters, the toolbar, the status bar and the thumbnail grid.
// Its caption names the folder of the last scan.
#pragma once

#include <QMainWindow>

#include <array>
#include <string>

class CPexmoraView;
class QAction;

class CPexmoraFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CPexmoraFrame(const std::string& folder, QWidget* parent = nullptr);

    CPexmoraView* View() const { return m_view; }
    // A filter command: sets the filter and scans again (also when it had
    // that value).
    void OnFilter(int filter);
    // The folder command's choice: a new folder to show, then a scan.
    void ShowFolder(const std::string& folder);
    void OnOpenFolder();
    // Ctrl+N, Ctrl+S, Ctrl+P.
    void OnFileNew();
    void OnFileSave();
    void OnFilePrint();
    QAction* FilterAction(int filter) const { return m_filters[std::size_t(filter)]; }
    void SetStatusText(const QString& text);

private:
    void Scan();

    CPexmoraView* m_view = nullptr;
    std::array<QAction*, 7> m_filters{};
    std::string m_documentPath;  // the file the document was last saved as
};
