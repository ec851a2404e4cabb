// Reading the point-picking dialogs' pictures in tests.
#pragma once

#include <QColor>
#include <QImage>

namespace picktest {

// The pixels of colour c in rows top .. bottom of a picture.
inline int CountColour(const QImage& picture, QColor c, int top, int bottom)
{
    int n = 0;
    for (int y = top; y <= bottom && y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) n += picture.pixelColor(x, y).rgb() == c.rgb();
    return n;
}

}  // namespace picktest
