// Drawing an analysis window's picture so that each drawing stays in the
// panel laid out for it: a window that stacks several wave panels (or a
// wave above its labels) shows a wave at a high gain cut at its panel's edge
// instead of running into its neighbours, and a text too long for its room
// narrowed to the room instead of running over its neighbours or past the
// picture's edge. The wave's point marker is drawn on the image as
// CRmWave::Draw places it.
#pragma once

#include "data/RmRecords.h"

#include <QPainter>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <utility>

class CRmWave;
class QString;

// CRmWave::Draw with everything but the point marker kept inside `box`
// (within any clip the painter already has). The wave's time-scale label
// is written again on its own white box, so that the curve and the cursor
// lines never run through it.
void DrawWaveInBox(QPainter& dc, CRmWave& wave, const QRect& box, std::int32_t imageX,
                   std::int32_t imageY, RmInfoBlock& info, bool firstWave, bool fmaxReference,
                   std::int32_t mode);

// The panel of a wave box 100 pixels high whose top-left corner is
// `topLeft` and whose time axis is `width` long: both edge lines included.
QRect WaveBoxPanel(QPoint topLeft, std::int32_t width);

// While it lives, the painter draws only inside `box` (within any clip it
// already had): a window's own curves and marks of a panel (a derivative,
// beats laid over each other) drawn under it stay in that panel.
class PanelClip {
public:
    PanelClip(QPainter& dc, const QRect& box) : m_dc(dc)
    {
        m_dc.save();
        m_dc.setClipRect(box, Qt::IntersectClip);
    }
    ~PanelClip() { m_dc.restore(); }
    PanelClip(const PanelClip&) = delete;
    PanelClip& operator=(const PanelClip&) = delete;

private:
    QPainter& m_dc;
};

// `text` with its baseline at y in the painter's font, aligned at x
// (Qt::AlignLeft: starts there, Qt::AlignRight: ends there,
// Qt::AlignHCenter: centred on it), narrowed to stay between `left` and
// `right` when its advance is wider than the room it has there. Returns the
// columns it covers.
std::pair<int, int> DrawTextInRoom(QPainter& dc, int x, int y, const QString& text, int left, int right,
                                   Qt::Alignment align = Qt::AlignLeft);

// DrawTextInRoom on a white box of the text's own size (its drawn width,
// from the font's ascent above the baseline to its descent below): a text
// drawn after a panel's curves and marks reads whatever ran under it.
std::pair<int, int> DrawTextClear(QPainter& dc, int x, int y, const QString& text, int left, int right,
                                  Qt::Alignment align = Qt::AlignLeft);
