// The export commands of the canvas and the operations the Control page and
// the canvas interaction call: each asks for its file(s), runs its export on
// the current measurement and shows "file saved : ..." on success.
#pragma once

#include <QRect>

#include <cstdint>
#include <functional>

class CTarqoDoc;
class QWidget;
struct WindowSetup;
namespace exporting {
struct ExportFrameImage;
}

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
