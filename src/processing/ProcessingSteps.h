// The registry of in-place processing steps, keyed by history type.
//
// One ProcessingStep per history type (HIST_DF_FMAX ... HIST_INVERSE) tells
// how the step is named and parameterised in rmcalc, how its history entry is
// checked against a measurement, how it runs (from the Calculation page, from
// rmcalc, in every replay) and what Undo must put back beside the frames. The
// page, the replays (canvas load, the three "Apply All", .hst files) and
// rmcalc all run a step through RunStep, so a step behaves the same wherever
// it is started.
//
// Adding a step: see docs/ARCHITECTURE.md ("How to add a processing step").
// Widget-free; GUI thread only.
#pragma once

#include "processing/Params.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CRmData;
struct RmHistoryEntry;

namespace processing {

// Where an entry is replayed (ProcessingStep::replay).
enum ReplayFlags : unsigned {
    kReplayCanvasLoad = 1u << 0,           // the canvas reader's replay
    kReplayApplyAllCalculation = 1u << 1,  // "Apply All" of the Calculation group
    kReplayApplyAllReference = 1u << 2,    // "Apply All" of the Reference group
    kReplayApplyAllHistoryFile = 1u << 3,  // "Apply All" of the History File group
};

// Who runs a step.
enum class RunKind {
    Step,                 // the page's button or an rmcalc step
    CanvasLoad,           // replay of a canvas file's stored history
    ApplyAllCalculation,  // entries of the current measurement onto a ticked one
    ApplyAllReference,
    ApplyAllHistoryFile,  // entries of the loaded .hst file
};

struct RunContext {
    RunKind kind = RunKind::Step;
    // The measurement whose history is replayed ("Apply All" of the
    // Calculation and Reference groups); null otherwise.
    const CRmData* source = nullptr;
};

struct ProcessingStep {
    std::int32_t type = 0;          // HIST_...
    std::string name;               // rmcalc name: the type's name, lower case, "-" for "_"
    std::vector<ParamInfo> params;  // rmcalc parameters with their defaults
    unsigned replay = 0;            // ReplayFlags
    // The entry the step records, from its rmcalc parameters (UsageError on
    // malformed values); the measurement gives defaults that depend on it
    // (such as the last frame). Unset: rmcalc has no step of this name (an
    // operation of its own may take the name).
    std::function<RmHistoryEntry(const ParamValues&, const CRmData&)> makeEntry;
    // Why the entry does not fit the measurement (the message shown), or ""
    // when it does. The page's own parameter checks belong here, so that a
    // bad entry from a file is refused with the page's message. Optional.
    std::function<std::string(const CRmData&, const RmHistoryEntry&)> check;
    // Runs the step: 1 done, 0 failed or refused (its message shown, nothing
    // changed). The step takes its undo copy itself, after its own checks and
    // allocations.
    std::function<std::int32_t(CRmData&, const RmHistoryEntry&, const RunContext&)> apply;
    // Called by CRmData::RemoveLastHistory for this step's entry, after the
    // frames were put back: what the step kept outside the frames. Optional.
    std::function<void(CRmData&, const RmHistoryEntry&)> undo;
};

// Adds a step; a second step of the same type or name is a programming error
// (std::logic_error).
void RegisterStep(ProcessingStep step);
const ProcessingStep* FindStep(std::int32_t type);
const ProcessingStep* FindStepByName(std::string_view name);
// Every registered step, by type.
std::vector<const ProcessingStep*> AllSteps();

// Registers the steps of the processing library (idempotent) and installs the
// canvas-load replay in the measurement library. Programs call it once.
void RegisterProcessing();

// The rmcalc name of a history type: "HIST_DF_FMAX" -> "df-fmax".
std::string StepNameOfType(std::int32_t type);

enum class StepResult { Refused, Failed, Done };

// The generic checks of every entry (a text of at most 255 bytes), then the
// step's own check. "" when the entry fits; else the message to show.
std::string CheckEntry(const CRmData& data, const RmHistoryEntry& entry);

// Runs one step as the page does: without a registered operation for the type
// nothing happens (Refused, no message); a failed check shows its message
// (Refused); otherwise the step runs, and only a step that succeeded is
// recorded (its entry appended to the history; not in the canvas-load
// replay, whose entries are in the history already). Undo copy, `m_undoValid`
// and original copy change only when the step ran.
StepResult RunStep(CRmData& data, const RmHistoryEntry& entry, const RunContext& context = {});

}  // namespace processing
