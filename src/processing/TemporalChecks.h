// The refusals of the temporal steps, shared by the operations (which check
// before they touch anything) and the step registry (which checks entries
// before they run): the message to show, or "" when the step may run.
#pragma once

#include <cstdint>
#include <string>

class CRmData;

namespace processing {

// Ref-Min / Ref-Max: the frames start <= k < min(end, n) must not be empty.
std::string RangeExtremeRefusal(const CRmData& d, std::int32_t start, std::int32_t end, bool maximum);
// DERIV: half-width 1 or 3 with at least 3 or 7 frames.
std::string DerivRefusal(const CRmData& d, std::int32_t halfWidth);
// Frame interpolation: 1 <= start <= end <= n - 2.
std::string InterpolateRefusal(const CRmData& d, std::int32_t start, std::int32_t end);

}  // namespace processing
