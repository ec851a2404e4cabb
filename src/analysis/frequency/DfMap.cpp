/*
 * Reduces each analysed pixel's wave to its strongest frequency and that frequency's share of the
 * power, then paints or lists the result. ComputeDfRiMaps fixes the transform length, makes the
 * FFT plans and the pixel mask, and then runs rows in parallel, each thread with its own row
 * reader and transforms. The threads share the output maps, where each pixel has its own element,
 * and the progress count, which is updated atomically. RenderDfMap turns one finished map into
 * colours over the grey background plus a band number per image pixel, from which the contour is
 * drawn. DfMapCsvLines writes both maps as text.
 */
#include "analysis/frequency/DfMap.h"

#include "analysis/frequency/FftRadix2.h"
#include "kernels/PixelRowWaves.h"
#include "data/ColorTable.h"
#include "kernels/ContourLines.h"
#include "canvas/DibBuffer.h"
#include "kernels/SmoothDirectional3x3.h"
#include "kernels/WaveFilters.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>

// Frames 0 to 999 make 1000 points, and the floor of log2 is 9, so 512 are transformed and the
// last 488 are left out. The difference is taken in 64 bits so that extreme frame numbers cannot
// overflow.
int DfMapFftSize(int startFrame, int endFrame)
{
    const std::int64_t count = std::int64_t(endFrame) - startFrame + 1;
    if (count < 1)
        return 0;
    return 1 << FftLog2Floor(count);
}

std::vector<std::int16_t> MakeDfPixelMask(const std::int16_t* frames, const RmGeometry& g,
                                          const RmInfoBlock& info)
{
    const int W = std::max<int>(0, g.roiWidth), H = std::max<int>(0, g.roiHeight);
    std::vector<std::int16_t> mask(std::size_t(W) * std::size_t(H), 0);
    const int c = info.frameCursors[0];
    // Without frames, or with the cursor outside the recording, the mask stays all 0, so no pixel
    // is analysed later.
    if (!frames || c < 0 || c >= g.frameCount)
        return mask;
    const wavefilters::LevelTerms lt = wavefilters::LevelTerms::Make(info, g);
    const std::int16_t* frame = frames + std::size_t(c) * std::size_t(g.width) * std::size_t(g.height);
    auto at = [&](int row, int col) {
        return frame[std::size_t(g.roiY + row) * std::size_t(g.width) + std::size_t(g.roiX + col)];
    };
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            int a = at(i, j);
            // Smoothing needs all eight neighbours inside the ROI, so its border pixels keep their
            // raw value. The neighbours are read from the frame itself, never from smoothed
            // results, so the scan order does not matter.
            if (i > 0 && i < H - 1 && j > 0 && j < W - 1 && info.filterMode != 1)
                a = SmoothDirectional3x3(at(i - 1, j - 1), at(i - 1, j), at(i - 1, j + 1),
                                         at(i, j - 1), a, at(i, j + 1), at(i + 1, j - 1),
                                         at(i + 1, j), at(i + 1, j + 1));
            const std::int32_t L = lt.Level(a);
            mask[std::size_t(i) * W + j] =
                IsBeyondThreshold(L, lt.base, lt.threshold, lt.upperOnly) ? 1 : 0;
        }
    return mask;
}

