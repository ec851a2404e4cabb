// Contour lines of a level map: the one routine every map window draws its
// isochrone or level boundaries with.
//
// For every interior pixel (rows 1 .. H - 2, columns 1 .. W - 2) the two
// diagonal differences G1 = M[y][x + 1] - M[y + 1][x] and
// G2 = M[y][x] - M[y + 1][x + 1] are formed; the pixel is a boundary pixel
// when G1^2 + G2^2 > 0, that is when either pair differs. The mark therefore
// goes to the upper-left pixel of every 2 x 2 block whose diagonal pairs are
// not both equal. The first and last row and column are never marked, and a
// map narrower or lower than 3 pixels marks nothing. The map is only read,
// so the order of marking does not matter.
#pragma once

#include <cstddef>
#include <cstdint>

// One interior row y of a map W wide: `row` is M[y], `below` M[y + 1];
// `mark(x, y)` receives the row's boundary pixels from left to right
// (IsContourPixel: whether interior pixel x of the row is one). Callers
// that keep the rows of a map apart (or run rows in parallel) use this form.
template <typename T>
inline bool IsContourPixel(const T* row, const T* below, int x)
{
    return row[x + 1] != below[x] || row[x] != below[x + 1];
}

template <typename T, typename Marker>
void DrawContourLinesRow(const T* row, const T* below, int W, int y, Marker&& mark)
{
    for (int x = 1; x <= W - 2; ++x) {
        if (IsContourPixel(row, below, x))
            mark(x, y);
    }
}

// `map` holds H rows of W values (bytes of a 0/1 mask, or int32 levels);
// `mark(x, y)` receives every boundary pixel, rows in order, and writes the
// caller's contour colour at the caller's place of (x, y).
template <typename T, typename Marker>
void DrawContourLines(const T* map, int W, int H, Marker&& mark)
{
    if (!map || W < 3 || H < 3)
        return;
    for (int y = 1; y <= H - 2; ++y) {
        const T* row = map + std::size_t(y) * std::size_t(W);
        DrawContourLinesRow(row, row + W, W, y, mark);
    }
}
