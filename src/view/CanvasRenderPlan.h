// What rendering one canvas rectangle draws, in which order and with which
// frames, decided over plain rectangles. The view describes its objects as a
// CanvasScene, asks PlanRenderRect for the steps and lets RenderCanvasSteps
// (CanvasSurface.h) carry them out; the objects draw themselves through the
// CanvasObjectPainter the view supplies.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

namespace view {

// The pens of the canvas (all frames are hollow outlines).
enum class CanvasPen {
    Grid,           // 1 px, RGB(255, 255, 128)
    PageLine,       // 1 px dashed, RGB(127, 127, 127)
    CurrentData,    // 3 px, RGB(255, 0, 0): the current measurement's first image
    PartnerData,    // 3 px, RGB(0, 255, 0): a merge partner's or the marked measurement's image
    CurrentObject,  // 2 px, RGB(0, 0, 255): the current wave box and current further image
    Annotation,     // 1 px, RGB(100, 100, 100): current and selected texts and lines
};

struct CanvasPenStyle {
    std::uint8_t red, green, blue;
    int width;
    bool dashed;
};
CanvasPenStyle PenStyle(CanvasPen pen);

// Distance of a measurement frame outside its image rectangle.
inline constexpr int kDataFrameMargin = 5;

// The objects of the canvas as rendering sees them. Indices refer to the
// view's lists (data, texts, lines) in list order; -1 means none.
struct CanvasScene {
    int canvasWidth = 0;
    int canvasHeight = 0;
    int canvasPages = 1;
    bool grid = true;

    struct Data {
        QRect bounds;  // CRmData::GetBoundingRect
        QRect image;   // CRmData::GetImageRect (the first image)
    };
    std::vector<Data> data;
    int currentData = -1;
    int markedData = -1;    // the Calculation page's marked measurement
    int mergePartner = -1;  // the current measurement's merge partner while its merge switch is on
    bool hasCurrentWave = false;
    QRect currentWaveRect;       // CRmWave::GetRect of the current wave
    bool showWaveValue = false;  // a wave point is being moved and the current wave is optical
    bool hasCurrentImage = false;
    QRect currentImageRect;  // the selected further image of the current measurement

    std::vector<QRect> texts;  // measured rectangles of the text annotations
    int currentText = -1;
    std::vector<int> selectedTexts;
    std::vector<QRect> lines;  // rectangles of the line annotations
    int currentLine = -1;
    std::vector<int> selectedLines;
};

struct RenderStep {
    enum class Kind {
        FillWhite,      // rect
        Line,           // from, to (end point excluded), pen
        Frame,          // rect outline, pen
        DrawData,       // index, highlight = draw with the current wave highlighted
        DrawWaveValue,  // the current wave's value read-out
        DrawText,       // index
        DrawLine,       // index
    };
    Kind kind;
    QRect rect;
    QPoint from, to;
    CanvasPen pen = CanvasPen::Grid;
    int index = -1;
    bool highlight = false;
};

// The steps that render rectangle r. With frames off (printing, canvas image
// export) the page lines and the red, green and blue frames are left out; the
// grey frames of current and selected annotations stay.
//  1. fill r white; 2. grid lines through r; 3. page lines, whole width;
//  4. every measurement but the current one whose bounds meet r, with the green
//     frames of the marked measurement and the merge partner; 5. the current
//     measurement last, with its red frame and the blue frames of the current
//     wave and image; 6. texts, the current text framed, then the frames of all
//     selected texts whatever r is; 7. the same for lines.
std::vector<RenderStep> PlanRenderRect(const CanvasScene& scene, const QRect& r, bool withFrames);
// The two parts of PlanRenderRect, in its order: steps 1 and 2 (the
// background of r), then steps 3 to 7 (the objects).
std::vector<RenderStep> PlanBackground(const CanvasScene& scene, const QRect& r);
std::vector<RenderStep> PlanObjects(const CanvasScene& scene, const QRect& r, bool withFrames);

}  // namespace view
