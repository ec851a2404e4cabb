// The DAQ check of the cardiac stimulator: from the pulse train, the extra
// stimuli and the chosen start point, the acquisition delay in frames and
// whether the stimulator can start the recording ("Start by"), the recording
// needs the pre/post-trigger mode, or the delay comes too early.
#pragma once

#include <string>

enum class DaqResult { StartBy, PrePostTrigger, Error };

struct DaqInput {
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;  // ms (an extra stimulus that is off: 0)
    long n = 0;                             // N of S1
    long pause = 0;
    int select = 0;                         // 0 First S1 .. 5 S4
    double offset = 0;                      // ms, signed
    int sampling = 0;                       // 0.01 ms
    int shutterDelay = 0;                   // ms
    long total = 0;                         // sampling x frames, 0.01 ms
};

struct DaqOutcome {
    DaqResult result = DaqResult::Error;
    long frames = 0;     // the DAQ delay in frames (daqDelay)
    double delayMs = 0;  // frames x sampling / 100
};

// A sampling of 0 gives Error (no division).
DaqOutcome CheckDaq(const DaqInput& in);
// The dialog's text: "DAQ : Start by mode", "DAQ : Pre-Post Trg mode" or
// "DAQ : Error! ( too eraly )".
std::string DaqResultText(DaqResult r);
