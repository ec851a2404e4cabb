// The threshold rule of the display: which display levels are shown in colour.
// The image renderer colours its pixels by it; the pixel count and the colour
// bar use the same rule.
#pragma once

#include <cstdint>

// A level L is beyond the threshold when L >= centre + thr, or, unless only
// the upper side counts ("Eliminate neg"), L <= centre - thr. The bounds are
// taken in 64 bits: centre and threshold come from stored or received blocks.
inline bool IsBeyondThreshold(std::int32_t L, std::int32_t centre, std::int32_t thr, bool upperOnly)
{
    const std::int64_t c = centre;
    return L >= c + thr || (!upperOnly && L <= c - thr);
}
