// Small inputs shared by the canvas tests.
#pragma once

#include "data/ColorTable.h"
#include "data/RmRecords.h"

#include <cstdint>

namespace canvastest {

// A colour table whose every entry differs: red = i, green = 255 - i, blue = i / 2.
inline ColorTable Ramp()
{
    ColorTable t;
    for (int i = 0; i < 256; ++i)
        t.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2));
    return t;
}

// The display block of the colour-bar tests: signed display, gains 50,
// threshold 20, pseudo colour, no smoothing, monitor gain 4.0.
inline RmInfoBlock ColorBarBlock()
{
    RmInfoBlock b;
    b.displayBase = 128;
    b.imageGain = 50;
    b.waveGain = 50;
    b.threshold = 20;
    b.pseudoColor = 1;
    b.filterMode = 1;
    b.monitorGain = 40;
    return b;
}

}  // namespace canvastest
