// The history commands of the Calculation page on one measurement, shared by
// the page and rmcalc: Undo, All Clear and the Data Erase Mode hand-over.
#pragma once

class CRmData;

namespace processing {

// The page enables "Undo" exactly while m_undoValid is 1, and "All Clear"
// while the history holds an entry.
bool CanUndo(const CRmData& data);
bool CanAllClear(const CRmData& data);

// Undo: puts the undo copy back and removes the tail entry. False (nothing
// done) when Undo is disabled.
bool UndoLastStep(CRmData& data);

// All Clear: first puts the unprocessed frames back (original copy, or the
// data file read again); only when that worked are the history, Fmax, the
// reference-map flag, the undo copy and the erase map cleared. False with the
// message shown and nothing changed otherwise, or when All Clear is disabled
// (then without a message).
bool AllClear(CRmData& data);

// Data Erase Mode switched on / off for the measurement. Leaving it with an
// erased pixel records "Erased partially"; true when it did.
void EnterEraseMode(CRmData& data);
bool LeaveEraseMode(CRmData& data);

}  // namespace processing
