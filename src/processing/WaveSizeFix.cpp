/*
 * Scales single pixels of a measurement so that their smoothed amplitude matches that of a chosen
 * base wave. The threshold text becomes a size factor, SmoothSizeFixWave gives the amplitude of a
 * wave, and ApplyWaveSizeFix compares base and pixel through SizeFixRatio. The waves of the whole
 * region are computed before the first frame value changes, so the result does not depend on the
 * order of the pixels.
 */
#include "processing/WaveSizeFix.h"

#include "kernels/PixelWave.h"
#include "data/CRmData.h"
#include "data/CheckedStore.h"
#include "data/RmRecords.h"
#include "data/UnsavedData.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "processing/RegionLoops.h"

#include <QPoint>

#include <algorithm>
#include <charconv>
#include <new>

namespace processing {

std::optional<float> ReadSizeFixThreshold(const std::string& text)
{
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
    unsigned long long a = 0;
    const auto [next, ec] = std::from_chars(b, e, a);
    // A number too large for the type still counts as a number here, so it gets message 0612; "-5"
    // or "50%" gets 0611.
    if (b == e || next != e || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        msg::Report("Error[DLG 0611]: Threhold value 0<vale<100");
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range || a == 0 || a >= 100) {
        msg::Report("Error[DLG 0612]: Threhold value 0<vale<100");
        return std::nullopt;
    }
    return 100.0f / float(a);
}

int SizeFixThresholdText(float factor)
{
    return TruncF(100.0f / factor);
}

SmoothedWave SmoothSizeFixWave(const double* values, int n, int start, int end, int h)
{
    SmoothedWave s;
    s.values.assign(std::size_t(std::max(n, 0)), 0.0);
    std::int16_t mx = -32768, mn = 32767;
    // Just the averaged positions are limited to the range; the window of a border frame still
    // reads its neighbours outside it. At frame 0 with h = 1 it holds two frames, hence the
    // division by count.
    end = std::min(end, n - 1);
    for (int i = std::max(start, 0); i <= end; ++i) {
        double sum = 0;
        int count = 0;
        for (int j = std::max(0, i - h); j <= std::min(n - 1, i + h); ++j) {
            sum += values[j];
            ++count;
        }
        const double v = sum / count;
        s.values[std::size_t(i)] = v;
        if (v > mx)
            mx = rm::Wrap16(TruncD(v));
        if (v < mn)
            mn = rm::Wrap16(TruncD(v));
    }
    // With no frame in the range the start values give -32768 - 32767 = -65535, which
    // ApplyWaveSizeFix skips as not positive.
    s.amplitude = std::int32_t(mx) - std::int32_t(mn);
    return s;
}

float SizeFixRatio(std::int32_t base, std::int32_t compare)
{
    // 64 bits keep base * 100 from overflowing. Base 50 and compare 120 give 5000 / 120 = 41, so
    // 0.41.
    return float(std::int64_t(base) * 100 / compare) / 100.0f;
}

std::vector<double> SizeFixBaseWave(const CRmData& d, int x, int y, const RmInfoBlock& display)
{
    if (!d.m_frames)
        return {};
    return pixelwave::PointWave(d.m_frames, d.m_background, d.m_geometry,
                                pixelwave::PixelWaveSettings::From(display, d.m_geometry),
                                QPoint(x, y));
}

std::int32_t ApplyWaveSizeFix(CRmData& d, std::int32_t base, float factor, int h, const std::function<bool(int)>& rowDone)
{
    if (!d.m_frames)
        return 0;
    const Region g(d);
    std::vector<double> all;
    try {
        pixelwave::ComputeAllPixels(d.m_frames, d.m_background, d.m_geometry,
                                    pixelwave::PixelWaveSettings::From(d.m_info, d.m_geometry), all);
    } catch (const std::bad_alloc&) {
        msg::Report("Error[DLG 0610]: Memory Error! can not wave size fix caluclation");
        return 0;
    }
    const int n = g.n;
    const int start = d.m_info.startFrame, end = d.m_info.endFrame;
    std::int32_t scaled = 0;
    for (int y = 0; y < g.h; ++y) {
#pragma omp parallel for schedule(static) reduction(+ : scaled) if (platform::ParallelPays(std::int64_t(g.h) * g.w, n * platform::kNsPerSampleFiltered))
        for (int x = 0; x < g.w; ++x) {
            // The waves lie pixel after pixel, n values each.
            const double* v = all.data() + (std::size_t(y) * g.w + std::size_t(x)) * std::size_t(n);
            const SmoothedWave s = SmoothSizeFixWave(v, n, start, end, h);
            if (s.amplitude <= 0)
                continue;
            // Threshold 80 gives factor 1.25: with base 100, amplitude 90 has ratio 1.11 and is
            // scaled, amplitude 70 has 1.42 and stays.
            const float ratio = SizeFixRatio(base, s.amplitude);
            if (!(factor > ratio))
                continue;
            for (int k = 0; k < n; ++k) {
                std::int16_t& f = g.Row(k, y)[x];
                f = rm::Wrap16(TruncF(float(f) * ratio));
            }
            ++scaled;
        }
        if (rowDone && !rowDone(y))
            break;
    }
    if (scaled > 0)
        rm::MarkFramesChangedOutsideHistory(d);  // no history entry keeps the fix
    return scaled;
}

}  // namespace processing
