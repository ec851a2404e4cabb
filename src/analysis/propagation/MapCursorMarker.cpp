/*
 * Draws one cursor's mark on several maps at once by handing a list of map origins to
 * DrawCursorMark.
 */
#include "analysis/propagation/MapCursorMarker.h"

#include "analysis/activation/CursorMark.h"
#include "canvas/CRmWave.h"

std::vector<QPoint> MapCursorOrigins(int z, int W)
{
    // With z = 2 and W = 100 the left edges are 10, 280 and 550.
    return {QPoint(10, 20), QPoint(z * W + 80, 20), QPoint(2 * z * W + 150, 20)};
}

void DrawMapCursorMarker(QPainter& dc, int k, QPoint cursor, int zoom, int roiWidth,
                         const RmInfoBlock& info)
{
    DrawMapCursorMarker(dc, k, cursor, zoom, MapCursorOrigins(zoom, roiWidth), info);
}

void DrawMapCursorMarker(QPainter& dc, int k, QPoint cursor, int zoom,
                         const std::vector<QPoint>& origins, const RmInfoBlock& info)
{
    // Cursors beyond the colour table start again at its first colour.
    const std::uint32_t color = WAVE_COLORS[std::size_t(k) % WAVE_COLORS.size()];
    DrawCursorMark(dc, origins, cursor, zoom, info, color);
}
