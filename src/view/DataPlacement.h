// Where a measurement just added to a canvas document goes, and how it is
// settled there: the canvas view places every measurement it opens or
// receives this way, rmcalc's "canvas-image" the measurement it draws.
#pragma once

#include <QPoint>

class CRmData;
class CTarqoApp;
class CTarqoDoc;

namespace view {

// The place of the document's last measurement (the one just appended):
// beside the first images of the measurements before it (CanvasLayout.h
// FindPlaceForData), (20, 50) on an empty canvas.
QPoint FindPlaceForNewData(const CTarqoDoc& doc, int canvasWidth, int canvasHeight);

// Settles `data`, the document's last measurement: its display settings
// repaired, moved to its place, its first image, the user's default view
// (waves, frame cursors; DefaultView.h), and made the current measurement
// (the current wave and image become none). Renders nothing.
void SetUpNewData(CTarqoDoc& doc, CRmData& data, CTarqoApp& app, int canvasWidth, int canvasHeight);

}  // namespace view
