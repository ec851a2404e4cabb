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

}  // namespace canvas
