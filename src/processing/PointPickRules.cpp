/*
 * Stateless arithmetic for the point-picking dialogs: scroll steps are delegated to the Control
 * page's routine, and the texts, display record and preview are computed from the arguments alone.
 * Results come back as new values, so the caller must store them.
 */
#include "processing/PointPickRules.h"

#include "platform/TextFile.h"
#include "processing/RegionLoops.h"

namespace processing {

int StepScroll(int v, ScrollCode code, int thumb, int lo, int hi, int pageUpAbove, int pageDownBelow)
{
    return view::control::ScrollWithin({lo, hi, pageUpAbove, pageDownBelow}, v, code, thumb);
}

int StepGainScroll(int position, ScrollCode code, int thumb)
{
    return StepScroll(position, code, thumb, 0, 46, 10, 36);
}

int StepLpfWeightScroll(int weight, ScrollCode code, int thumb)
{
    return StepScroll(weight, code, thumb, 1, 99, 11, 89);
}

LpfWeightTexts LpfTexts(int weight, float samplingTime)
{
    // The weight must not be 0. Weight 50 at a sampling time of 1 gives 2.00ms and 1000 / 12.566 =
    // 79.577 Hz.
    const float tau = (1.0f / float(weight)) * 100.0f * samplingTime;
    return {text::FormatC("%.3f", double(weight) / 100.0), text::FormatC("%.2fms", double(tau)),
            text::FormatC("%.3f Hz", 1000.0 / (double(tau) * 6.28318530717958))};
}

RmInfoBlock ReferenceDisplay(const RmInfoBlock& info)
{
    RmInfoBlock b = info;
    b.xScale = 0;         // 364
    b.zero = 0;           // 420
    b.softCubic = 0;      // 422
    b.frameLine = 0;      // 423
    b.yScale = 0;         // 424
    b.thresholdLine = 0;  // 425
    b.pointerLine = 0;    // 426
    b.divFlags = 0;       // 524
    b.waveFilterTime = 1;
    b.spatialRadius = 0;
    return b;
}

std::vector<std::int16_t> LpfPreview(const std::vector<std::int16_t>& series, int weight, int mode)
{
    std::vector<std::int16_t> p = series;
    if (mode == 0) {
        // Filtering in place is what makes it recursive: p[k - 1] is already filtered. With weight
        // 50, the series 0, 100, 100 becomes 0, 50, 75.
        for (std::size_t k = 1; k < p.size(); ++k)
            p[k] = Low16((weight * std::int32_t(p[k]) + (100 - weight) * std::int32_t(p[k - 1])) / 100);
        return p;
    }
    // The low pass runs in its own buffer because p must still hold the raw samples for the
    // subtraction; 0, 100, 100 gives 0, 50, 25.
    std::vector<std::int16_t> r = series;
    for (std::size_t k = 1; k < p.size(); ++k) {
        r[k] = Low16((weight * std::int32_t(r[k]) + (100 - weight) * std::int32_t(r[k - 1])) / 100);
        p[k] = Low16(std::int32_t(p[k]) - std::int32_t(r[k]));
    }
    return p;
}

}  // namespace processing
