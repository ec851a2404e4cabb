// The four canvas sizes offered by the canvas size dialog: size index i gives
// the width CANVAS_WIDTHS[i] and the height pages x PAGE_HEIGHTS[i].
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::array<std::int32_t, 4> CANVAS_WIDTHS = {1024, 1600, 1600, 2048};
inline constexpr std::array<std::int32_t, 4> PAGE_HEIGHTS = {800, 1024, 1200, 1600};
