/*
 * Draws isochrones into a square picture: for evenly spaced frames, the outline of the area whose
 * scaled signal reaches the threshold, coloured by frame order over the grey background image. The
 * scale and the two sampling axes are fixed once, so background and masks share one geometry.
 * ComputeTimingMap then works in three stages inside one parallel region: the grey background, one
 * mask per frame, and the outlines. The outlines need the finished masks and must come last,
 * because they overwrite the grey. The returned list gives frame and colour index for each
 * isochrone, including those with nothing to draw.
 */
#include "analysis/propagation/TimingMap.h"

#include "analysis/propagation/TimeConstants.h"
#include "canvas/ColorTableFile.h"
#include "canvas/ContourLines.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"
#include "kernels/CentredSampling.h"
#include "kernels/SmoothDirectional3x3.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstring>

float TimingScale(int W, int H)
{
    // Small regions are enlarged by a fixed 4, so 50 x 50 covers only the middle 200 x 200. Larger
    // ones are fitted by their tighter side: 200 x 160 gives min(2.0, 2.5) = 2.
    if (W <= 100 && H <= 100)
        return 4.0f;
    return std::min(400.0f / float(W), 400.0f / float(H));
}

int TimingFrameStep(int start, int end, int lines)
{
    // Frames 10 to 50 with 8 lines give step 5. Fewer frames than lines would give 0, and the
    // frame loop in ComputeTimingMap would then never pass its end, hence the minimum of 1.
    const int step = lines > 0 ? (end - start) / lines : 0;
    return step == 0 ? 1 : step;
}

bool ReadTimingPalette(MapPalette& palette, const std::string& path)
{
    // Any file that opens is read, an empty one as 0 colours.
    palette.order = ColorByteOrder::Rgb;
    // The byte order is set even when this returns false; there is no fallback ramp here, unlike
    // LoadTimingPalette.
    return !path.empty() && ReadColorTableFile(palette, path) == 1;
}

void LoadTimingPalette(MapPalette& palette, const std::string& path)
{
    // An empty name or a file that cannot be opened: the red ramp.
    palette.order = ColorByteOrder::Rgb;
    LoadMapColorTable(palette, MapColorRow::TimeMap, path, palette.palette);
}

void WhiteTimingPicture(DibBuffer& picture)
{
    picture.Resize(kTimingSize, kTimingSize);
    picture.Fill(255);
}

std::string TimingIntervalText(int start, int end, int lines, float dt)
{
    // Frames 10 to 50 with 8 lines at 2 ms per frame give step 5 and the text 10.00 msec.
    const int step = lines > 0 ? (end - start) / lines : 0;
    return text::FormatC("interval = \n%.2f msec", double(float(step) * dt));
}

namespace {

// Where one picture column (or row) samples the region.
struct Sample {
    bool inside = false;
    // Meaningful only when inside is true; otherwise it can lie outside the region.
    int index = 0;   // first source column (row) of the pair
    float frac = 0;  // weight of the second
};

std::vector<Sample> Axis(int n, float s)
{
    std::vector<Sample> out(kTimingSize);
    const int half = n / 2;
    for (int p = 0; p < kTimingSize; ++p) {
        const float c = float(p - kTimingSize / 2) / s;
        const int f = CentredIntPart(c);
        // The upper bound is half - 1 because Interpolate also reads index + 1. The largest index
        // is 2 x half - 2, so the pair ends at 2 x half - 1, still below n. A region one pixel
        // wide has half = 0 and no inside samples, which leaves the picture white.
        out[std::size_t(p)] = {f >= -half && f < half - 1, f + half, c - float(f)};
    }
    return out;
}

// The truncated bilinear value of the region copy at a picture pixel.
inline int Interpolate(const std::int16_t* copy, int W, const Sample& sx, const Sample& sy)
{
    // Both samples must be inside, since four neighbours are read unchecked. Values 10 and 11 with
    // weight 0.5 in one row give 10.5, returned as 10.
    const std::int16_t* r0 = copy + std::size_t(sy.index) * std::size_t(W) + sx.index;
    const std::int16_t* r1 = r0 + W;
    const double rx = sx.frac, ry = sy.frac;
    const double v = (1 - rx) * (1 - ry) * r0[0] + rx * (1 - ry) * r0[1] + (1 - rx) * ry * r1[0] +
                     rx * ry * r1[1];
    return TruncD(v);
}

}  // namespace

