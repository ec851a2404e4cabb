/*
 * Edits a table of three 256-level colour curves by mouse and scroll bar, with control points as a
 * view derived from the table. Start comes first: it loads the table and its saved copy and builds
 * the points. Press chooses a drag, Move rewrites the table for it at every step, and Release
 * derives the points anew from the result. Scroll turns a change of position into a level shift.
 * The points are not rebuilt while the mouse moves, so the held index and the bends used by the
 * stretch stay put.
 */
#include "canvas/ColorTableEditor.h"

#include "data/RmRecords.h"
#include "platform/NumericCast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void ColorTableEditor::Start(const ColorTable& table)
{
    m_table = table;
    m_saved = table;
    m_channel = kRed;
    m_pointDrag = false;
    m_barDrag = false;
    m_held = 0;
    m_scroll = 0;
    BuildAllControlPoints();
}

void ColorTableEditor::SetChannel(int channel)
{
    m_channel = std::clamp(channel, 0, 2);
    BuildAllControlPoints();
}

void ColorTableEditor::BuildAllControlPoints()
{
    BuildControlPoints(kRed);
    BuildControlPoints(kGreen);
    BuildControlPoints(kBlue);
}

// Sets a bend where the step between neighbouring levels changes by more than 1, so the uneven 0
// and 1 steps of a rounded ramp make none. A curve rising by 2 per level up to level 100 and flat
// after it gets its bend at 101, the first level with the new step. Bends less than 3 levels after
// the last one are passed over.
void ColorTableEditor::BuildControlPoints(int ch)
{
    auto& pts = m_points[std::size_t(ch)];
    auto& kinds = m_kinds[std::size_t(ch)];
    pts.clear();
    kinds.clear();
    auto add = [&](int level, int kind) {
        if (int(pts.size()) >= kMaxPoints)
            return;
        pts.push_back(PointFor(level, At(level, ch)));
        kinds.push_back(kind);
    };
    add(0, kBend);
    int last = 0;
    int prevD = At(1, ch) - At(0, ch);
    for (int i = 1; i < 256; ++i) {
        const int d = At(i, ch) - At(i - 1, ch);
        if (i >= 2) {
            const int g = i - last;
            if (std::abs(d - prevD) > 1 && g > 2) {
                // A long run also gets a handle in its middle: between level 0 and a bend at 100
                // it lands on 50. It goes in before the bend to keep the points in level order.
                if (g >= 10)
                    add(i - g / 2, kMidRun);
                add(i, kBend);
                last = i;
            }
        }
        prevD = d;
    }
    if (pts.back().x() != 305) {
        const int g = 256 - last;
        if (g >= 10)
            add(255 - g / 2, kMidRun);
        add(255, kBend);
        // The curve always ends at level 255, even when the table of points
        // is full.
        if (pts.back().x() != 305) {
            pts.back() = PointFor(255, At(255, ch));
            kinds.back() = kBend;
        }
    }
}

bool ColorTableEditor::Press(QPoint p)
{
    // The bar lies inside the curve area, so it is tested first.
    if (p.x() >= 50 && p.x() <= 305 && p.y() >= 400 && p.y() <= 419) {
        m_barDrag = true;
        m_stretchStart = p.x() - 50;
        m_stretchCurrent = m_stretchStart;
        // Every Move of a bar drag stretches this snapshot afresh, so moving back and forth does
        // not pile up changes.
        m_saved = m_table;
        return true;
    }
    if (p.x() >= 45 && p.x() <= 309 && p.y() >= 395 && p.y() <= 604) {
        const auto& pts = m_points[std::size_t(m_channel)];
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const QPoint q = pts[k];
            // The hit box is 10 x 10 pixels, open at its right and lower sides; where boxes
            // overlap, the lowest index wins.
            if (q.x() - 5 <= p.x() && p.x() < q.x() + 5 && q.y() - 5 <= p.y() &&
                p.y() < q.y() + 5) {
                m_held = int(k);
                m_pointDrag = true;
                return true;
            }
        }
    }
    return false;
}

bool ColorTableEditor::Move(QPoint p)
{
    if (m_pointDrag) {
        auto& pts = m_points[std::size_t(m_channel)];
        if (m_held < 0 || m_held >= int(pts.size()))
            return false;
        // The end points move only up and down, which keeps the curve spanning levels 0 to 255.
        if (m_held == 0 || m_held == int(pts.size()) - 1)
            pts[std::size_t(m_held)].setY(p.y());
        else
            pts[std::size_t(m_held)] = p;
        DragControlPoint();
        return true;
    }
    if (m_barDrag) {
        m_stretchCurrent = std::clamp(p.x() - 50, 0, 255);
        StretchAllChannels(m_stretchStart, m_stretchCurrent);
        return true;
    }
    return false;
}

