// The left panel of the time-constant, rise-time and slope windows: the
// measurement's image at (10, 10) and pixel waves below it, whose markers are
// dragged over the image to choose their pixels.
#pragma once

#include <QPoint>

#include <memory>
#include <optional>

class CRmData;
class CRmWave;
class QPainter;
struct RmInfoBlock;

namespace pixelpanel {

// The pixel a panel opens on: the measurement's first optical wave's, else
// the region's centre.
QPoint OpeningPixel(const CRmData& d);
// The wave of `pixel` in WAVE_COLORS[1], its box at (20, 300), bound to
// `display` and computed with it.
std::unique_ptr<CRmWave> MakeWave(const CRmData& d, QPoint pixel, const RmInfoBlock& display);
// The region pixel under panel point p, or nothing off the image.
std::optional<QPoint> ImagePixelAt(const CRmData& d, QPoint p);
// The vertical axis of a wave box whose top is at y (100 high, a tick every 25).
void DrawWaveAxis(QPainter& p, int y);
// The image, the wave recomputed at `pixel` and drawn with `display`, and the
// axis of its box; the wave stays in its box.
void DrawImageAndWave(QPainter& p, CRmData& d, CRmWave& wave, QPoint pixel, RmInfoBlock& display);

// The drag of one wave's marker: a press on the marker starts it, a move over
// the image while it lasts gives the pixel under the mouse.
class MarkerDrag {
public:
    void Press(const CRmWave* wave, QPoint p);
    // True, with `pixel` set, for a move over the image while dragging.
    bool Move(const CRmData* d, QPoint p, QPoint& pixel) const;
    void Release() { m_dragging = false; }

private:
    bool m_dragging = false;
};

}  // namespace pixelpanel
