// The stimulus lines of a header text ("CH1:", "CH2:", "Delayed
// stimulation:", "Delay set frm:") parsed into a stimulus pulse record.
// CRmData::ParsePulseInfo and the HX02 stimulus dialog share this parse.
#pragma once

#include "data/RmRecords.h"

#include <string>
#include <vector>

struct StimulusLines {
    AqsPulseInfo info;  // all other bytes 0
    // The lines as found (empty when absent), for display.
    std::string ch1Line, ch2Line, delayedLine, delayFramesLine;
    // A CH line was found and gave exactly four numbers.
    bool ch1Valid = false, ch2Valid = false;
    // A CH line without four numbers ended the parse there.
    bool stopped = false;
};

// Parses the lines in order; each line is tested for the four keys in the
// order above. With `markUsed` the channel-used fields are set for valid CH
// lines (CRmData::ParsePulseInfo); the dialog leaves them 0.
StimulusLines ParseStimulusLines(const std::vector<std::string>& lines, bool markUsed);
