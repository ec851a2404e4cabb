// The export commands of the canvas and the operations the Control page and
// the canvas interaction call: each asks for its file(s), runs its export on
// the current measurement and shows "file saved : ..." on success.
#pragma once

#include "platform/FileDialogs.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CTarqoDoc;
class CTarqoView;
class QWidget;
struct WindowSetup;
namespace exporting {
struct ExportFrameImage;
}

// The save dialog of every export (filedialog::AskSaveFileName): the file
// chosen, or nothing for Cancel and for a file that is one of `recordings`,
// the files the measurements of the canvas were read from (RecordingsOf),
// which is refused with its message (VIEW 0188,
// exporting::RefusedOverRecording) before anything is written.
std::optional<std::string> AskExportFileName(const std::vector<std::string>& recordings,
                                             const std::string& defaultExtension,
                                             const std::string& initialName, const std::string& filter);
// The same for an export whose chosen filter entry decides the file's type
// (filedialog::AskSaveFileAnswer).
std::optional<filedialog::Answer> AskExportFileAnswer(const std::vector<std::string>& recordings,
                                                      const std::string& initialName, const std::string& filter,
                                                      int selectedFilter);

// Binds every export command of the document (from RegisterExportWindows).
void RegisterExportCommands(WindowSetup& setup);

// "Movie Export" of the Control page: the chooser, then the chosen export.
void RunMovieExport(CTarqoDoc& doc, QWidget* parent);
// "Partial Save" of the Control page: the displayed frame range as a .gsd.
void SaveFrameRangeAsData(CTarqoDoc& doc, QWidget* parent);

// The movie of a dragged canvas area (at least 50 x 50). For each movie frame
// the measurements step to it; `renderArea` then re-renders the canvas and
// copies the area into the picture (24-bit, the area's size).
using AreaRenderer = std::function<bool(exporting::ExportFrameImage& picture)>;
void ExportAreaAvi(CTarqoDoc& doc, QWidget* parent, const QRect& area, const AreaRenderer& renderArea);
// The same on the canvas view: the area as the view shows it; afterwards the
// canvas shows the frame every measurement was left at (the last movie frame
// it has).
void ExportAreaAvi(CTarqoView& view, const QRect& area);

// "Canvas Image Save As..": the whole canvas (page 0, or a canvas of at most
// 800 rows) or one third of it, rendered as printed (no page lines, no
// selection frames), saved as BMP, JPEG or PNG by the path's extension.
// 1 saved; 0 after its message (VIEW 0151 / 0153).
int SaveCanvasImage(CTarqoView& view, const std::string& path, int page);
