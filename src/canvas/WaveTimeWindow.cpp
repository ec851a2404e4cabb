#include "canvas/WaveTimeWindow.h"

#include "kernels/WaveFilters.h"
#include "data/RmRecords.h"
#include "platform/NumericCast.h"

#include <algorithm>
#include <cmath>

std::int32_t WaveTimeWindow::FixedSpanLast(std::int32_t first, const RmInfoBlock& block,
                                           const RmGeometry& geometry)
{
    const float span = block.divTime * 10.0f / geometry.samplingTime;
    // The frame count of the span saturates at the end of int32 (a time
    // division of 1e30); the sum with the start frame is taken where it
    // cannot wrap and stays at that end.
    return AddSat(first, TruncF(std::isfinite(span) ? span : 0.0f));
}

WaveTimeWindow WaveTimeWindow::Make(const RmInfoBlock& block, const RmGeometry& geometry,
                                    RmInfoBlock* rewrite)
{
    WaveTimeWindow w;
    const std::int32_t frameCount = geometry.frameCount;
    w.first = block.startFrame;
    w.last = block.endFrame;
    if (block.divFlags & 2) {
        w.last = FixedSpanLast(w.first, block, geometry);
        if (rewrite)
            rewrite->endFrame = std::uint16_t(
                std::clamp(w.last < frameCount - 1 ? w.last : frameCount - 1, 0, 65535));
        if (w.last == w.first)
            w.last = w.first + 1;
    }
    // A window without width (one frame of data, or an end before the start)
    // is drawn as one frame wide.
    if (w.last <= w.first)
        w.last = w.first + 1;
    w.n = w.last - w.first;
    w.end = std::min(w.last, frameCount - 1);
    return w;
}

std::int32_t WaveTimeWindow::X(std::int32_t f, std::int32_t bx, std::int32_t w) const
{
    return bx + TruncF(float(std::int64_t(f - first) * w) / float(n));
}

void WidenEmptyFrameRange(RmInfoBlock& block, std::int32_t frameCount)
{
    if (block.startFrame != block.endFrame)
        return;
    if (std::int32_t(block.endFrame) != frameCount - 1 && std::int32_t(block.endFrame) < 65535)
        ++block.endFrame;
    else if (block.startFrame > 0)
        --block.startFrame;
}