bool ComputeDfRiMaps(const std::int16_t* frames, const std::int16_t* background,
                     const RmGeometry& g, const RmInfoBlock& info, DfRiMaps& out, int threads,
                     const std::function<void(int)>& progress)
{
    const int W = std::max<int>(0, g.roiWidth), H = std::max<int>(0, g.roiHeight);
    const std::size_t P = std::size_t(W) * std::size_t(H);
    out.width = W;
    out.height = H;
    const int S = info.startFrame;
    out.n = DfMapFftSize(S, info.endFrame);
    // Pixels outside the mask are never written again, so this -1 is what marks them in the map
    // and the CSV.
    out.df.assign(P, -1.0);
    out.ri.assign(P, -1.0);
    // One point has only bin 0, which both maps leave out, so two points are the least that can
    // give a frequency.
    if (out.n < 2) {
        out.mask.assign(P, 0);
        msg::Report(
            "Error[DLG(DFMap) 0651]: The calculation of FFT failed.\n The number of frame is too "
            "little.");
        return false;
    }
    // The transforms' plans first, while the waves do not take the memory.
    FftPrepareRealPlans(out.n);
    out.mask = MakeDfPixelMask(frames, g, info);
    const int n = out.n, F = g.frameCount;
    const double T = g.samplingTime;
    // Every pixel's point wave (the pixel-wave kernel) with the measurement's
    // block, made a pixel row at a time and used while it is in the cache.
    const PixelRowWaves rows(frames, background, g, info, out.waves);
    const int useThreads = threads > 0 ? threads : omp_get_max_threads();
    // Counts pixels of finished rows, masked ones included, so that it ends at W x H.
    int done = 0;
    platform::RegionGuard guard;
#pragma omp parallel num_threads(useThreads) if (threads > 0 || platform::ParallelPays(std::int64_t(H) * W, double(n) * platform::kNsPerSampleTransformed))
    {
        // A transform keeps its input and its bins in its own buffers, so each thread needs its
        // own set; only the finished plans are shared.
        std::unique_ptr<PixelRowWaves::Reader> reader;
        // Four transforms at a time, so that their power sums (each in bin
        // order) advance together.
        constexpr int kGroup = 4;
        std::vector<std::unique_ptr<FftRealSpectrum>> ffts;
        guard.Run([&] {
            reader = std::make_unique<PixelRowWaves::Reader>(rows);
            for (int i = 0; i < kGroup; ++i)
                ffts.push_back(std::make_unique<FftRealSpectrum>(n));
        });
        // Rows in runs of four share their averaging sums.
#pragma omp for schedule(dynamic, 4)
        for (int y = 0; y < H; ++y) guard.Run([&] {
            const double* rowWaves = reader->Row(y);
            int pick[kGroup];
            int count = 0;
            // Transforms the pixels waiting in slots 0 to count - 1, stores their results and
            // empties the slots. With count 0 every loop is skipped, so a call on an empty group
            // is harmless.
            const auto flush = [&] {
                const double* bins[kGroup];
                for (int i = 0; i < count; ++i) {
                    ffts[std::size_t(i)]->Run();
                    bins[i] = ffts[std::size_t(i)]->Bins();
                }
                // FftRadix2's scale 1/sqrt(N) would divide every power by N:
                // the winner and the share do not change.
                double total[kGroup] = {}, largest[kGroup] = {};
                int best[kGroup] = {};
                // Both branches add a pixel's powers in rising bin order, so its rounding, and
                // therefore its result, does not depend on whether its group was full.
                if (count == kGroup) {
                    for (int k = 1; k <= n / 2; ++k)
                        for (int i = 0; i < kGroup; ++i) {
                            // Bins are interleaved: bin k has its real part at 2k and its
                            // imaginary part at 2k + 1. Starting at k = 1 keeps the wave's mean
                            // level out of the sums.
                            const double re = bins[i][2 * k], im = bins[i][2 * k + 1];
                            const double p = re * re + im * im;
                            total[i] += p;
                            // Strictly larger, so of two equal powers the lower frequency wins;
                            // best stays 0 only if no bin had power.
                            if (p > largest[i]) {
                                largest[i] = p;
                                best[i] = k;
                            }
                        }
                } else {
                    for (int i = 0; i < count; ++i)
                        for (int k = 1; k <= n / 2; ++k) {
                            const double re = bins[i][2 * k], im = bins[i][2 * k + 1];
                            const double p = re * re + im * im;
                            total[i] += p;
                            if (p > largest[i]) {
                                largest[i] = p;
                                best[i] = k;
                            }
                        }
                }
                for (int i = 0; i < count; ++i) {
                    const std::size_t j = std::size_t(y) * std::size_t(W) + std::size_t(pick[i]);
                    // T is in milliseconds, hence the 1000: bin 5 of 512 points at 1 ms is 5 x
                    // 1000 / 1 / 512 = 9.77 Hz.
                    out.df[j] = best[i] ? best[i] * 1000.0 / T / n : -1.0;
                    // A largest power of 30 in a total of 120 gives 0.25. The test avoids 0 / 0
                    // for a wave without power above bin 0.
                    out.ri[j] = total[i] != 0 ? largest[i] / total[i] : 0.0;
                }
                count = 0;
            };
            for (int x = 0; x < W; ++x) {
                if (!out.mask[std::size_t(y) * std::size_t(W) + std::size_t(x)])
                    continue;
                const double* v = rowWaves + std::size_t(x) * std::size_t(F);
                // The next free slot's number is also the index of its transform; pick remembers
                // which column the slot belongs to.
                double* in = ffts[std::size_t(count)]->Input();
                // The sign flip negates both parts of every bin and leaves the powers as they
                // were. A display range that runs past the recording is filled with zeros instead
                // of reading beyond the wave.
                for (int k = 0; k < n; ++k)
                    in[k] = S + k < F ? -v[S + k] : 0.0;
                pick[count++] = x;
                if (count == kGroup)
                    flush();
            }
            // Handles the one to three pixels left at the row's end; groups never span rows,
            // because flush builds its map index from this y.
            flush();
            // Thread 0 of the team is the thread that called this function, so progress may touch
            // what belongs to the caller. The number leaves out the row just done; the full count
            // is reported after the loop.
            if (progress && omp_get_thread_num() == 0) {
                int now;
#pragma omp atomic read
                now = done;
                progress(now);
            }
#pragma omp atomic
            done += W;
        });
    }
    // Comes before the last progress call, so a failed run is not reported as complete.
    guard.Rethrow();
    if (progress)
        progress(int(P));
    return true;
}

