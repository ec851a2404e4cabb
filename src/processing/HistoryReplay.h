// The replay dispatcher: history entries -> the operations of their types.
//
// One place decides which entries a replay applies and how: the canvas
// reader's replay of a stored history, the three "Apply All" replays of the
// Calculation page and rmcalc's "hst" operation. Each entry is checked against
// the measurement first (CheckEntry); a bad entry or a failing operation is
// reported and not applied, and the replay goes on with the next entry.
#pragma once

#include "processing/ProcessingSteps.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRmData;
struct RmHistoryEntry;

namespace processing {

struct ReplayReport {
    int applied = 0;   // entries whose operation ran
    int skipped = 0;   // entries of a type the replay leaves alone
    int refused = 0;   // entries that did not fit the measurement
    int failed = 0;    // entries whose operation failed
};

// The replay flag of a kind of run (0 for RunKind::Step).
unsigned ReplayFlagOf(RunKind kind);

// True when that replay applies entries of the type.
bool ReplayApplies(RunKind kind, std::int32_t type);

// Canvas load: the reader has filled data.m_history; every entry whose type
// has a canvas-load operation is applied in order (so each keeps an undo
// copy). Every entry stays in the history: one without an operation stays
// unapplied; one that is refused or fails is reported by its step and stays
// too, so that a save writes it again (a second file away for a moment loses
// no step), and Undo is off until a later entry runs. Entries before `first`
// are taken as applied already.
ReplayReport ReplayCanvasHistory(CRmData& data, std::size_t first = 0);

// "Apply All" onto one measurement: every entry the kind applies runs as a
// step (RunStep) and is recorded in the target's history when it succeeded.
// `source` is the measurement whose history is replayed (Calculation and
// Reference groups), or null (History File group, rmcalc).
ReplayReport ApplyHistory(CRmData& target, const std::vector<RmHistoryEntry>& entries,
                          RunKind kind, const CRmData* source);

// Installs ReplayCanvasHistory as the measurement library's replay.
void InstallCanvasReplay();

}  // namespace processing
