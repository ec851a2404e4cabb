/*
 * Integer conversions between frames, panel x and region pixels for wave boxes that begin at panel
 * x 20, with the level stepping and default points; no state is kept.
 */
#include "analysis/activation/ApdWavePanel.h"

#include <algorithm>
#include <cstdint>

int ApdPanelX(int f, int a, int e, int B)
{
    if (e == a)
        return 20;
    // The product is formed in 64 bits so it cannot overflow before the division: f 150, a 100, e
    // 300, B 400 gives 100 + 20 = 120.
    return int(std::int64_t(f - a) * B / (e - a)) + 20;
}

std::pair<int, int> ApdPanelBand(int f1, int f2, int a, int e, int B)
{
    return {std::max(0, ApdPanelX(f1, a, e, B) - 20) + 20, std::min(B, ApdPanelX(f2, a, e, B) - 20) + 20};
}

int ApdMarkerFrame(int x, int s, int t, int w, int T)
{
    const std::int64_t f = w == 0 ? s : s + std::int64_t(t - s) * (x - 20) / w;
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires; T = 0
    // yields frame 0.
    return int(std::clamp<std::int64_t>(f, 0, std::max(T - 1, 0)));
}

QPoint ApdPanelPixel(QPoint p, int zoom)
{
    // An offset of 30 becomes 15 at zoom 2 and 60 at zoom -2; division truncates toward zero, so
    // offset -1 at zoom 2 still gives pixel 0.
    auto axis = [zoom](int v) { return zoom > 0 ? v / zoom : v * -zoom; };
    return QPoint(axis(p.x() - 10), axis(p.y() - 10));
}

int StepLevelScroll(int level, processing::ScrollCode code, int thumb)
{
    using processing::ScrollCode;
    switch (code) {
        case ScrollCode::LineUp: return level > 1 ? level - 1 : level;
        case ScrollCode::LineDown: return level < 100 ? level + 1 : level;
        case ScrollCode::PageUp: return level > 11 ? level - 10 : level;
        case ScrollCode::PageDown: return level < 90 ? level + 10 : level;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack: return std::clamp(thumb, 1, 100);
        default: return level;
    }
}

std::array<QPoint, 4> ApdDefaultWavePoints(int W, int H)
{
    return {QPoint(W / 2 - 10, H / 2 - 10), QPoint(W / 2 - 10, H / 2 + 10), QPoint(W / 2 + 10, H / 2 - 10),
            QPoint(W / 2 + 10, H / 2 + 10)};
}
