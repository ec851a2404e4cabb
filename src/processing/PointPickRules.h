// Widget-free rules of the point-picking dialogs (CDlgLPF and the drift,
// bleaching, vibration and pixel-ratio dialogs): the scroll bars' steps, the
// private display record of their reference waves and the low-pass preview.
#pragma once

#include "data/RmRecords.h"
#include "view/ControlPageRules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace processing {

// The scroll codes of the Control page's bars, which the dialogs' bars share.
using ScrollCode = view::control::ScrollCode;

// A bar of positions lo .. hi: a line moves by 1 inside the range, page up
// by -10 only above `pageUpAbove`, page down by +10 only below
// `pageDownBelow`; the thumb gives its position, any other code keeps v.
int StepScroll(int v, ScrollCode code, int thumb, int lo, int hi, int pageUpAbove, int pageDownBelow);

// The wave-gain scroll bar (positions 0 .. 46): a line moves by 1 inside the
// range; page up moves by -10 only above 10, page down by +10 only below 36;
// the thumb gives its position.
int StepGainScroll(int position, ScrollCode code, int thumb);

// The weight scroll bar of CDlgLPF (1 .. 99): a line moves by 1 inside the
// range; page up by -10 only above 11, page down by +10 only below 89.
int StepLpfWeightScroll(int weight, ScrollCode code, int thumb);

// The labels under the weight: weight / 100 ("%.3f"), the time constant
// (1 / weight) x 100 x T in single precision ("%.2fms") and the cut-off
// frequency 1000 / (tau x 2 pi) ("%.3f Hz").
struct LpfWeightTexts {
    std::string ratio, timeConstant, cutOff;
};
LpfWeightTexts LpfTexts(int weight, float samplingTime);

// The display record of the reference waves: the measurement's, with the
// wave decorations off, the wave low-pass 1 and no spatial averaging, so the
// waves show the raw pixel values.
RmInfoBlock ReferenceDisplay(const RmInfoBlock& info);

// The preview of one pixel's series with whole-percent weight a: mode 0 the
// recursive low pass, mode 1 the series minus it (16-bit buffers).
std::vector<std::int16_t> LpfPreview(const std::vector<std::int16_t>& series, int weight, int mode);

}  // namespace processing
