/*
 * Turns a scroll action into the next threshold setting, leaving the caller to store it; other
 * scroll codes change nothing.
 */
#include "analysis/propagation/MapWindowRules.h"

#include <algorithm>
#include <cctype>

using processing::ScrollCode;

int StepSlopeThresholdScroll(int position, ScrollCode code, int thumb)
{
    switch (code) {
        case ScrollCode::LineUp: return std::max(position - 1, 0);
        case ScrollCode::LineDown: return std::min(position + 1, 128);
        case ScrollCode::PageUp: return position > 10 ? position - 10 : position;
        // Position 117 pages to 127, while 118 stays, so a page step never reaches 128.
        case ScrollCode::PageDown: return position < 118 ? position + 10 : position;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack: return std::clamp(thumb, 0, 128);
        default: return position;
    }
}

int StepRisePercentScroll(int percent, ScrollCode code, int thumb)
{
    switch (code) {
        case ScrollCode::LineUp: return percent < 100 ? percent + 1 : percent;
        case ScrollCode::LineDown: return percent > 1 ? percent - 1 : percent;
        case ScrollCode::PageUp: return percent < 90 ? percent + 10 : percent;
        case ScrollCode::PageDown: return percent > 11 ? percent - 10 : percent;
        case ScrollCode::ThumbPosition:
        // The bar runs against the percentage: thumb 1 gives 100 and thumb 100 gives 1. The clamp
        // holds thumbs outside that range.
        case ScrollCode::ThumbTrack: return std::clamp(101 - thumb, 1, 100);
        default: return percent;
    }
}
