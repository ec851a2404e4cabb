/*
 * Turns a frame of the ROI, or a stripe's space-time map, into coloured vertices for a 3D view,
 * and steps the view's angles and distance. For a frame, ComputeSurfaceLevels and MakeSurfaceGrey
 * fill ROI-sized arrays that BuildSurfaceArrays combines, so both must come from the same
 * geometry. BuildStripeMeshArrays does the same for finished stripe samples. In both meshes,
 * values near the display base lie flat in background grey and the others take a table colour.
 */
#include "analysis/spatial/Surface3D.h"

#include "analysis/spatial/StripeMap.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"
#include "kernels/SmoothDirectional3x3.h"
#include "platform/ParallelWork.h"

#include <algorithm>

void ComputeSurfaceLevels(const std::int16_t* frames, const RmGeometry& g,
                          const RmInfoBlock& info, int frame, std::vector<std::int16_t>& levels)
{
    const int W = std::max<int>(g.roiWidth, 0), H = std::max<int>(g.roiHeight, 0);
    // Filled before the frame check, so an invalid frame gives a level 0 for each ROI pixel
    // instead of an empty array.
    levels.assign(std::size_t(W) * std::size_t(H), 0);
    if (!frames || frame < 0 || frame >= g.frameCount)
        return;
    const std::size_t FW = std::size_t(g.width);
    const std::int16_t* f = frames + std::size_t(frame) * std::size_t(g.height) * FW;
    const bool smooth = info.filterMode != 1;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(H, W * platform::kNsPerSampleFiltered))
    // Each pass writes only its own row of levels, so the rows can run in parallel without
    // locking.
    for (int y = 0; y < H; ++y) {
        const std::int16_t* mid = f + std::size_t(g.roiY + y) * FW + std::size_t(g.roiX);
        for (int x = 0; x < W; ++x) {
            int a = mid[x];
            // The 3x3 filter needs a neighbour on each side, so the outermost ROI pixels keep
            // their raw value.
            if (smooth && x > 0 && x < W - 1 && y > 0 && y < H - 1)
                a = SmoothDirectional3x3At(mid - FW, mid, mid + FW, x);
            levels[std::size_t(y) * std::size_t(W) + std::size_t(x)] = StripeFrameLevel(a, g, info);
        }
    }
}

// Stores three equal bytes per ROI pixel; without a background all of them stay 0, which is black.
void MakeSurfaceGrey(const std::int16_t* background, const RmGeometry& g,
                     const RmInfoBlock& info, std::vector<std::uint8_t>& grey)
{
    const int W = std::max<int>(g.roiWidth, 0), H = std::max<int>(g.roiHeight, 0);
    grey.assign(std::size_t(W) * std::size_t(H) * 3, 0);
    if (!background)
        return;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int b = background[std::size_t(g.roiY + y) * std::size_t(g.width) +
                                     std::size_t(g.roiX + x)];
            // Clamped before narrowing, since a level of 300 would otherwise wrap to 44.
            const auto v = std::uint8_t(std::clamp(StripeBackLevel(b, g, info), 0, 255));
            std::uint8_t* p = grey.data() + (std::size_t(y) * std::size_t(W) + std::size_t(x)) * 3;
            p[0] = p[1] = p[2] = v;
        }
}

// Both limits are exclusive: with base 128 and threshold 10 the levels 119..137 are flat, while
// 118 and 138 are coloured. With eliminateNeg set the lower limit falls away, and everything below
// 138 is flat.
bool SurfaceIsFlat(int v, const RmInfoBlock& info)
{
    const float B = float(info.displayBase), T = float(info.threshold);
    return float(v) < B + T && (info.eliminateNeg != 0 || float(v) > B - T);
}

namespace {

void PutColour(std::vector<float>& rgb, const ColorTable& table, int c)
{
    // The table entry holds its bytes in the reverse of the output order, hence 2, 1, 0.
    const std::uint8_t* e = table.Entry(c);
    rgb.push_back(float(e[2]) / 255.0f);
    rgb.push_back(float(e[1]) / 255.0f);
    rgb.push_back(float(e[0]) / 255.0f);
}

}  // namespace

