/*
 * Keeps one global canvas size and uses it to pull points back from the right and bottom edges or
 * onto a grid.
 */
#include "canvas/CanvasSize.h"

#include <atomic>

namespace canvas {
namespace {
std::atomic<int> g_width{1024};
std::atomic<int> g_height{2400};
}  // namespace

QSize GetCanvasSize()
{
    return QSize(g_width.load(), g_height.load());
}

void SetCanvasSize(QSize size)
{
    g_width.store(size.width());
    g_height.store(size.height());
}

QPoint KeepInside(QPoint p, int backX, int backY)
{
    const QSize canvas = GetCanvasSize();
    if (p.x() >= canvas.width())
        p.setX(canvas.width() - backX);
    if (p.y() >= canvas.height())
        p.setY(canvas.height() - backY);
    return p;
}

QPoint SnapToGrid(QPoint p)
{
    // For coordinates from 0 up this rounds to the nearest ten: 14 becomes 10, 15 becomes 20.
    return QPoint((p.x() + 5) / 10 * 10, (p.y() + 5) / 10 * 10);
}

}  // namespace canvas