void ColorTableEditor::Release()
{
    m_pointDrag = false;
    m_barDrag = false;
    BuildAllControlPoints();
}

// Fills levels p to n - 1 on a line from w at p towards z at n; level n is left to the caller or
// to the next segment. From 20 at level 10 to 30 at level 14 the slope is 2.5, giving 20, 22, 25
// and 27. With n at or below p nothing is written.
void ColorTableEditor::Line(int ch, int p, int w, int n, int z)
{
    const float k = (n == p) ? 0.0f : float(z - w) / float(n - p);
    for (int e = std::max(p, 0); e < n && e < 256; ++e)
        At(e, ch) = std::uint8_t(Clamp255(w + TruncF(float(e - p) * k)));
}

void ColorTableEditor::DragControlPoint()
{
    const int ch = m_channel;
    auto& pts = m_points[std::size_t(ch)];
    const int h = m_held;
    if (h < 0 || h >= int(pts.size()))
        return;
    const int l = Clamp255(pts[std::size_t(h)].x() - 50);
    const int v = Clamp255((600 - pts[std::size_t(h)].y()) * 2);
    // The clamped position is stored back, so a mouse outside the curve's range cannot carry the
    // point with it. One pixel is two values: y 550 reads as 100.
    pts[std::size_t(h)] = PointFor(l, v);
    const QPoint held = pts[std::size_t(h)];

    if (l != 0) {
        int left = 0;
        // Finds the nearest point on the left that the held one has not passed; point 0 stays at
        // level 0 and so ends the search at the latest.
        for (int j = h - 1; j >= 0; --j) {
            if (pts[std::size_t(j)].x() <= held.x()) {
                left = j;
                break;
            }
        }
        // Passed points collapse onto the held one, which keeps the points ordered by level. They
        // stay there until the points are rebuilt.
        for (int j = left + 1; j < h; ++j) pts[std::size_t(j)] = held;
        const int ll = Clamp255(pts[std::size_t(left)].x() - 50);
        const int lv = Clamp255((600 - pts[std::size_t(left)].y()) * 2);
        const float k = (l == ll) ? 0.0f : float(v - lv) / float(l - ll);
        for (int e = ll; e < l; ++e)
            At(e, ch) = std::uint8_t(Clamp255(lv + TruncF(float(e - ll) * k)));
        // The loop above stops short of level l, which the right-hand segment normally writes. At
        // 255 there is no such segment, so the value is set here.
        if (l == 255) {
            At(255, ch) = std::uint8_t(v);
            return;
        }
    } else {
        At(0, ch) = std::uint8_t(v);
    }

    const int last = int(pts.size()) - 1;
    int right = last;
    for (int j = h + 1; j <= last; ++j) {
        if (pts[std::size_t(j)].x() >= held.x()) {
            right = j;
            break;
        }
    }
    for (int j = h + 1; j < right; ++j) pts[std::size_t(j)] = held;
    const int rl = Clamp255(pts[std::size_t(right)].x() - 50);
    const int rv = Clamp255((600 - pts[std::size_t(right)].y()) * 2);
    // This line is measured back from the right neighbour. With 200 at level 100 and 100 at level
    // 150, k is 2 and level 125 gets 100 + 25 x 2 = 150.
    const float k = (rl == l) ? 0.0f : float(v - rv) / float(rl - l);
    for (int e = l; e < rl; ++e) At(e, ch) = std::uint8_t(Clamp255(rv + TruncF(float(rl - e) * k)));
}

void ColorTableEditor::StretchAllChannels(int s, int c)
{
    StretchChannel(kRed, s, c);
    StretchChannel(kGreen, s, c);
    StretchChannel(kBlue, s, c);
}

