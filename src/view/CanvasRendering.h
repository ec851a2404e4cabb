// The canvas document rendered without a widget: the scene of its objects,
// the painter that draws them, and a rectangle of the canvas as a picture.
// The canvas view (view/gui/CTarqoView) renders its bitmap, prints and
// exports through these; rmcalc's "canvas-image" renders a page of a
// document of its own.
#pragma once

#include "view/CanvasFile.h"
#include "view/CanvasRenderPlan.h"
#include "view/CanvasSurface.h"

#include <QImage>
#include <QRect>

class CTarqoApp;
class CTarqoDoc;
class QPainter;

namespace platform {
class Profile;
}

namespace view {

// The grid switch of the canvas ("Grid" of section "Tarqo", on unless 0).
bool ReadGridSetting(const platform::Profile& profile);
void WriteGridSetting(platform::Profile& profile, bool grid);

// The canvas Falvora starts with: the canvas saved in the application's
// profile (app/CanvasSizes.h ReadSavedCanvas, the application's values when
// none is saved) and the grid switch. The application and the canvas objects
// take the size and pages as Falvora's start does.
CanvasSettings LoadSavedCanvas(CTarqoApp& app);

// The canvas (CanvasFile.h CanvasSettings: size, pages, grid) and the
// document's objects as rendering sees them; `measure` is a painter on the
// device rendered to (the texts are measured with its font). While a wave
// point is being moved (`movingWavePoint`), the current optical wave shows
// its value.
CanvasScene BuildScene(const CTarqoDoc& doc, const CanvasSettings& settings, QPainter& measure,
                       bool movingWavePoint = false);

// Draws the document's measurements and annotations that render steps name.
class DocumentPainter final : public CanvasObjectPainter {
public:
    explicit DocumentPainter(const CTarqoDoc& doc) : m_doc(doc) {}
    void DrawData(QPainter& p, int index, bool highlightCurrentWave) override;
    void DrawWaveValue(QPainter& p) override;
    void DrawText(QPainter& p, int index) override;
    void DrawLine(QPainter& p, int index) override;

private:
    const CTarqoDoc& m_doc;
};

// Renders the canvas rectangle r of the document onto `painter` (with frames
// off, as printing and the canvas image do, no page lines and no selection
// frames).
void RenderDocumentRect(const CTarqoDoc& doc, const CanvasSettings& settings, QPainter& painter,
                        const QRect& r, bool withFrames, bool movingWavePoint = false);

// The canvas rectangle r as a 24-bit picture of r's size: white, then the
// document rendered into it. Null when a picture of that size cannot be made.
QImage RenderCanvasPicture(const CTarqoDoc& doc, const CanvasSettings& settings, const QRect& r,
                           bool withFrames, bool movingWavePoint = false);

}  // namespace view
