// The canvas size as the canvas objects see it.
//
// The application object owns the canvas size (profile section "Canvas");
// the canvas objects (texts, lines, images, colour bars, waves) only read it
// to keep themselves inside the canvas. The application sets it here at
// start-up and whenever the size changes; until then it is 1024 x 2400.
#pragma once

#include <QPoint>
#include <QSize>

namespace canvas {

QSize GetCanvasSize();
void SetCanvasSize(QSize size);

// An object placed at p: a coordinate at or beyond the canvas' width
// (height) moves back to `backX` (`backY`) pixels inside that edge.
QPoint KeepInside(QPoint p, int backX, int backY);
// p on the 10-pixel grid: each coordinate (c + 5) / 10 x 10.
QPoint SnapToGrid(QPoint p);

}  // namespace canvas
