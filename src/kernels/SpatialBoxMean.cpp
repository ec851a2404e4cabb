/*
 * Averages a region in two passes: the first reads all the input into a table of column sums, and
 * the second computes every output value from that table alone, so the output may overwrite the
 * input.
 */
#include "kernels/SpatialBoxMean.h"

#include <algorithm>
#include <cstddef>
#include <vector>

int SpatialFilterHalfWidth(int kernelSize)
{
    switch (kernelSize) {
        case 3: return 1;
        case 5: return 2;
        case 7: return 3;
        case 9: return 4;
        default: return 0;
    }
}

void SpatialBoxMean(const std::int16_t* in, int inStride, int roiW, int roiH, int r,
                    std::int16_t* out, int outStride)
{
    if (roiW <= 0 || roiH <= 0)
        return;
    // Column sums over the cut vertical window, then row sums of those: the
    // integer sums are exact, so the result equals the direct window sum.
    std::vector<std::int32_t> colSum(std::size_t(roiW) * std::size_t(roiH));
    for (int y = 0; y < roiH; ++y) {
        const int y0 = std::max(0, y - r), y1 = std::min(roiH - 1, y + r);
        std::int32_t* cs = colSum.data() + std::size_t(y) * std::size_t(roiW);
        for (int x = 0; x < roiW; ++x)
            cs[x] = 0;
        for (int yy = y0; yy <= y1; ++yy) {
            const std::int16_t* row = in + std::ptrdiff_t(yy) * inStride;
            for (int x = 0; x < roiW; ++x)
                cs[x] += row[x];
        }
    }
    for (int y = 0; y < roiH; ++y) {
        // Must cut the window as the first pass did: with r = 1 and roiH = 5, row 0 gives 1 - 0 +
        // 1 = 2 rows.
        const int rows = std::min(roiH - 1, y + r) - std::max(0, y - r) + 1;
        const std::int32_t* cs = colSum.data() + std::size_t(y) * std::size_t(roiW);
        std::int16_t* o = out + std::ptrdiff_t(y) * outStride;
        for (int x = 0; x < roiW; ++x) {
            const int x0 = std::max(0, x - r), x1 = std::min(roiW - 1, x + r);
            std::int32_t sum = 0;
            for (int xx = x0; xx <= x1; ++xx)
                sum += cs[xx];
            // A mean never leaves the range of its window's values, so it fits 16 bits; a sum of
            // -7 over 2 x 2 pixels gives -1.
            o[x] = std::int16_t(sum / (rows * (x1 - x0 + 1)));
        }
    }
}
