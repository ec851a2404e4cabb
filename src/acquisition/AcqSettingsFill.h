// The fills of the acquisition records from the settings page's controls:
// pure functions of the control values, with the page's checks and messages.
#pragma once

#include "acquisition/AcqRecords.h"

#include <string>

// The control values GetAqsSetup reads (texts as the edits hold them).
struct AcqSetupControls {
    std::string cameraTypeEntry = " 0:High Speed";  // selected type entry
    std::string sizeEntry = "96 x 64";              // selected size entry (1082)
    int channel = 0, mirror1 = 0, mirror2 = 0;      // 1210, 1211, 1212
    bool hbin = false, x2Gain = false;              // 1048, 1047
    std::string frameNum = "512";                   // 1209
    std::string sampling = "1.00";                  // 10165 (ms)
    int trigger = 0, pageMode = 0;                  // 10083, 10084
    std::string interval = "2", average = "1", pageNum = "1", shutterDelay = "300";
    bool eachData = false;                          // 1359
    bool seMode = false;                            // 1049
    int seSampleIndex = -1;                         // 1245 (-1: no selection)
    std::string seInterval = "0", seDelay = "1";    // 1509, 1508
    bool average8 = true;                           // 1050 "average 8 frames"
};

// The control values GetAqsPulseInfo reads.
struct AcqPulseControls {
    bool ch1Use = true, ch2Use = true;                       // 1051, 1052
    std::string ch1Delay = "10", ch1Width = "0.1", ch1Interval = "1.0", ch1Number = "1";
    std::string ch2Delay = "10", ch2Width = "0.1", ch2Interval = "1.0", ch2Number = "1";
    bool unitSec = false;                                    // 1285 "sec"
    std::string ds2 = "0", ds3 = "0", ds4 = "0";             // 1271, 1272, 1006
    bool delayInFrames = false;                              // 1053
};

// The SE sample of an entry of the Sample list (1, 2, 4, 8); 0 for no entry.
int SeSampleOf(int index);

// 1 filled, 0 after the message of the failing check ("Error[AQS 0002]",
// "Error[AQS 0003]"). out starts as the master copy.
int FillAqsSetup(const AqsSetup& master, const AcqSetupControls& c, AqsSetup& out);
// 1 filled, 0 after the failing check's message (AQS 0004 .. 0012); only bytes
// 0..29 are written, those before the failure stay written.
int FillAqsPulseInfo(const AcqPulseControls& c, AqsPulseInfo& out);
// header (at most 7 characters), an empty last date and the next number.
AcqDataName FillDataName(const std::string& header, const std::string& nextNo);