std::vector<TimingIsochrone> ComputeTimingMap(const std::int16_t* frames,
                                              const std::int16_t* background, const RmGeometry& g,
                                              const RmInfoBlock& info, int lines,
                                              const MapPalette& palette, DibBuffer& picture)
{
    // Done before the checks, so unusable input still leaves a white picture.
    WhiteTimingPicture(picture);
    std::vector<TimingIsochrone> out;
    const int W = g.roiWidth, H = g.roiHeight;
    if (!frames || !background || W <= 0 || H <= 0 || lines <= 0)
        return out;
    const float s = TimingScale(W, H);
    const auto xs = Axis(W, s), ys = Axis(H, s);

    // A region copy: pixel (c, r) of the ROI at copy[r W + c].
    const auto copyRegion = [&](std::int16_t* copy, const std::int16_t* image) {
        for (int r = 0; r < H; ++r)
            std::memcpy(copy + std::size_t(r) * W,
                        image + std::size_t(g.roiY + r) * std::size_t(g.width) + g.roiX,
                        std::size_t(W) * sizeof(std::int16_t));
    };
    // Counts y from the top, while the picture stores its rows bottom-up.
    const auto row = [&](int y) { return picture.Row(kTimingSize - 1 - y); };

    const int start = info.startFrame;
    const int end = std::min<int>(info.endFrame, int(g.frameCount) - 1);
    // The spacing uses the unclamped end frame, so a recording that stops early gets fewer
    // isochrones, not closer ones.
    const int frameStep = TimingFrameStep(info.startFrame, info.endFrame, lines);
    const int colorStep = palette.colorCount / lines;
    const int sign = info.inverse ? 1 : -1;
    // The sign is folded into the gain so that activity counts upwards for both polarities. With
    // inverse off, imageGain 2, offset 0 and divisor 32, a value of -160 becomes 10.
    const float gain = float(sign * info.imageGain);
    const float divisor = g.averaging * 32.0f * float(g.valueScale);
    const int level = ((info.pseudoColor ? 1 : 0) + 10 * info.threshold) / 10;
    const std::size_t plane = std::size_t(g.width) * std::size_t(g.height);
    std::vector<int> isoFrames;
    for (int k = 0;; ++k) {
        // Both ends are included: 10 to 50 in steps of 5 yields 9 isochrones for 8 lines. A start
        // beyond the end yields none.
        const int f = start + k * frameStep;
        if (f > end)
            break;
        isoFrames.push_back(f);
    }
    const int count = int(isoFrames.size());
    const std::size_t maskSize = std::size_t(kTimingSize) * kTimingSize;
    // Every isochrone's mask is made first, one frame per thread at a time;
    // the lines are drawn afterwards, each picture row by one thread with
    // the isochrones in order, so later ones cover earlier ones as drawn
    // one after the other.
    std::vector<std::uint8_t> masks(maskSize * std::size_t(count));
    std::vector<int> above(std::size_t(count), 0);
    platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(count, (double(W) * H + double(maskSize)) * platform::kNsPerSampleFiltered))
    {
        std::vector<std::int16_t> copy;
        std::vector<std::int32_t> smoothed;
        // Exceptions must not leave an OpenMP region, so the allocations are guarded. After a
        // failure the next two loops are still entered, as every thread has to meet each shared
        // loop, but their bodies are skipped.
        guard.Run([&] {
            copy.resize(std::size_t(W) * std::size_t(H));
            smoothed.resize(static_cast<std::size_t>(W));
        });
        // The background under the lines.
        if (!guard.Failed())
            copyRegion(copy.data(), background);
#pragma omp for schedule(static) nowait
        // No barrier is needed here: each thread has its own copy buffer, and the mask loop does
        // not touch the picture. The barrier ending the mask loop ensures all grey is written
        // before any outline.
        for (int y = 0; y < kTimingSize; ++y) {
            if (guard.Failed() || !ys[std::size_t(y)].inside)
                continue;
            std::uint8_t* px = row(y);
            for (int x = 0; x < kTimingSize; ++x) {
                if (!xs[std::size_t(x)].inside)
                    continue;
                const auto b = std::int16_t(
                    Interpolate(copy.data(), W, xs[std::size_t(x)], ys[std::size_t(y)]));
                const auto grey = std::uint8_t(TimeConstBackgroundGrey(b, info, g));
                px[3 * x] = px[3 * x + 1] = px[3 * x + 2] = grey;
            }
        }
#pragma omp for schedule(dynamic)
        for (int k = 0; k < count; ++k) {
            if (guard.Failed())
                continue;
            const std::int16_t* frame = frames + std::size_t(isoFrames[std::size_t(k)]) * plane;
            copyRegion(copy.data(), frame);
            if (info.filterMode != 1 && W > 2) {
                for (int r = 1; r < H - 1; ++r) {
                    // Smoothing reads the original frame, not the copy, so smoothed rows never
                    // feed their neighbours. The region's outermost rows and columns keep their
                    // raw values.
                    const std::int16_t* mid =
                        frame + std::size_t(g.roiY + r) * std::size_t(g.width) + g.roiX;
                    SmoothDirectional3x3Row(mid - g.width, mid, mid + g.width, W, smoothed.data());
                    for (int c = 1; c < W - 1; ++c)
                        copy[std::size_t(r) * W + c] = std::int16_t(smoothed[std::size_t(c)]);
                }
            }
            std::uint8_t* mask = masks.data() + maskSize * std::size_t(k);
            int n = 0;
            for (int y = 0; y < kTimingSize; ++y) {
                if (!ys[std::size_t(y)].inside)
                    continue;
                for (int x = 0; x < kTimingSize; ++x) {
                    if (!xs[std::size_t(x)].inside)
                        continue;
                    const int v =
                        Interpolate(copy.data(), W, xs[std::size_t(x)], ys[std::size_t(y)]);
                    const int q = TruncF(gain * float(v + info.imageOffset) / divisor);
                    if (q >= level) {
                        // Masks start zeroed, so only ones are written; each k owns its mask and
                        // its count, which needs no locking.
                        mask[std::size_t(y) * kTimingSize + x] = 1;
                        ++n;
                    }
                }
            }
            above[std::size_t(k)] = n;
        }
        // The lines of mask rows 1 .. 398 (DrawContourLines).
#pragma omp for schedule(static)
        for (int y = 1; y <= kTimingSize - 2; ++y) {
            for (int k = 0; k < count; ++k) {
                if (above[std::size_t(k)] == 0)
                    continue;
                // With 256 colours and 8 lines the step is 32, and the ninth isochrone's 256 is
                // held to 255. An empty palette gives index 0.
                const int colorIndex = std::max(0, std::min(k * colorStep, palette.colorCount - 1));
                const std::uint8_t* e = palette.palette.Entry(colorIndex);
                const bool rgb = palette.order == ColorByteOrder::Rgb;
                // Picture pixels are stored blue, green, red; green is the middle byte in either
                // palette order.
                const std::uint8_t blue = rgb ? e[2] : e[0], red = rgb ? e[0] : e[2];
                const std::uint8_t* m =
                    masks.data() + maskSize * std::size_t(k) + std::size_t(y) * kTimingSize;
                // Takes mask rows y and y + 1, so the loop must stop at kTimingSize - 2.
                DrawContourLinesRow(m, m + kTimingSize, kTimingSize, y, [&](int x, int yy) {
                    std::uint8_t* px = row(yy) + 3 * x;
                    px[0] = blue, px[1] = e[1], px[2] = red;
                });
            }
        }
    }
    guard.Rethrow();
    for (int k = 0; k < count; ++k) {
        TimingIsochrone iso;
        iso.frame = isoFrames[std::size_t(k)];
        // Must match the index used for drawing, or the list would report colours other than those
        // in the picture.
        iso.colorIndex = std::max(0, std::min(k * colorStep, palette.colorCount - 1));
        iso.drawn = above[std::size_t(k)] > 0;
        out.push_back(iso);
    }
    return out;
}
