// The registration functions of the processing steps; RegisterProcessing
// (RegisterProcessing.cpp) calls each once. A new group of steps adds its
// function here and one line there.
#pragma once

namespace processing {

void RegisterTemporalSteps();  // dF/F, inverse, temporal filters, frame interpolation
void RegisterEraseStep();      // "Erased partially"
void RegisterRemovalSteps();    // drift, bleaching, vibration and pixel-ratio removal
void RegisterFilterSteps();     // spatial, median, cubic, user function, reference, two-data

}  // namespace processing
