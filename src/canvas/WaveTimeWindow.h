// The time window of a wave graph box: which frames a box of width W shows
// and where frame f lies on it.
#pragma once

#include <cstdint>

struct RmGeometry;
struct RmInfoBlock;

struct WaveTimeWindow {
    std::int32_t first = 0;  // first frame of the window
    std::int32_t last = 0;   // first + n: the frame at the right edge
    std::int32_t end = 0;    // last frame drawn: min(last, frame count - 1)
    std::int32_t n = 1;      // horizontal divisor, last - first

    // The window of a display block: start and end frame, or with the fixed
    // time span (flags bit 1) the span of 10 divisions from the start frame.
    // When `rewrite` is set the block's end frame follows the fixed span
    // (clamped to the data), as the optical drawing does.
    static WaveTimeWindow Make(const RmInfoBlock& block, const RmGeometry& geometry,
                               RmInfoBlock* rewrite = nullptr);
    // The right edge of a fixed time span (flags bit 1) from `first`:
    // first + trunc(10 divisions / sampling time), limited to int32.
    static std::int32_t FixedSpanLast(std::int32_t first, const RmInfoBlock& block,
                                      const RmGeometry& geometry);
    // x(f) = bx + trunc((f - first) x W / n), single precision.
    std::int32_t X(std::int32_t f, std::int32_t bx, std::int32_t w) const;
};

// An empty frame range (start = end) is widened by one frame: the end frame
// is raised, or at the end of the data the start frame is lowered (never
// below 0).
void WidenEmptyFrameRange(RmInfoBlock& block, std::int32_t frameCount);
