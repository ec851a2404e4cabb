/*
 * Turns a folder and a filter number into an ordered list of names, and does the arithmetic of the
 * grid that shows them. A name's place in the list is its tile index, counted row by row, and the
 * hit test leads from a point back to it. No state is kept between calls.
 */
#include "thumbnails/ThumbnailScan.h"

#include "platform/Folders.h"

#include <algorithm>
#include <cmath>

namespace thumbs {

const char* FilterText(int filter)
{
    static const char* texts[] = {"All",      "UnifiedForm", "Sarnex", "Holvex01",
                                  "Zive02",   "Ziziruze",    "Tiff"};
    return filter >= 0 && filter < kFilterCount ? texts[filter] : "";
}

const char* FilterPrompt(int filter)
{
    static const char* texts[] = {"All", "Unified", "Sarnex", "HOLVEX01", "Zive02", "Ziziruze", "TIFF"};
    return filter >= 0 && filter < kFilterCount ? texts[filter] : "";
}

std::vector<std::vector<std::string>> FilterExtensions(int filter)
{
    switch (filter) {
    case 0: return {std::vector<std::string>(THUMBNAIL_EXTENSIONS.begin(), THUMBNAIL_EXTENSIONS.end())};
    case 1: return {{".gsd"}};
    case 2: return {{".rsh"}};
    case 3: return {{".dmh"}, {".dml"}};
    case 4: return {{".dmm"}};
    case 5: return {{".frm"}, {".afm"}};
    case 6: return {{".tif"}};
    default: return {};
    }
}

std::vector<std::string> ScanFolder(const std::filesystem::path& folder, int filter)
{
    std::vector<std::string> files;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list; an error midway keeps the names found so
    // far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code fec;
        if (it->is_regular_file(fec))
            files.push_back(it->path().filename().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> names;
    for (const auto& group : FilterExtensions(filter))
        for (const std::string& name : files) {
            const std::string ext = folders::LowerExtension(name);
            if (ext.empty())
                continue;
            if (std::find(group.begin(), group.end(), ext) != group.end())
                names.push_back(name);
        }
    return names;
}

GridSize GridFor(int n)
{
    GridSize g;
    // The added column keeps the divisor at least 1, even for n = 0. Ten tiles give int(3.16 +
    // 0.5) + 1 = 4 columns and 2 + 1 = 3 rows.
    g.columns = int(std::sqrt(double(n)) + 0.5) + 1;
    g.rows = n / g.columns + (n % g.columns ? 1 : 0);
    return g;
}

std::int64_t GridBitmapBytes(const GridSize& grid)
{
    // Widened before multiplying, since a large grid's byte count exceeds int.
    return (std::int64_t(grid.columns) * kTile + 1) * (std::int64_t(grid.rows) * kTile + 1) * 4;
}

int HitTest(int x, int y, const GridSize& grid, int n)
{
    // Division truncates toward zero, so x = -5 would hit column 0; an x past the last column
    // would wrap into the next row.
    if (x < 0 || y < 0 || x >= grid.columns * kTile)
        return -1;
    const int index = (y / kTile) * grid.columns + x / kTile;
    return index < n ? index : -1;
}

}  // namespace thumbs
