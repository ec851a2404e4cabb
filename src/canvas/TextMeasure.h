// The measures of a text in a font, from a small cache of the texts measured
// last.
//
// Shaping a text is the costly part of measuring it, and the canvas measures
// the same texts (titles, captions, scale labels) at every render. A
// measure is used again only for the same text in an equal font (every
// property that shapes the text) made for the same resolution, so the same
// numbers. Fonts are compared by value: a painter hands out a new copy of its
// font at every setFont.
#pragma once

#include "canvas/DrawingObjects.h"

#include <QRect>
#include <QString>

class QFont;

struct TextMeasure {
    QString text;
    int ascent = 0, descent = 0, height = 0, advance = 0;
    QRect ink;  // boundingRect(text) about the baseline origin, when measured
    bool hasInk = false;

    // The pixels gdi::Text paints for the text at (x, y) with these
    // alignments lie inside this rectangle: the ink at the text's baseline
    // origin, a pixel wider all round for rounding. Needs the ink.
    QRect InkAt(int x, int y, gdi::HAlign h, gdi::VAlign v) const;
};

// The measures of `text` in `font`, with its ink when asked for, kept for
// the texts measured last on this thread.
TextMeasure MeasureText(const QFont& font, const QString& text, bool withInk);
