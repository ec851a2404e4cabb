/*
 * Small helpers for reading text and switch parameters.
 */
#include "analysis/activation/OperationParams.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace actparams {

std::string Lower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool Flag(const processing::ParamValues& p, const std::string& name)
{
    const std::int32_t v = p.Int(name);
    // Values such as 2 or -1 throw instead of counting as on.
    if (v != 0 && v != 1)
        throw processing::UsageError(name + " must be 0 or 1");
    return v != 0;
}

}  // namespace actparams
