/*
 * Works out the canvas map's scale and place, and turns a click in it into a scroll position, from
 * plain numbers only.
 */
#include "view/CanvasMapLayout.h"

namespace view {

CanvasMapGeometry ComputeCanvasMap(int canvasWidth, int canvasHeight, int screenWidth,
                                   int screenHeight)
{
    CanvasMapGeometry g;
    // On a 900 px screen, canvas height 8000 gives 850, so scale 10; 8500 gives 900, not below, so
    // 20.
    g.scale = canvasHeight / 10 + 50 < screenHeight ? 10 : 20;
    g.width = canvasWidth / g.scale;
    g.height = canvasHeight / g.scale + kCanvasMapTitleHeight;
    g.left = screenWidth - g.width - 20;
    g.top = screenHeight - g.height - 50;
    return g;
}

QPoint CanvasMapScroll(QPoint mapPoint, int scale, QSize viewClient, int canvasWidth,
                       int canvasHeight)
{
    auto axis = [scale](int p, int half, int extent) {
        int v = scale * p - half;
        if (v < 0)
            v = 0;
        // This bounds the middle of the view, not its far edge.
        if (v + half > extent)
            v = extent - half;
        return v;
    };
    return QPoint(axis(mapPoint.x(), viewClient.width() / 2, canvasWidth),
                  axis(mapPoint.y(), viewClient.height() / 2, canvasHeight));
}

}  // namespace view
