// The lines of the "File Header Information" dialog for a measurement: its
// sizes and timing, the dual-processing values of derived dual data, a
// separator and the header text.
#pragma once

#include <string>
#include <vector>

class CRmData;

// Empty without a measurement.
std::vector<std::string> InformationLines(CRmData* data);
