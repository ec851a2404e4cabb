// The rules of the display option window ("Setup display option"), without
// a widget: what it shows for a record, and what each switch and "set"
// writes into the record. The window (view/gui/CDlgControlOption) only
// moves its controls.
#pragma once

#include <cstdint>
#include <string>

struct RmGeometry;
struct RmInfoBlock;

namespace view::options {

// The display-flag bits the window switches.
enum Flag : int { kFixedYUnit = 0, kFixedTimeSpan = 1, kPixelCount = 3, kFixedTable = 4 };

// Sets or clears a display-flag bit; clearing masks the word with 0x1E, 0x1D,
// 0x17 or 0x0F, which also clears bits 5 to 15.
void SetDisplayFlag(RmInfoBlock& record, Flag bit, bool on);
// The value-display bits 0 and 1 (clearing masks with 0x1E and 0x1D).
void SetValueBit(RmInfoBlock& record, int bit, bool on);

// The percentage scale e of normalised data: 80000 / (Fmax x image gain);
// 0 when Fmax or the image gain is 0 (the percentage rows are then off).
double PercentScale(const RmInfoBlock& record);

struct OptionTexts {
    std::string yUnit;      // "%.3f"
    std::string timeSpan;   // "%.2f"
    std::string threshold;  // "%.2f" of threshold x e / 25 (empty when off)
    std::string tableTop;   // "%.2f" of (4096 / image gain) x 100 / Fmax (empty when off)
    bool percentRows = false;  // threshold row and "fix the max(min) of table"
    bool tableRow = false;     // the table-top row (bit 4 set as well)
};
OptionTexts ShowOptions(const RmInfoBlock& record);

// The "set" buttons. Each returns false when its text is not a number (or
// the row does not apply) and then changes nothing.
bool SetTimeSpan(RmInfoBlock& record, const RmGeometry& geometry, const std::string& text);
bool SetYUnit(RmInfoBlock& record, const std::string& text);
bool SetThresholdPercent(RmInfoBlock& record, const std::string& text);
bool SetTableTopPercent(RmInfoBlock& record, const std::string& text);

// The "y = 0 line at the bottom" switch: flag and wave baseline together.
void SetZeroAtBottom(RmInfoBlock& record, bool on);

}  // namespace view::options
