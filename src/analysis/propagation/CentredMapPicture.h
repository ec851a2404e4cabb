// The picture of one slope or rise-time map: zoom x W by zoom x H pixels
// (rows bottom-up), each with its value's colour (lower limit lo, 256 steps
// up to hi) where it has a value and the background's grey where not, and
// the contour level of every picture pixel in `level`. At zoom 1 a picture
// pixel is its map pixel; at zoom 2 .. 4 it samples the map about its centre
// (MapSampling.h). `value(row, column)` is a map value as a double,
// `hasPixel(row, column, v)` whether a map pixel of value v has a colour at
// zoom 1 and `hasSampled(v)` whether a sampled value has one. The rows run in
// parallel.
#pragma once

#include "analysis/activation/MapColourBar.h"
#include "analysis/propagation/MapRenderInput.h"
#include "analysis/propagation/MapSampling.h"
#include "analysis/propagation/TimeConstants.h"
#include "canvas/DibBuffer.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"
#include "kernels/ContourLines.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"

#include <algorithm>
#include <cstdint>
#include <vector>

template <typename Value, typename HasPixel, typename HasSampled>
void RenderCentredMap(int W, int H, std::size_t valueCount, Value value, double hi, double lo,
                      const MapRenderInput& in, HasPixel hasPixel, HasSampled hasSampled, DibBuffer& out,
                      std::vector<std::int32_t>& level)
{
    const RmGeometry& g = *in.geometry;
    const int z = std::clamp(in.zoom, 1, 4);
    const int w = W * z, h = H * z;
    out.Resize(w, h);
    level.assign(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)), 0);
    if (W <= 0 || H <= 0 || valueCount < std::size_t(W) * std::size_t(H))
        return;
    const double step = (hi - lo) / 256.0;
    const auto bg = [&](int r, int c) -> double {
        return in.background ? double(in.background[std::size_t(g.roiY + r) * std::size_t(g.width) +
                                                     std::size_t(g.roiX + c)])
                             : 0.0;
    };
    const auto paint = [&](int x, int y, bool has, double v, std::int64_t b) {
        std::uint8_t* px = out.Pixel(x, y);
        if (has) {
            const int i = MapColourIndex(v, lo, step);
            PutMapColour(px, i, in.colour, *in.palette);
            level[std::size_t(y) * std::size_t(w) + std::size_t(x)] = i / 43;
        } else {
            px[0] = px[1] = px[2] = std::uint8_t(TimeConstBackgroundGrey(b, *in.info, g));
        }
    };
#pragma omp parallel for schedule(static) if (platform::ParallelPays(h, w * 16 * platform::kNsPerSampleMoved))
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (z == 1) {
                const int r = H - 1 - y;
                const double v = value(r, x);
                paint(x, y, hasPixel(r, x, v), v, std::int64_t(bg(r, x)));
                continue;
            }
            const CentredSample sm = SampleCentred(x, y, W, H, z);
            double v = 0, b = 0;
            if (sm.kind != CentredSample::None) {
                v = sm.Mix(value);
                b = sm.Mix(bg);
            }
            paint(x, y, hasSampled(v), v, TruncD(b));
        }
    }
    if (in.contour)
        DrawContourLines(level.data(), w, h, [&](int x, int y) {
            std::uint8_t* px = out.Pixel(x, y);
            px[0] = px[1] = px[2] = 0;
        });
}
