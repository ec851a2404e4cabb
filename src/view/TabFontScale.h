// The horizontal scale of the side-panel sheet's pages ("TabPrm", "EngMode").
//
// The pages are laid out by Qt layouts; what remains of the font rescaling
// is one horizontal factor, the page font's average character width divided
// by the divisor D, applied to the pages' width each time the sheet is made
// for a new or opened canvas.
#pragma once

#include <string>

namespace view {

// D from the profile: "TabPrm" read as a number in the C locale when it is
// not exactly "0" and reads as a number above 0; otherwise (also for any
// other text) "EngMode" decides: 4.5 when it is not 0, else the old font's
// average character width.
double TabDivisor(const std::string& tabPrm, int engMode, double oldAverageCharWidth);

// The width ChangeWindowFont gives a client width or a child's x coordinate:
// value x new average character width / D, truncated toward zero.
int ScaleHorizontal(int value, double newAverageCharWidth, double divisor);
// The same for heights: value x Hnew / Hold in integer arithmetic.
int ScaleVertical(int value, int newHeight, int oldHeight);

// The tab-parameter dialog accepts a text that reads as a number ("%f").
bool IsTabParameterNumber(const std::string& text);

}  // namespace view
