/*
 * Lists the frame numbers of an export from the display block, so start 2, end 9 and step 3 give
 * 2, 5, 8, and a start past the end gives an empty list.
 */
#include "export/ExportFrames.h"

#include "data/CRmData.h"
#include "data/RmRecords.h"

#include <algorithm>

namespace exporting {

std::vector<std::int32_t> ExportFrameList(const RmInfoBlock& info, const RmGeometry& geometry)
{
    std::vector<std::int32_t> frames;
    const std::int32_t step = std::max<std::int32_t>(1, info.movieStep);
    const std::int32_t last = std::min<std::int32_t>(info.endFrame, std::int32_t(geometry.frameCount) - 1);
    for (std::int32_t f = info.startFrame; f <= last; f += step)
        frames.push_back(f);
    return frames;
}

std::vector<std::int32_t> ExportFrameListOf(const CRmData& d) { return ExportFrameList(d.m_info, d.m_geometry); }

std::int32_t CurrentImageFrame(const CRmData& d)
{
    // A stored count outside 1 to 8 is pulled into that range before it indexes the cursors.
    const std::int32_t k = std::clamp(d.m_info.cursorCount, 1, 8);
    return d.m_info.frameCursors[std::size_t(k - 1)];
}

}  // namespace exporting
