// The registration functions of the processing steps; RegisterProcessing
// (RegisterProcessing.cpp) calls each once. A new group of steps adds its
// function here and one line there. With them the pieces the registrations
// share: a step's history entry, the Calculation page's replay group, and
// what an rmcalc operation reports for a step's result.
#pragma once

#include "data/RmRecords.h"
#include "processing/CalcOperation.h"
#include "processing/ProcessingSteps.h"

#include <cstdint>
#include <string>
#include <utility>

namespace processing {

// The history entry of a step: its type, its two numbers and its text.
inline RmHistoryEntry StepEntry(std::int32_t type, float p1 = 0, float p2 = 0, std::string text = {})
{
    RmHistoryEntry e;
    e.type = type;
    e.param1 = p1;
    e.param2 = p2;
    e.text = std::move(text);
    return e;
}

// The replays of the Calculation page's steps: canvas loads and both kinds of Apply All.
inline constexpr unsigned kCalculationGroup =
    kReplayCanvasLoad | kReplayApplyAllCalculation | kReplayApplyAllHistoryFile;

// A step's result as an rmcalc operation reports it.
inline OperationStatus StatusOf(StepResult r)
{
    return r == StepResult::Done ? OperationStatus::Done
                                 : (r == StepResult::Refused ? OperationStatus::Refused : OperationStatus::Failed);
}

void RegisterTemporalSteps();  // dF/F, inverse, temporal filters, frame interpolation
void RegisterEraseStep();      // "Erased partially"
void RegisterRemovalSteps();    // drift, bleaching, vibration and pixel-ratio removal
void RegisterFilterSteps();     // spatial, median, cubic, user function, reference, two-data

}  // namespace processing