// Moves the bends of the saved curve and joins them again with straight lines. Reading from the
// saved table matters because the current one is overwritten along the way.
void ColorTableEditor::StretchChannel(int ch, int s, int c)
{
    s = Clamp255(s);
    c = Clamp255(c);
    auto saved = [&](int level) {
        return int(m_saved.bytes[std::size_t(Clamp255(level)) * 3 + std::size_t(ch)]);
    };
    const auto& pts = m_points[std::size_t(ch)];
    const auto& kinds = m_kinds[std::size_t(ch)];
    std::vector<int> levels;
    // Point 0 is left out because level 0 already starts the first segment; mid-run points lie on
    // straight parts and would add nothing.
    for (std::size_t k = 1; k < pts.size(); ++k)
        if (kinds[k] == kBend)
            levels.push_back(Clamp255(pts[k].x() - 50));

    int p = 0;
    int w = saved(0);
    std::size_t next = 0;
    // Levels up to s are spread over 0..c; a stretch from level 0 has
    // nothing to spread and maps them to 0.
    const float below = (s == 0) ? 0.0f : float(c) / float(s);
    for (; next < levels.size() && levels[next] <= s; ++next) {
        const int i = levels[next];
        // With s = 128 and c = 64 the factor is 0.5, so a bend at level 60 moves to 30.
        const int n = TruncF(float(i) * below);
        if (n >= 0 && n <= 255) {
            At(n, ch) = std::uint8_t(saved(i));
            Line(ch, p, w, n, saved(i));
            p = n;
            w = saved(i);
        }
    }
    Line(ch, p, w, c, saved(s));
    p = c;
    w = saved(s);
    // Levels above s are counted down from 256, so the divisor is at least 1. With s = 128 and c =
    // 64 the factor is 1.5, and a bend at 192 moves to 256 - 96 = 160.
    const float above = float(256 - c) / float(256 - s);
    for (; next < levels.size(); ++next) {
        const int i = levels[next];
        if (i < s)
            continue;
        int n = 256 - TruncF(float(256 - i) * above);
        if (n >= p) {
            // When the upper part is squeezed, level 255 can truncate to a distance of 0 and give
            // 256, hence the cap.
            n = std::min(n, 255);
            At(n, ch) = std::uint8_t(saved(i));
            Line(ch, p, w, n, saved(i));
            p = n;
            w = saved(i);
        }
    }
}

// Works on the current table in place, so levels pushed past an end are not kept for a later shift
// back.
void ColorTableEditor::ShiftLevels(int d)
{
    if (d == 0)
        return;
    d = std::clamp(d, -255, 255);
    for (int ch = 0; ch < 3; ++ch) {
        const auto& pts = m_points[std::size_t(ch)];
        // Slope of a segment in values per level; a segment whose points
        // coincide in level has none.
        auto slope = [&](std::size_t a, std::size_t b) {
            if (pts.size() < 2 || a >= pts.size() || b >= pts.size())
                return 0.0f;
            const int dx = pts[a].x() - pts[b].x();
            if (dx == 0)
                return 0.0f;
            // Screen y grows downwards and one pixel is two values, hence the factor -2. Points
            // (50, 600) and (150, 550) give a slope of 1.
            return -2.0f * float(pts[a].y() - pts[b].y()) / float(dx);
        };
        if (d > 0) {
            const float m0 = slope(0, 1);
            const int t0 = At(0, ch);
            // Copies from the top down, so that no level is overwritten before it has been read;
            // the negative shift runs upwards for the same reason.
            for (int e = 255 - d; e >= 0; --e) At(e + d, ch) = At(e, ch);
            const std::uint8_t fill = std::uint8_t(Clamp255(TruncF(float(t0) - float(d) * m0)));
            for (int e = 0; e < d; ++e) At(e, ch) = fill;
        } else {
            const int k = -d;
            const std::size_t n = pts.size();
            const float mL = n >= 2 ? slope(n - 1, n - 2) : 0.0f;
            const int t255 = At(255, ch);
            for (int e = k; e <= 255; ++e) At(e - k, ch) = At(e, ch);
            // With k = 3, a last value of 200 and a slope of 2, levels 253 to 255 become 202, 204
            // and 206.
            for (int j = 0; j < k; ++j)
                At(256 - k + j, ch) =
                    std::uint8_t(Clamp255(TruncF(float(t255) + float(j + 1) * mL)));
        }
    }
    BuildAllControlPoints();
}

int ColorTableEditor::Scroll(ScrollAction action, int thumbPosition)
{
    const int old = m_scroll;
    int pos = old;
    switch (action) {
        case ScrollAction::LineLeft:
            if (old > kScrollMin)
                pos = old - 1;
            break;
        case ScrollAction::LineRight:
            if (old < kScrollMax)
                pos = old + 1;
            break;
        case ScrollAction::PageLeft:
            // A page step is taken only where more than 10 positions remain; at -50 the position
            // stays.
            if (old > kScrollMin + 10)
                pos = old - 10;
            break;
        case ScrollAction::PageRight:
            if (old < kScrollMax - 10)
                pos = old + 10;
            break;
        case ScrollAction::ThumbPosition:
        case ScrollAction::ThumbTrack:
            pos = thumbPosition;
            break;
        case ScrollAction::Other:
            break;
    }
    pos = std::clamp(pos, kScrollMin, kScrollMax);
    m_scroll = pos;
    // Only the difference is applied: a thumb going from 5 to 12 shifts by 7, and a repeated
    // position shifts nothing.
    ShiftLevels(pos - old);
    return pos;
}

std::int32_t ColorTableEditor::BmpFrameOf(const RmInfoBlock& info)
{
    // The upper bound keeps a count larger than the array from reading past its end.
    const int count = std::clamp(info.cursorCount, 1, int(info.frameCursors.size()));
    return info.frameCursors[std::size_t(count - 1)];
}
