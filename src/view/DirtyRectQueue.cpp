/*
 * Gathers changed rectangles until they are taken as one batch, which leaves the queue empty.
 */
#include "view/DirtyRectQueue.h"

namespace view {

void DirtyRectQueue::Add(const QRect& r)
{
    if (!m_rects.empty() && m_rects.front().intersects(r)) {
        // The union may now overlap older entries; they stay queued as they are.
        m_rects.front() = m_rects.front().united(r);
        return;
    }
    m_rects.push_front(r);
}

std::vector<QRect> DirtyRectQueue::TakeClipped(int canvasWidth, int canvasHeight)
{
    const QRect canvas(0, 0, canvasWidth, canvasHeight);
    std::vector<QRect> out;
    out.reserve(m_rects.size());
    for (const QRect& r : m_rects) {
        const QRect clipped = r.intersected(canvas);
        if (!clipped.isEmpty())
            out.push_back(clipped);
    }
    m_rects.clear();
    return out;
}

}  // namespace view
