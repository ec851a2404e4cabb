// The channel waves of a measurement (external analog channels, ADC inputs)
// and the analog detail settings, without a widget: which channels a choice
// adds, when the recorder-specific commands apply, the two bars of the
// analog detail window, its pre-amplifier gain and its Apply All.
#pragma once

#include "view/ControlPageRules.h"

#include <cstdint>
#include <string>
#include <vector>

class CRmData;
class CRmWave;
class CTarqoDoc;

namespace view::channels {

// The input ranges of the analog detail window, by index.
inline constexpr const char* kInputRanges[5] = {"+- 1.0 v (HX01)", "+- 1.0 v (Sarnex)",
                                               "+-  1.0 v (HX02)", "+- 2.5 v (HX02)",
                                               "+- 10 v (HX2)"};
inline constexpr const char* kUnits[2] = {"  V", " mV"};

// True when the measurement shows the analog channel already.
bool ShowsAnalogChannel(const CRmData& data, int channel);
// Adds the analog wave of one channel (1-based), or of every channel not
// shown yet for -1 ("all disp"). Returns the last wave added (null: none).
CRmWave* AddAnalogWaves(CRmData& data, int choice);
// Adds the ADC waves of the ticked inputs (flags 0..7 for inputs 1..8).
int AddAdcWaves(CRmData& data, const bool flags[8]);

// "ADC Input Wave Display": a ".rsh" recording that is not an HX05 one.
bool AdcWavesApply(const CRmData& data);

// The analog detail bars. Gain: position 0..117 (line and page steps as the
// Control page's analog bar). Offset: position -100..100; the stored offset
// is minus the position.
int ScrollAnalogGain(int pos, control::ScrollCode code, int thumb);
int ScrollAnalogOffset(int pos, control::ScrollCode code, int thumb);

// The typed pre-amplifier gain: an unsigned integer, at most 32767 (the field
// is 16 bits signed); false for any other text.
bool ParsePreampGain(const std::string& text, std::int16_t& gain);

// The analog settings (detail switch, analog gain, pre-amplifier gain,
// offset, unit, input range) of the current measurement into every other
// ticked measurement, whose waves are recomputed; false without a current one.
bool ApplyAnalogToChecked(CTarqoDoc& doc);

}  // namespace view::channels
