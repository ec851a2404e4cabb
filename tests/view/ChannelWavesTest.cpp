// The channel waves' rules: the analog detail bars, the typed pre-amplifier
// gain and when the ADC command applies.
#include "view/ChannelWaves.h"

#include "data/CRmData.h"

#include <gtest/gtest.h>

namespace {

using namespace view::channels;
using view::control::ScrollCode;

// A page step moves ten positions and is dropped whole, not shortened, when it would reach or pass
// an end: offset 89 goes to 99, but 95 stays. Arrow steps may land on an end, as -99 to -100 does,
// and thumb values are clamped, so 500 gives 100.
TEST(ChannelWaves, AnalogDetailBars)
{
    struct Case {
        bool gain;
        int pos;
        ScrollCode code;
        int thumb;
        int expected;
    };
    const Case cases[] = {
        {true, 0, ScrollCode::LineUp, 0, 0},        // gain 2000 stays at the top
        {true, 5, ScrollCode::PageUp, 0, 5},        // a page step near an end does nothing
        {true, 117, ScrollCode::LineDown, 0, 117},
        {true, 106, ScrollCode::PageDown, 0, 116},
        {false, 95, ScrollCode::PageDown, 0, 95},   // offset -95 stays
        {false, 89, ScrollCode::PageDown, 0, 99},
        {false, -90, ScrollCode::PageUp, 0, -90},
        {false, -89, ScrollCode::PageUp, 0, -99},
        {false, -99, ScrollCode::LineUp, 0, -100},
        {false, -100, ScrollCode::LineUp, 0, -100},
        {false, 100, ScrollCode::LineDown, 0, 100},
        {false, 0, ScrollCode::ThumbTrack, -30, -30},
        {false, 0, ScrollCode::ThumbPosition, 500, 100},
    };
    for (const Case& c : cases) {
        const int got = c.gain ? ScrollAnalogGain(c.pos, c.code, c.thumb)
                               : ScrollAnalogOffset(c.pos, c.code, c.thumb);
        EXPECT_EQ(got, c.expected) << c.gain << " " << c.pos << " " << int(c.code);
    }
}

TEST(ChannelWaves, PreampGainAndAdcRule)
{
    struct Case {
        const char* text;
        bool ok;
        std::int16_t gain;
    };
    // Too large a number is cut to 32767 and still accepted, even with more digits than 64 bits
    // hold, while a negative number, a non-number or an empty text is refused.
    const Case cases[] = {{"40000", true, 32767}, {"12", true, 12},  {"0", true, 0},
                          {"-3", false, 7},       {"x", false, 7},   {"", false, 7},
                          {"99999999999999999999999", true, 32767}};
    for (const Case& c : cases) {
        // Seven is a result no valid row gives, so a refused text that still wrote the output
        // would show.
        std::int16_t g = 7;
        EXPECT_EQ(ParsePreampGain(c.text, g), c.ok) << c.text;
        EXPECT_EQ(g, c.gain) << c.text;
    }

    CRmData rsh("/d/a.rsh");
    rsh.m_extension = ".rsh";
    EXPECT_TRUE(AdcWavesApply(rsh));
    // The format field alone turns the rule off for an .rsh record.
    rsh.m_hx05Format = 1;
    EXPECT_FALSE(AdcWavesApply(rsh));
    CRmData gsd("/d/a.gsd");
    gsd.m_extension = ".gsd";
    EXPECT_FALSE(AdcWavesApply(gsd));
}

}  // namespace
