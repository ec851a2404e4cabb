#include "analysis/activation/MapFileKind.h"

#include <algorithm>
#include <cctype>

MapFileKind MapFileKindOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return MapFileKind::Other;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "bmp")
        return MapFileKind::Bmp;
    if (ext == "jpg")
        return MapFileKind::Jpg;
    if (ext == "csv")
        return MapFileKind::Csv;
    return MapFileKind::Other;
}
