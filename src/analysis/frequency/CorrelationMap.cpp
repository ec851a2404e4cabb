/*
 * Correlates every pixel's wave with the reference waves, paints the result over the background
 * and lists it as CSV text. ComputeCorrelationMaps yields one map of whole percents per reference.
 * RenderCorrelationMap lets the references compete for each pixel and counts the pixels won, by
 * reference and band. CorrelationCsvLines prints those counts beside the maps, so it needs a
 * rendering made earlier from the same maps and settings.
 */
#include "analysis/frequency/CorrelationMap.h"

#include "analysis/frequency/DfMap.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"
#include "kernels/PixelRowWaves.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"
#include "processing/WaveChartInfo.h"

#include <algorithm>
#include <memory>
#include <cmath>

// S and E are both inclusive and index the arrays directly, so each array must hold at least E + 1
// values. For a = {1, 2, 3} and b = {1, 2, 4} the means are 2 and 7/3, sab is 3, saa 2 and sbb
// 14/3; r is about 0.982 and the result 98.
int PearsonPercent(const double* a, const double* b, int S, int E)
{
    const int n = E - S + 1;
    if (n < 1)
        return 0;
    double ma = 0, mb = 0;
    for (int k = S; k <= E; ++k) {
        ma += a[k];
        mb += b[k];
    }
    ma /= n;
    mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (int k = S; k <= E; ++k) {
        const double da = a[k] - ma, db = b[k] - mb;
        sab += da * db;
        saa += da * da;
        sbb += db * db;
    }
    const double den = std::sqrt(saa * sbb);
    // A wave with no deviation from its mean makes the product 0, and a NaN fails the comparison
    // too; both give 0 instead of a division.
    if (!(den > 0))
        return 0;
    // One root of the product: identical waves give exactly 1.
    const double r = std::clamp(sab / den, -1.0, 1.0);
    return TruncD(100 * r);
}

RmInfoBlock CorrelationBlock(const RmInfoBlock& info)
{
    return processing::PlainWaveChartInfo(info);
}

