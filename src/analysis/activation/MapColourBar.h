// The colour bar of the map pictures (activation times, APD, slope, rise
// and time-constant maps) and the value labels beside it.
//
// The bar is 20 x 256 pixels: row k from the bottom is palette entry k, or
// the grey 255 - k with colour off (high values dark).
//
// The labels (the bar's upper and lower limit, its unit) stand in a column of
// their own between the bar and whatever follows it in the picture: the next
// map or the picture's edge. Where the column a layout gives them is narrower
// than the widest label in the font they are drawn in, the layout widens by
// the difference, so that no label is drawn over the next map or cut off at
// the edge.
#pragma once

#include "data/ColorTable.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class DibBuffer;
class QFont;

// One map pixel (blue, green, red) of colour index 0 .. 255: the palette's
// entry with colour on, else the grey 255 - index.
inline void PutMapColour(std::uint8_t* px, int index, bool colour, const ColorTable& palette)
{
    if (colour) {
        const std::uint8_t* e = palette.Entry(index);
        px[0] = e[0], px[1] = e[1], px[2] = e[2];
    } else {
        px[0] = px[1] = px[2] = std::uint8_t(255 - index);
    }
}

// The 20 x 256 bar of `palette` (colour on) or of greys.
void RenderMapColourBar(bool colour, const ColorTable& palette, DibBuffer& out);

// How much wider than `room` pixels the widest of `labels` in `font` is,
// with a gap of kBarLabelGap pixels after it (0 when they all fit).
inline constexpr int kBarLabelGap = 4;
int BarLabelOverflow(const QFont& font, std::initializer_list<std::string> labels, int room);
