// The off-screen bitmap of the whole canvas and the execution of render steps.
//
// The bitmap is allocated once per canvas size (a canvas of up to 2048 x 16000
// pixels and more); asking again for the same size keeps the pixels. A failed
// allocation is reported to the user and leaves no bitmap: painting then shows
// nothing and rendering does nothing until a size can be allocated.
#pragma once

#include "view/CanvasRenderPlan.h"

#include <QImage>
#include <QPen>

#include <vector>

class QPainter;

namespace view {

class CanvasSurface {
public:
    // Makes the bitmap width x height (white); true when it exists afterwards.
    // The same size again keeps the present bitmap and its pixels.
    bool EnsureSize(int width, int height);
    // Drops the bitmap (emptying the canvas).
    void Release() { m_image = QImage(); }

    bool IsValid() const { return !m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

    // Pixel format of the bitmap.
    static constexpr QImage::Format kFormat = QImage::Format_RGB32;

private:
    QImage m_image;
};

// Draws the measurements and annotations that the steps name.
class CanvasObjectPainter {
public:
    virtual ~CanvasObjectPainter() = default;
    virtual void DrawData(QPainter& p, int index, bool highlightCurrentWave) = 0;
    virtual void DrawWaveValue(QPainter& p) = 0;
    virtual void DrawText(QPainter& p, int index) = 0;
    virtual void DrawLine(QPainter& p, int index) = 0;
};

// The pen the steps draw lines and frames of `pen` with: its colour and
// width, flat caps, miter joins, the page line's dashes.
QPen MakeCanvasPen(CanvasPen pen);

// Carries out render steps on a painter: fill, grid and page lines and frames
// itself, the objects through the object painter. Lines end one pixel short of
// their end point; a frame outlines exactly the pixels of its rectangle's edge.
void RenderCanvasSteps(QPainter& p, const std::vector<RenderStep>& steps,
                       CanvasObjectPainter& objects);

}  // namespace view
