// Checks of an analysis window's picture: that every coloured drawing (a
// wave, a derivative, beat marks) lies in the image or in one of the panels
// laid out for it, that a label reads as it was drawn, with nothing drawn
// over it, and which blues of the fall-back map colour ramp a picture shows.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <set>
#include <string>
#include <vector>

namespace panelcheck {

// Texts are drawn black on white with grey edges: a pixel is coloured when
// its red, green and blue differ.
inline bool Coloured(QRgb c) { return qRed(c) != qGreen(c) || qGreen(c) != qBlue(c); }

inline bool InAny(const std::vector<QRect>& rects, int x, int y)
{
    for (const QRect& r : rects)
        if (r.contains(x, y))
            return true;
    return false;
}

// The coloured pixels of `picture` outside every rectangle of `allowed`,
// with the first few of them for the failure message.
struct Stray {
    int count = 0;
    std::string first;
};
inline Stray ColouredOutside(const QImage& picture, const std::vector<QRect>& allowed)
{
    Stray s;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (Coloured(picture.pixel(x, y)) && !InAny(allowed, x, y)) {
                if (++s.count <= 5)
                    s.first += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
            }
    return s;
}

// The coloured pixels of `picture` between the rows of `band` (every row
// above and below it allowed).
inline int ColouredIn(const QImage& picture, const QRect& band)
{
    return ColouredOutside(picture, {QRect(0, 0, picture.width(), band.top()),
                                     QRect(0, band.bottom() + 1, picture.width(), picture.height())})
        .count;
}

// A label drawn with its baseline at `at` (left aligned; right aligned at
// `at` when `right`, centred on it when `centred`) in `font`, in `colour`.
struct Label {
    QString text;
    QPoint at;
    bool right = false;
    QColor colour = Qt::black;
    bool centred = false;
    bool antialiased = true;  // false: drawn without text antialiasing
};

// The baseline of a text in `font` that hangs from y (top aligned).
inline int BaselineBelow(const QFont& font, int top) { return top + QFontMetrics(font).ascent(); }

// The four lines a multi-beat wave panel writes in its derivative's place
// (zero line y0) for point p, under the display threshold in frame `frame`.
inline std::vector<Label> LeftOutPointNote(QPoint p, int frame, int y0)
{
    return {{QString("(%1,%2) is under the display threshold").arg(p.x()).arg(p.y()), QPoint(20, y0 - 30)},
            {QString("in frame %1 (frame cursor 1):").arg(frame), QPoint(20, y0 - 10)},
            {"it is not in the maps. Set cursor 1", QPoint(20, y0 + 10)},
            {"on a beat, then Canvas setting reload.", QPoint(20, y0 + 30)}};
}

// The pixels of the label's box (its font's ascent above the baseline to its
// descent below, its advance wide) that differ from the label drawn alone on
// white: anything drawn over the label or into the room around its letters.
// Pixels inside `panels` are left out (a label at a panel's top edge has
// the tails of its letters in the panel, where the panel's drawing may pass).
inline int OverprintedPixels(const QImage& picture, const QFont& font, const Label& label,
                             const std::vector<QRect>& panels = {})
{
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(label.text);
    const int x0 = label.right ? label.at.x() - w : label.centred ? label.at.x() - w / 2 : label.at.x();
    const QRect box = QRect(x0, label.at.y() - fm.ascent(), w, fm.ascent() + fm.descent()).intersected(picture.rect());
    QImage alone(picture.size(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter p(&alone);
        p.setFont(font);
        p.setRenderHint(QPainter::TextAntialiasing, label.antialiased);
        p.setPen(label.colour);
        p.drawText(QPoint(x0, label.at.y()), label.text);
    }
    int differing = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (!InAny(panels, x, y) && (picture.pixel(x, y) & 0xffffff) != (alone.pixel(x, y) & 0xffffff))
                ++differing;
    return differing;
}

// The pixels of `area` (within the picture) that are not white: a text cut
// off at the picture's edge leaves ink in its last columns.
inline int InkIn(const QImage& picture, const QRect& area)
{
    const QRect a = area.intersected(picture.rect());
    int n = 0;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if ((picture.pixel(x, y) & 0xffffff) != 0xffffff)
                ++n;
    return n;
}

// The ramp a map window draws with when its colour file cannot be read
// (entry i: blue 15 + 8 i, modulo 256; green and red 0) has 32 blues, each
// 7 more than a multiple of 8 (so none is black).
inline bool IsRampBlue(QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) % 8 == 7; }
// The blues of that ramp found in `picture`.
inline std::set<int> RampBlues(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::set<int> blues;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (IsRampBlue(rgb.pixel(x, y)))
                blues.insert(qBlue(rgb.pixel(x, y)));
    return blues;
}
constexpr std::size_t kRampBlues = 32;

}  // namespace panelcheck
