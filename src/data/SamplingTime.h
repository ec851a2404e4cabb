// The one check of a sampling time (ms between frames) that a reader takes
// from a file: every data-file reader's value goes through it when the file
// is loaded (CRmData::Load).
#pragma once

#include <string>

namespace sampling {

// Positive and finite, and both the time in ms and the rate in Hz fit the
// 32-bit integers the header texts show them in ("sampling_rate : %d",
// "(%dHz)"): from 1000 / (2^31 - 1) ms to 2^31 - 1 ms.
inline constexpr double kMinMs = 1000.0 / 2147483647.0;
inline constexpr double kMaxMs = 2147483647.0;

inline bool IsValid(double ms)
{
    return ms >= kMinMs && ms <= kMaxMs;  // NaN fails both
}

// "<file kind>: the sampling time (<value> ms) is not valid; ..." (a reader
// without a kind of its own: "Data File").
std::string InvalidText(const std::string& fileKind, double ms);

}  // namespace sampling
