// Dialog units: the coordinates dialog layouts are given in, mapped to pixels
// from the real font the window shows, the way Windows maps them: one
// horizontal unit is a quarter of the font's average character width, one
// vertical unit an eighth of its height. Every hand-placed window maps its
// layout through this one mapping, so a larger or wider font gives the whole
// layout more room instead of clipping its texts.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QFont;
class QWidget;

namespace dialogs {

class DialogUnits {
public:
    // The units of `font`: average width of the 52 Latin letters, rounded
    // as Windows rounds it, and the font's height (ascent + descent).
    explicit DialogUnits(const QFont& font);
    // The units of the font `widget` shows.
    explicit DialogUnits(const QWidget* widget);
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    // Horizontal and vertical units to pixels, rounded to the nearest pixel
    // (halves away from zero).
    int X(int units) const;
    int Y(int units) const;
    QPoint Point(int x, int y) const { return QPoint(X(x), Y(y)); }
    QSize Size(int w, int h) const { return QSize(X(w), Y(h)); }
    // The rectangle at (x, y) of size w x h, all in dialog units. Its edges
    // are mapped (not its size), so rectangles that meet in dialog units meet
    // in pixels and never overlap by a rounded pixel.
    QRect Rect(int x, int y, int w, int h) const
    {
        return QRect(Point(x, y), QPoint(X(x + w) - 1, Y(y + h) - 1));
    }

private:
    int m_baseX = 1;
    int m_baseY = 1;
};

}  // namespace dialogs
