// The one check of a recording's averaging (the number of acquisitions each
// frame value sums): every data-file reader's value goes through it when the
// file is loaded (CRmData::Load), and the receivers' before they keep a
// recording. The averaging divides every value a wave or image shows, so one
// that is not a finite number above 0 makes every shown value undefined.
#pragma once

#include <cmath>
#include <string>

namespace averaging {

// A finite number above 0 (NaN fails).
inline bool IsValid(double a)
{
    return std::isfinite(a) && a > 0.0;
}

// `head` + ": the averaging (<value>) is not valid; it must be a finite
// number above 0".
std::string InvalidText(const std::string& head, double a);

// The message of a data file whose averaging is not valid:
// "Error[RM 0329]: <file kind>: the averaging ..." (a reader without a kind
// of its own: "Data File").
std::string FileInvalidText(const std::string& fileKind, double a);

}  // namespace averaging
