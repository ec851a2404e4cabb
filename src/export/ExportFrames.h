// The frames an export walks: start, start + step, ... up to and including the
// end frame of the measurement's displayed range.
#pragma once

#include <cstdint>
#include <vector>

class CRmData;
struct RmInfoBlock;
struct RmGeometry;

namespace exporting {

// The frame numbers of the displayed range. A step below 1 counts as 1, and
// frames beyond the measurement's last frame are left out, so a damaged
// display block never makes an export read outside the frame store.
std::vector<std::int32_t> ExportFrameList(const RmInfoBlock& info, const RmGeometry& geometry);
std::vector<std::int32_t> ExportFrameListOf(const CRmData& data);

// The frame the measurement's current image shows (the frame cursor of the
// current image number).
std::int32_t CurrentImageFrame(const CRmData& data);

}  // namespace exporting
