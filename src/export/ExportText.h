// Building text exports quickly: numbers appended to a byte buffer without
// going through a locale, and C-locale printf formats where a file asks for
// them. Values that are not finite print "inf", "-inf" or "nan".
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace exporting {

inline void AppendInt(std::string& out, long long v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// printf-style "%.<digits>f" in the C locale; NaN prints "nan" whatever its sign bit.
std::string FormatFixed(double v, int digits);
void AppendFixed(std::string& out, double v, int digits);

// Writes the bytes as the whole file, replacing it only once complete.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace exporting
