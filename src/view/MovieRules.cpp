#include "view/MovieRules.h"

#include "platform/NumericCast.h"

namespace view {

bool MovieSoundPlays(double scale, std::int32_t threshold, std::int32_t imageGain, double value,
                     bool oneSided, bool invert)
{
    // In 64 bits: either conversion may saturate at INT32_MIN, whose
    // opposite int32 has not.
    const std::int64_t f =
        imageGain != 0 ? TruncD(double(threshold) * scale / double(imageGain)) : 0;
    std::int64_t g = TruncD(scale * value / 32.0);
    if (oneSided) {
        if (invert)
            g = -g;
        return g <= -f;
    }
    return !(-f < g && g < f);
}

}  // namespace view
