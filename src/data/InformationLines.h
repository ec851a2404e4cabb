// The lines of the "File Header Information" dialog for a measurement: its
// sizes and timing, the dual-processing values of derived dual data, a
// separator and the header text.
#pragma once

#include <string>
#include <vector>

class CRmData;

// Empty without a measurement.
std::vector<std::string> InformationLines(CRmData* data);

// The three lines of the dual-processing placement, "Adjustment Pos =(x,y)",
// "Adjustment Rotation =r" and "Adjustment Gain =g" ("%g"), as the header file
// and the information dialog write them. A zero is written "0", never "-0"
// (an alignment of zero that was negated).
void AppendAdjustmentLines(std::vector<std::string>& lines, const CRmData& data);
