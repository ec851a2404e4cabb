/*
 * Picks the kind by exact match on the lower-cased extension, dot included, so ".jpeg" gives
 * Other, not Jpg.
 */
#include "analysis/activation/MapFileKind.h"

#include "platform/Folders.h"

MapFileKind MapFileKindOf(const std::string& path)
{
    const std::string ext = folders::LowerExtension(path);
    if (ext == ".bmp")
        return MapFileKind::Bmp;
    if (ext == ".jpg")
        return MapFileKind::Jpg;
    if (ext == ".csv")
        return MapFileKind::Csv;
    return MapFileKind::Other;
}