std::vector<std::vector<std::int32_t>> ComputeCorrelationMaps(
    const std::int16_t* frames, const std::int16_t* background, const RmGeometry& g,
    const RmInfoBlock& block, const std::vector<std::vector<double>>& references, int S, int E,
    std::vector<double>* work)
{
    const int W = std::max<int>(0, g.roiWidth), H = std::max<int>(0, g.roiHeight);
    const int F = g.frameCount;
    const std::size_t P = std::size_t(W) * std::size_t(H);
    std::vector<std::vector<std::int32_t>> maps(references.size(), std::vector<std::int32_t>(P, 0));
    // The range is cut to the recorded frames. An empty range still returns one zero-filled map
    // per reference, so the result can be indexed either way.
    S = std::max(S, 0);
    E = std::min(E, F - 1);
    if (E < S)
        return maps;
    // References are indexed by absolute frame and must cover the whole recording, even when S ..
    // E is shorter. One short reference leaves all the maps at zero, not just its own.
    for (const auto& r : references)
        if (int(r.size()) < F)
            return maps;
    // Serves as the buffer when the caller passes no work vector; declared before rows, it is
    // destroyed after it.
    std::vector<double> own;
    // The waves are made a pixel row at a time and used while in the cache.
    const PixelRowWaves rows(frames, background, g, block, work ? *work : own);
    // The reference terms of PearsonPercent (mean, deviations, sum of
    // squares) are the same for every pixel: they are made once here, each
    // sum in the order PearsonPercent adds it, so every map value is the one
    // PearsonPercent(reference, wave) gives.
    const int n = E - S + 1;
    const std::size_t R = references.size();
    // Deviations are stored from index 0, which stands for frame S; the pixel loops below count k
    // the same way.
    std::vector<std::vector<double>> dev(R, std::vector<double>(std::size_t(n)));
    std::vector<double> saa(R, 0.0);
    for (std::size_t l = 0; l < R; ++l) {
        const double* a = references[l].data();
        double ma = 0;
        for (int k = S; k <= E; ++k)
            ma += a[k];
        ma /= n;
        for (int k = S; k <= E; ++k) {
            const double da = a[k] - ma;
            dev[l][std::size_t(k - S)] = da;
            saa[l] += da * da;
        }
    }
    // Must stay the same arithmetic as the end of PearsonPercent, or the two would no longer agree
    // on a value.
    const auto percent = [&](double sab, double saaL, double sbb) {
        const double den = std::sqrt(saaL * sbb);
        if (!(den > 0))
            return 0;
        const double r = std::clamp(sab / den, -1.0, 1.0);
        return TruncD(100 * r);
    };
    // Pixels go in groups of kGroup and references in groups of up to 3 so
    // that many independent sums advance together; each single sum still
    // runs in frame order.
    constexpr int kGroup = 4;
    // Each pixel's mean and sums run over its frames in frame order, as in
    // PearsonPercent; the pixels of a row advance side by side on the row's
    // waves taken frame-major, or a few at a time where the waves are held
    // pixel-major.
    const bool frameMajor = rows.RowWise();
    // An exception may not leave an OpenMP region, so the bodies run through guard, and Rethrow is
    // called once the region has ended.
    platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(P), n * (platform::kNsPerSampleFiltered + double(R) * platform::kNsPerSampleMoved)))
    {
        // Each thread has its own reader and row buffers, sized once and reused for all the rows
        // it takes.
        std::unique_ptr<PixelRowWaves::Reader> reader;
        std::vector<double> waves, rowMean, rowSquares, rowSums;
        guard.Run([&] {
            reader = std::make_unique<PixelRowWaves::Reader>(rows);
            if (frameMajor) {
                waves.resize(std::size_t(n) * std::size_t(W));
                rowMean.resize(std::size_t(W));
                rowSquares.resize(std::size_t(W));
                // Three runs of W sums, one run for each reference of a group.
                rowSums.resize(3 * std::size_t(W));
            }
        });
#pragma omp for schedule(dynamic, 4)
        // A row writes only the W map entries from j0 on, so the threads share the maps without
        // locking.
        for (int y = 0; y < H; ++y) guard.Run([&] {
            const std::size_t j0 = std::size_t(y) * std::size_t(W);
            if (frameMajor) {
                // Frames S .. E of the row, frame k at waves[(k - S) W].
                reader->Blocks(y, [&](int k0, int k1, const double* vals) {
                    const int a = std::max(k0, S), b = std::min(k1, E + 1);
                    if (a < b)
                        std::copy_n(vals + std::size_t(a - k0) * std::size_t(W),
                                    std::size_t(b - a) * std::size_t(W),
                                    waves.data() + std::size_t(a - S) * std::size_t(W));
                });
                std::fill(rowMean.begin(), rowMean.end(), 0.0);
                // Frames form the outer loop so that the vector loop runs across pixels. Each
                // pixel's sum still adds its frames in order, which keeps the rounding of
                // PearsonPercent.
                for (int k = 0; k < n; ++k) {
                    const double* v = waves.data() + std::size_t(k) * std::size_t(W);
#pragma omp simd
                    for (int x = 0; x < W; ++x)
                        rowMean[std::size_t(x)] += v[x];
                }
                for (int x = 0; x < W; ++x)
                    rowMean[std::size_t(x)] /= n;
                // Five references, for example, make one pass with rc = 3 and one with rc = 2.
                for (std::size_t l0 = 0; l0 < R; l0 += 3) {
                    const int rc = int(std::min<std::size_t>(3, R - l0));
                    // The squares do not depend on the reference, but every pass adds them up
                    // again, so they must be cleared along with the sums.
                    std::fill(rowSquares.begin(), rowSquares.end(), 0.0);
                    std::fill(rowSums.begin(), rowSums.end(), 0.0);
                    double* s0 = rowSums.data();
                    double* s1 = s0 + W;
                    double* s2 = s1 + W;
                    double* q = rowSquares.data();
                    const double* m = rowMean.data();
                    const double* d0 = dev[l0].data();
                    // When fewer than three references are left, the spare pointers fall back to
                    // the group's first one, which keeps the index inside dev; rc decides what is
                    // summed and stored.
                    const double* d1 = dev[l0 + (rc > 1 ? 1 : 0)].data();
                    const double* d2 = dev[l0 + (rc > 2 ? 2 : 0)].data();
                    for (int k = 0; k < n; ++k) {
                        const double* v = waves.data() + std::size_t(k) * std::size_t(W);
                        const double a0 = d0[k], a1 = d1[k], a2 = d2[k];
                        if (rc == 3) {
#pragma omp simd
                            for (int x = 0; x < W; ++x) {
                                const double db = v[x] - m[x];
                                s0[x] += a0 * db;
                                s1[x] += a1 * db;
                                s2[x] += a2 * db;
                                q[x] += db * db;
                            }
                        } else if (rc == 2) {
#pragma omp simd
                            for (int x = 0; x < W; ++x) {
                                const double db = v[x] - m[x];
                                s0[x] += a0 * db;
                                s1[x] += a1 * db;
                                q[x] += db * db;
                            }
                        } else {
#pragma omp simd
                            for (int x = 0; x < W; ++x) {
                                const double db = v[x] - m[x];
                                s0[x] += a0 * db;
                                q[x] += db * db;
                            }
                        }
                    }
                    const double* sab[3] = {s0, s1, s2};
                    for (int x = 0; x < W; ++x)
                        for (int l = 0; l < rc; ++l)
                            maps[l0 + std::size_t(l)][j0 + std::size_t(x)] =
                                percent(sab[l][x], saa[l0 + std::size_t(l)], rowSquares[std::size_t(x)]);
                }
                return;
            }
            // Here the waves lie pixel after pixel, F frames each, so pixel x starts at x F.
            const double* rowWaves = reader->Row(y);
            for (int x0 = 0; x0 < W; x0 += kGroup) {
                const std::size_t j0 = std::size_t(y) * std::size_t(W) + std::size_t(x0);
                const int m = std::min(kGroup, W - x0);
                const double* v[kGroup];
                double mb[kGroup];
                // Each pointer starts at frame S, so v[i][k] and dev[l][k] belong to the same
                // frame. With W = 10 the last group starts at pixel 8 with m = 2, and its slots 2
                // and 3 read pixel 8 again.
                for (int i = 0; i < kGroup; ++i) {
                    // A short last group repeats its first pixel; the repeat is not stored.
                    v[i] = rowWaves + std::size_t(x0 + (i < m ? i : 0)) * std::size_t(F) + S;
                    mb[i] = 0;
                }
                for (int k = 0; k < n; ++k)
                    for (int i = 0; i < kGroup; ++i)
                        mb[i] += v[i][k];
                for (int i = 0; i < kGroup; ++i)
                    mb[i] /= n;
                for (std::size_t l0 = 0; l0 < R; l0 += 3) {
                    const int rc = int(std::min<std::size_t>(3, R - l0));
                    const double* d0 = dev[l0].data();
                    const double* d1 = dev[l0 + (rc > 1 ? 1 : 0)].data();
                    const double* d2 = dev[l0 + (rc > 2 ? 2 : 0)].data();
                    // All three sums are formed even when rc is 1 or 2; the surplus ones repeat
                    // the group's first reference and are not stored.
                    double sbb[kGroup] = {}, s0[kGroup] = {}, s1[kGroup] = {}, s2[kGroup] = {};
                    for (int k = 0; k < n; ++k) {
                        const double a0 = d0[k], a1 = d1[k], a2 = d2[k];
                        for (int i = 0; i < kGroup; ++i) {
                            const double db = v[i][k] - mb[i];
                            s0[i] += a0 * db;
                            s1[i] += a1 * db;
                            s2[i] += a2 * db;
                            sbb[i] += db * db;
                        }
                    }
                    const double* sab[3] = {s0, s1, s2};
                    // Bounded by m and rc, not by the group sizes, so repeated pixels and
                    // references never reach the maps.
                    for (int i = 0; i < m; ++i)
                        for (int l = 0; l < rc; ++l)
                            maps[l0 + std::size_t(l)][j0 + std::size_t(i)] =
                                percent(sab[l][i], saa[l0 + std::size_t(l)], sbb[i]);
                }
            }
        });
    }
    guard.Rethrow();
    return maps;
}

