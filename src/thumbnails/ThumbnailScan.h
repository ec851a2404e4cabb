// Pexmora's folder scan and grid: the seven type filters, the names a scan
// lists, the grid size and the hit test of a point on the grid.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace thumbs {

inline constexpr int kTile = 160;  // tile width and height in pixels
inline constexpr int kFilterCount = 7;

// The extensions the "All" filter lists (compared without case).
inline const std::array<const char*, 8> THUMBNAIL_EXTENSIONS = {
    ".dml", ".dmh", ".dmm", ".rsh", ".gsd", ".frm", ".afm", ".tif"};

// "All", "UnifiedForm", "Sarnex", "Holvex01", "Zive02", "Ziziruze", "Tiff".
const char* FilterText(int filter);
// The toolbar prompt of a filter: "All", "Unified", "Sarnex", ...
const char* FilterPrompt(int filter);
// The extensions a filter lists in order (filter 0: THUMBNAIL_EXTENSIONS as
// one group); empty outside 0..6.
std::vector<std::vector<std::string>> FilterExtensions(int filter);

// The regular files of the folder that pass the filter: the filter's
// extension groups in turn, each by name; the extension (from the last ".")
// compared without case; a name without "." never passes.
std::vector<std::string> ScanFolder(const std::filesystem::path& folder, int filter);

struct GridSize {
    int columns = 1;
    int rows = 0;
};
// columns = int(sqrt(n) + 0.5) + 1; rows = n / columns rounded up.
GridSize GridFor(int n);

// The grid is drawn once into an off-screen bitmap of columns x kTile by
// rows x kTile pixels (and its closing grid lines), 4 bytes a pixel. A
// bitmap above kMaxGridBitmapBytes (256 MB, the largest picture Qt's own
// image reading allocates; about 2,600 tiles) is not made: the grid then
// has kFallbackGrid's 10 x 10 tiles, and the tiles from number 100 on are
// not drawn.
inline constexpr std::int64_t kMaxGridBitmapBytes = std::int64_t(256) << 20;
inline constexpr GridSize kFallbackGrid{10, 10};
std::int64_t GridBitmapBytes(const GridSize& grid);

// The tile under a point of the grid (grid coordinates), or -1 right of the
// last column, below the last row or on an empty place of the last row.
int HitTest(int x, int y, const GridSize& grid, int n);

}  // namespace thumbs
