// The settings of one slope or rise-time map picture.
#pragma once

#include <cstdint>

struct ColorTable;
struct RmGeometry;
struct RmInfoBlock;

struct MapRenderInput {
    const std::int16_t* background = nullptr;  // the full background image
    const RmGeometry* geometry = nullptr;
    const RmInfoBlock* info = nullptr;         // monitor gain and offset, spatial radius
    const ColorTable* palette = nullptr;
    int zoom = 1;                              // 1 .. 4
    bool colour = true;
    bool contour = true;
};