CorrelColors DefaultCorrelColors()
{
    // Packs red into the lowest byte and blue into the third. The list holds three bands for each
    // of three references, strongest band first.
    auto rgb = [](int r, int g, int b) { return std::uint32_t(r | (g << 8) | (b << 16)); };
    return {rgb(255, 0, 0), rgb(255, 0, 255), rgb(127, 0, 127), rgb(0, 255, 0), rgb(0, 127, 0),
            rgb(200, 255, 0), rgb(0, 0, 255),   rgb(0, 0, 127),   rgb(0, 127, 127)};
}

void RenderCorrelationMap(const std::vector<std::vector<std::int32_t>>& maps,
                          const std::int16_t* background, const RmGeometry& g,
                          const RmInfoBlock& info, const CorrelRenderSettings& s,
                          const CorrelColors& colors, DibBuffer& image, CorrelBandCounts& counts)
{
    // The maps must have been computed for the same geometry, as they are indexed by this W and H.
    const int W = std::max<int>(0, g.roiWidth), H = std::max<int>(0, g.roiHeight);
    image.Resize(W, H);
    counts = {};
    // At most three references take part, which keeps the colour index below 9.
    const int refs = std::min<int>(std::clamp(s.waveNum, 1, 3), int(maps.size()));
    const int threshold = s.gradation ? s.thresGradiant : s.thresSingle;
    for (int i = 0; i < H; ++i) {
        // The first line of the region goes to Row(H - 1) and the last to Row(0).
        std::uint8_t* row = image.Row(H - 1 - i);
        for (int k = 0; k < W; ++k) {
            // The maps cover only the region of interest, while the background covers the full
            // frame and needs the region's offset and the frame's width as its stride.
            const std::size_t j = std::size_t(i) * W + k;
            const std::int32_t b =
                background ? background[std::size_t(g.roiY + i) * g.width + g.roiX + k] : 0;
            const std::uint8_t G = MapBackgroundGrey(b, info, g);
            int winner = -1, best = 0;
            // The highest percent at or above the threshold wins, and a tie stays with the earlier
            // reference: 85 and 85 go to the first. The test for winner < 0 lets the first
            // accepted value in even when it is not above the initial best of 0, as can happen
            // with a threshold of 0 or less.
            for (int l = 0; l < refs; ++l) {
                const int c = maps[std::size_t(l)][j];
                if (c >= threshold && (winner < 0 || c > best)) {
                    winner = l;
                    best = c;
                }
            }
            std::uint8_t* px = row + std::size_t(k) * 3;
            if (winner < 0) {
                px[0] = px[1] = px[2] = G;
                continue;
            }
            // The limits belong to the upper band: 90 falls in band 0, 89 and 70 in band 1, 69 in
            // band 2. Without gradation every winner counts in band 0. A best of 84 for the second
            // reference thus takes colour 1 * 3 + 1 = 4.
            const int band = !s.gradation ? 0 : best >= 90 ? 0 : best >= 70 ? 1 : 2;
            ++counts[std::size_t(winner)][std::size_t(band)];
            const std::uint32_t c = colors[std::size_t(winner * 3 + band)];
            // The picture stores blue first, so the packed colour is unpacked from its third byte
            // down.
            const std::uint8_t bgr[3] = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
            // The transparent mix is the mean, formed as int so that it cannot overflow a byte:
            // grey 100 with 255 gives 177.
            for (int ch = 0; ch < 3; ++ch)
                px[ch] = s.transparent ? std::uint8_t((G + bgr[ch]) / 2) : bgr[ch];
        }
    }
}

