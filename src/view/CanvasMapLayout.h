// The canvas map's rules, widget-free: its scale, size and place on the
// screen, and where a click in it scrolls the canvas view.
#pragma once

#include <QPoint>
#include <QSize>

namespace view {

struct CanvasMapGeometry {
    int scale = 10;   // canvas pixels per map pixel: 10 or 20
    int width = 0;    // window width
    int height = 0;   // window height, 35 px of title bar and frame included
    int left = 0;     // bottom right of the screen
    int top = 0;
};
inline constexpr int kCanvasMapTitleHeight = 35;

// Scale 10 when the canvas height / 10 + 50 is below the screen height, else
// 20; size (width / scale, height / scale + 35); place (sw - width - 20,
// sh - height - 50).
CanvasMapGeometry ComputeCanvasMap(int canvasWidth, int canvasHeight, int screenWidth,
                                   int screenHeight);

// The scroll position a click at `mapPoint` asks for: the clicked canvas
// point to the middle of the view's client area where the canvas allows
// (not below 0; the scroll bars limit the far end).
QPoint CanvasMapScroll(QPoint mapPoint, int scale, QSize viewClient, int canvasWidth,
                       int canvasHeight);

}  // namespace view
