// The canvas reader's replay of a measurement's stored history.
//
// The canvas reader fills `m_history` with the entries stored after the
// measurement's block and then calls ReplayStoredHistory. The replay itself
// (type -> operation) belongs to the processing library, which installs it at
// program start (processing::RegisterProcessing); without it the entries stay
// in the history unapplied.
#pragma once

class CRmData;

using HistoryReplayFn = void (*)(CRmData& data);

// Installs the replay; returns the previous one (null: none).
HistoryReplayFn SetHistoryReplay(HistoryReplayFn replay);

// Applies the history the reader stored in data.m_history, in order.
void ReplayStoredHistory(CRmData& data);

// Whether a canvas file's replay brings the measurement's frames back as they
// are: every entry of its history is written into the canvas block and
// replayed when the canvas is read. Installed with the replay by the same
// library; without it, false.
using HistoryRestoresFn = bool (*)(const CRmData& data);
HistoryRestoresFn SetHistoryRestores(HistoryRestoresFn restores);
bool CanvasReplayRestores(const CRmData& data);