std::vector<std::string> CorrelationCsvLines(const std::vector<std::vector<std::int32_t>>& maps,
                                             int W, int H, const CorrelRenderSettings& s,
                                             const CorrelBandCounts& counts)
{
    std::vector<std::string> lines;
    // The same limit as in the rendering, so that each printed reference has a counts entry.
    const int refs = std::min<int>(std::clamp(s.waveNum, 1, 3), int(maps.size()));
    for (int n = 0; n < refs; ++n) {
        // Counts hold only the pixels this reference won; a pixel above the threshold that another
        // reference took is not among them.
        const auto& c = counts[std::size_t(n)];
        lines.push_back(text::FormatC("[REF%d]", n + 1));
        if (s.gradation) {
            lines.push_back(text::FormatC("100-90%%, %5dpix", c[0]));
            lines.push_back(text::FormatC(" 90-70%%, %5dpix", c[1]));
            int total = c[0] + c[1];
            // From a threshold of 70 upwards no winner can fall in the third band, so its line is
            // left out.
            if (s.thresGradiant < 70) {
                lines.push_back(text::FormatC(" 70-%d%%, %5dpix", s.thresGradiant, c[2]));
                total += c[2];
            }
            lines.push_back(text::FormatC("total, %dpix", total));
        } else {
            lines.push_back(text::FormatC(" 100-%d%%, %5dpix", s.thresSingle, c[0]));
        }
    }
    lines.push_back("");
    lines.push_back("");
    lines.push_back("Correlation coefficient");
    // The tables give every pixel's percent for each reference, including those below the
    // threshold and those where another reference won.
    for (int n = 0; n < refs; ++n) {
        lines.push_back(text::FormatC("[REF %d]", n + 1));
        for (int i = 0; i < H; ++i) {
            std::string line;
            // Each value is followed by a comma, the last one of a line too.
            for (int k = 0; k < W; ++k)
                line += text::FormatC("%d,", maps[std::size_t(n)][std::size_t(i) * W + k]);
            lines.push_back(line);
        }
        lines.push_back("");
        lines.push_back("");
    }
    return lines;
}
