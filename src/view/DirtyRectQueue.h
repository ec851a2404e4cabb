// The queue of canvas rectangles waiting to be re-rendered into the canvas
// bitmap. The most recently queued rectangle is the head. A new rectangle that
// intersects the head is merged into it (the head becomes the union of both);
// otherwise it becomes the new head. Only the head is compared, never older
// entries, so adjacent changes of one operation collapse into one rectangle.
#pragma once

#include <QRect>

#include <deque>
#include <vector>

namespace view {

class DirtyRectQueue {
public:
    // Queues a canvas rectangle by the head-merge rule.
    void Add(const QRect& r);

    bool IsEmpty() const { return m_rects.empty(); }
    std::size_t Size() const { return m_rects.size(); }
    // The queued rectangles, head first.
    std::vector<QRect> Rects() const { return {m_rects.begin(), m_rects.end()}; }

    // Empties the queue and returns the rectangles to render, head first, each
    // clipped to the canvas (0, 0, width, height); rectangles wholly outside
    // the canvas are left out.
    std::vector<QRect> TakeClipped(int canvasWidth, int canvasHeight);

    void Clear() { m_rects.clear(); }

private:
    std::deque<QRect> m_rects;  // front = head
};

}  // namespace view
