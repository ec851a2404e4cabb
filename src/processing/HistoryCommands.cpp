/*
 * Steps a measurement back or clears its processing, and records erasing; frames are restored
 * before the history entries describing them are removed.
 */
#include "processing/HistoryCommands.h"

#include "data/CRmData.h"

namespace processing {

bool CanUndo(const CRmData& data)
{
    return !data.m_history.empty() && data.m_undoValid == 1;
}

bool CanAllClear(const CRmData& data)
{
    return !data.m_history.empty();
}

bool UndoLastStep(CRmData& data)
{
    if (!CanUndo(data))
        return false;
    data.RestoreUndo();
    data.RemoveLastHistory();
    return true;
}

bool AllClear(CRmData& data)
{
    if (!CanAllClear(data) || data.RestoreOriginal() != 1)
        return false;
    data.ClearHistory();
    data.ClearEraseMap();
    return true;
}

void EnterEraseMode(CRmData& data)
{
    data.BeginEraseMode();
}

bool LeaveEraseMode(CRmData& data)
{
    // Read before the next line clears the flag: while m_eraseCopyArmed is still nonzero, the
    // session counts as having erased nothing.
    const bool erased = data.m_eraseCopyArmed == 0 && data.HasErasedPixels();
    data.m_eraseCopyArmed = 0;
    if (!erased)
        return false;
    data.AddHistoryNumbers(HIST_ERASED_PARTIALLY, 0, 0);
    return true;
}

}  // namespace processing
