/*
 * Makes a name usable as a path component by replacing bytes in a copy.
 */
#include "platform/SafeFileName.h"

#include <algorithm>

namespace folders {

std::string SafeFileName(std::string_view name)
{
    std::string safe(name);
    for (char& c : safe)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    // An empty name matches too, and max gives it one '_'.
    if (safe.find_first_not_of('.') == std::string::npos)
        safe.replace(0, std::string::npos, std::max<std::size_t>(safe.size(), 1), '_');
    return safe;
}

}  // namespace folders