void BuildSurfaceArrays(const std::vector<std::int16_t>& levels,
                        const std::vector<std::uint8_t>& grey, int W, int H,
                        const RmInfoBlock& info, const ColorTable& table, SurfaceArrays& out)
{
    // Cleared first, so input that is too small leaves empty arrays rather than those of an
    // earlier call.
    out = SurfaceArrays{};
    if (W <= 0 || H < 2 || levels.size() < std::size_t(W) * std::size_t(H))
        return;
    // A strip joins two neighbouring rows, with vertices alternating between the upper and the
    // lower one. A 3 x 3 surface has 2 strips of 6 vertices, 36 floats in each array; the middle
    // row is emitted twice.
    out.strips = H - 1;
    out.perStrip = 2 * W;
    const std::size_t n = std::size_t(out.strips) * std::size_t(out.perStrip) * 3;
    out.xyz.reserve(n);
    out.rgb.reserve(n);
    for (int y = 0; y + 1 < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int yy = y; yy <= y + 1; ++yy) {
                const std::size_t i = std::size_t(yy) * std::size_t(W) + std::size_t(x);
                const int v = levels[i];
                float z = 0.0f;
                if (SurfaceIsFlat(v, info)) {
                    // Grey data that is missing or too short gives black instead of a read past
                    // the end.
                    const float gv = i * 3 < grey.size() ? float(grey[i * 3]) / 255.0f : 0.0f;
                    out.rgb.insert(out.rgb.end(), {gv, gv, gv});
                } else {
                    PutColour(out.rgb, table, std::clamp(v, 0, 255));
                    // Only the colour index is clamped, not the height: level 255 rises to about
                    // 0.5, and 383 would reach 1.0 with the colour of 255.
                    z = float(v - 128) / 255.0f;
                }
                // Centres the mesh on the origin at 100 pixels per unit; y is flipped so that the
                // first image row is on top.
                out.xyz.push_back(float(x - W / 2) / 100.0f);
                out.xyz.push_back(float(H / 2 - yy) / 100.0f);
                out.xyz.push_back(z);
            }
}

void BuildStripeMeshArrays(const StripeMapSamples& s, const RmInfoBlock& info,
                           const ColorTable& table, float aspect, bool flat2D, SurfaceArrays& out)
{
    out = SurfaceArrays{};
    const int L = s.length, N = s.rows;
    if (L < 2 || N <= 0)
        return;
    const int B = info.displayBase, T = info.threshold;
    // With eliminateNeg the lower limit drops to -32768, so low values count as flat as in
    // SurfaceIsFlat.
    const int lo = info.eliminateNeg ? -32768 : B - T;
    out.strips = L - 1;
    out.perStrip = 2 * N;
    // Each strip joins two neighbouring stripe pixels and runs through all the rows of the map.
    for (int p = 0; p + 1 < L; ++p)
        for (int k = 0; k < N; ++k)
            for (int pp = p; pp <= p + 1; ++pp) {
                const int v = s.map[std::size_t(k) * std::size_t(L) + std::size_t(pp)];
                float z = 0.0f;
                if (v < B + T && v > lo) {
                    // The background has one value per stripe pixel, so its grey is the same in
                    // every row.
                    const float gv = float(std::clamp<int>(s.back[std::size_t(pp)], 0, 255)) / 255.0f;
                    out.rgb.insert(out.rgb.end(), {gv, gv, gv});
                } else {
                    const int c = std::clamp(v, 0, 255);
                    PutColour(out.rgb, table, c);
                    // The clamped level is used here, which keeps heights within -1 and just under
                    // 1. flat2D drops the height but keeps the colours.
                    z = flat2D ? 0.0f : float(c - 128) / 128.0f;
                }
                // aspect stretches only the row axis: with 200 rows and aspect 2 the first row
                // lies at -2.0.
                out.xyz.push_back(float(k - N / 2) * aspect / 100.0f);
                out.xyz.push_back(float(L / 2 - pp) / 100.0f);
                out.xyz.push_back(z);
            }
}

// A positive step lowers the angle. The result stops at the limit: 83 with step -1 gives 85, not
// 88.
int StepSurfaceRotationY(int value, int step)
{
    return std::clamp(value - 5 * step, -85, 85);
}

int StepSurfaceRotationX(int value, int step)
{
    return std::clamp(value - 5 * step, -80, 80);
}

float StepSurfaceDistance(float d, int step)
{
    // Half a unit per step, held within -50..-1 so that the distance stays negative: -1.2 with
    // step 1 becomes -1, not -0.7.
    d += 0.5f * float(step);
    if (d >= -1.0f)
        d = -1.0f;
    if (d <= -50.0f)
        d = -50.0f;
    return d;
}

int SurfaceMovieFrames(int start, int end, int step)
{
    if (step < 1)
        step = 1;
    // Counts both ends when the step hits them: 0 to 10 by 3 shows 0, 3, 6 and 9, so 10 / 3 + 1 =
    // 4. A step below 1 counts as 1, which also avoids a division by zero.
    return end < start ? 0 : (end - start) / step + 1;
}