std::uint8_t MapBackgroundGrey(std::int32_t background, const RmInfoBlock& info,
                               const RmGeometry& g)
{
    const std::int64_t div = std::int64_t(g.valueScale) * 64;
    if (div == 0)
        return 0;
    // Both divisions truncate, in this order. Gain 10, offset 0, background 6400 and scale 1 give
    // 64000 / 64 / 10 = 100.
    const std::int64_t grey =
        std::int64_t(info.monitorGain) * (std::int64_t(info.monitorOffset) + background) / div / 10;
    return std::uint8_t(std::clamp<std::int64_t>(grey, 0, 255));
}

void RenderDfMap(const std::vector<double>& map, const std::int16_t* background,
                 const RmGeometry& g, const RmInfoBlock& info, int zoom, double min, double max,
                 const ColorTable& palette, bool transparent, bool contour, DibBuffer& image,
                 std::vector<std::int32_t>& levels)
{
    const int W = std::max<int>(0, g.roiWidth), H = std::max<int>(0, g.roiHeight);
    const int z = std::clamp(zoom, 1, 4);
    const int ow = z * W, oh = z * H;
    image.Resize(ow, oh);
    levels.assign(std::size_t(ow) * std::size_t(oh), 0);
    // A map smaller than the ROI is not read at all; the levels stay 0 and no pixel is painted.
    if (W == 0 || H == 0 || map.size() < std::size_t(W) * H)
        return;
    const double u = (max - min) / 256;
    // ROI pixel (column x, row y counted from the bottom) of the background and the map.
    auto back = [&](int x, int yUp) -> double {
        if (!background)
            return 0;
        return background[std::size_t(g.roiY + H - 1 - yUp) * std::size_t(g.width) +
                          std::size_t(g.roiX + x)];
    };
    // Image rows count upward while the map starts at the top ROI row, so yUp = 0 reads map row H
    // - 1.
    auto value = [&](int x, int yUp) { return map[std::size_t(H - 1 - yUp) * W + x]; };
    for (int r = 0; r < oh; ++r) {
        std::uint8_t* row = image.Row(r);
        for (int c = 0; c < ow; ++c) {
            double B, V;
            if (z == 1) {
                B = back(c, r);
                V = value(c, r);
            } else {
                // Image column z x W / 2 falls on ROI column W / 2, and each step moves 1 / z
                // pixel. With z = 2 and W = 100, column 101 gives X = 50.5, halfway between pixels
                // 50 and 51.
                const double X = W / 2 + double(c - z * W / 2) / z;
                const double Y = H / 2 + double(r - z * H / 2) / z;
                const int fx = int(std::floor(X)), fy = int(std::floor(Y));
                const double ax = X - fx, ay = Y - fy;
                // Odd sizes can start left of the ROI: z = 3 and W = 5 give X = 2 - 7 / 3 = -0.33,
                // so fx = -1 must be held at 0.
                auto cx = [&](int x) { return std::clamp(x, 0, W - 1); };
                auto cy = [&](int y) { return std::clamp(y, 0, H - 1); };
                // The last column and row have no further neighbour to blend with, so they repeat
                // the nearest pixel.
                if (fx + 1 > W - 1 || fy + 1 > H - 1) {
                    B = back(cx(fx), cy(fy));
                    V = value(cx(fx), cy(fy));
                } else {
                    const int x0 = cx(fx), x1 = cx(fx + 1), y0 = cy(fy), y1 = cy(fy + 1);
                    auto lerp = [&](auto&& f) {
                        return (1 - ax) * (1 - ay) * f(x0, y0) + ax * (1 - ay) * f(x1, y0) +
                               (1 - ax) * ay * f(x0, y1) + ax * ay * f(x1, y1);
                    };
                    B = lerp(back);
                    V = lerp(value);
                }
                B = std::trunc(B);
            }
            const std::uint8_t G = MapBackgroundGrey(std::int32_t(B), info, g);
            std::uint8_t* px = row + std::size_t(c) * 3;
            std::int32_t level = 0;
            if (V < min || V > max) {
                px[0] = px[1] = px[2] = G;
            } else {
                // With min 0 and max 256, V = 100.7 takes entry 100. V = max would give 256 and is
                // held at 255; when max equals min, u is 0 and the division is skipped.
                const int k = u > 0 ? int(std::clamp(std::trunc((V - min) / u), 0.0, 255.0)) : 0;
                const std::uint8_t* e = palette.Entry(k);
                for (int b = 0; b < 3; ++b)
                    px[b] = transparent ? std::uint8_t(e[b] / 2 + G / 2) : e[b];
                // 43 entries to a band: entry 100 is in band 2 and entry 255 in band 5. Grey
                // pixels share band 0 with the lowest colours.
                level = k / 43;
            }
            levels[std::size_t(r) * ow + c] = level;
        }
    }
    // Runs after the painting loop because it needs the finished levels and its black must lie
    // over the colours.
    if (contour)
        DrawContourLines(levels.data(), ow, oh, [&](int x, int y) {
            std::uint8_t* px = image.Pixel(x, y);
            px[0] = px[1] = px[2] = 0;
        });
}

std::vector<std::string> DfMapCsvLines(const DfRiMaps& maps)
{
    std::vector<std::string> lines;
    const auto block = [&](const char* title, const std::vector<double>& m) {
        lines.push_back(title);
        // Rows run from ROI row 0 downward, unlike the image; a pixel outside the mask prints as
        // "-1.000,".
        for (int i = 0; i < maps.height; ++i) {
            std::string line;
            for (int j = 0; j < maps.width; ++j)
                line += text::FormatC("%.3f,", m[std::size_t(i) * maps.width + j]);
            lines.push_back(line);
        }
        lines.push_back("");
        lines.push_back("");
    };
    block("DF( Dominant Frequency) Value", maps.df);
    block("RI( Regularity Index) Value", maps.ri);
    return lines;
}
