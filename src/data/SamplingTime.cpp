/*
 * Builds the rejection message for a sampling time, taking its limits from the same kMinMs and
 * kMaxMs that IsValid tests.
 */
#include "data/SamplingTime.h"

#include "platform/TextFile.h"

namespace sampling {

std::string InvalidText(const std::string& fileKind, double ms)
{
    return (fileKind.empty() ? std::string("Data File") : fileKind) + text::FormatC(": the sampling time (%g ms) is not valid; it must lie between %g ms "
                                    "and %.0f ms",
                                    ms, kMinMs, kMaxMs);
}

}  // namespace sampling
