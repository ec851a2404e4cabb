// The rules of movie playback on the canvas, widget-free: which frame comes
// first and next, and when the movie sound plays.
#pragma once

#include <cstdint>

namespace view {

// The first frame shown: the active frame cursor, at least the start frame.
inline std::int32_t MovieFirstFrame(std::int32_t cursor, std::int32_t startFrame)
{
    return cursor > startFrame ? cursor : startFrame;
}

// The frame after `frame`: a step below 1 counts as 1 (a movie never stands
// still or runs backwards); at or beyond the end frame it wraps to the start.
inline std::int32_t MovieNextFrame(std::int32_t frame, std::int32_t step, std::int32_t endFrame,
                                   std::int32_t startFrame)
{
    const std::int32_t next = frame + (step < 1 ? 1 : step);
    return next >= endFrame ? startFrame : next;
}

// Whether the movie sound plays at a frame of the current wave. scale: the
// wave's vertical scale; value: the wave's value at the frame. With f =
// trunc(threshold x scale / imageGain) and g = trunc(scale x value / 32):
// one-sided (negative g when inverted) plays where g <= -f; two-sided plays
// unless -f < g < f.
bool MovieSoundPlays(double scale, std::int32_t threshold, std::int32_t imageGain, double value,
                     bool oneSided, bool invert);

}  // namespace view
