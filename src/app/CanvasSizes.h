// The four canvas sizes offered by the canvas size dialog: size index i gives
// the width CANVAS_WIDTHS[i] and the height pages x PAGE_HEIGHTS[i].
#pragma once

#include <QSize>

#include <array>
#include <cstdint>

namespace platform {
class Profile;
}

inline constexpr std::array<std::int32_t, 4> CANVAS_WIDTHS = {1024, 1600, 1600, 2048};
inline constexpr std::array<std::int32_t, 4> PAGE_HEIGHTS = {800, 1024, 1200, 1600};

// The canvas kept in section "Canvas" of the profile ("Width", "Height",
// "Page"), each value the given one when the profile has none.
struct SavedCanvas {
    QSize size;
    std::int32_t pages = 1;
};
SavedCanvas ReadSavedCanvas(const platform::Profile& profile, QSize size, std::int32_t pages);
void WriteSavedCanvas(platform::Profile& profile, const SavedCanvas& canvas);
