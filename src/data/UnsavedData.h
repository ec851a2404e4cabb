// Whether a measurement holds data that exists in no file.
//
// A measurement never saved (origin new or derived: acquired, received,
// computed) holds such data; so does one whose frames an in-place step
// changed after they were read or saved. That second mark is kept here,
// beside the measurement, so that the measurement's record layout and every
// reader of it stay as they are: each in-place step sets it when it takes
// its undo or original copy (CRmData::SaveUndoCopy, processing's
// ReserveUndoCopy), the wave size fix, which records no history entry, sets
// it as a change outside the history; it goes when the whole measurement is
// saved (CRmData::SaveGsd), its file is read again ("All Clear"), a canvas
// file that replays its history (and no change outside it) is written or
// read, or the measurement is destroyed. Any thread.
#pragma once

class CRmData;

namespace rm {

// The frames of `data` are changed in memory by a step that records its
// history entry.
void MarkFramesChanged(const CRmData& data);
// ... by a change that no history entry records (the wave size fix).
void MarkFramesChangedOutsideHistory(const CRmData& data);
// The frames of `data` are in a file again; also called as it is destroyed.
void MarkFramesSaved(const CRmData& data);
bool FramesChangedSinceSave(const CRmData& data);
// Changed since the last save in a way its history does not record.
bool FramesChangedOutsideHistory(const CRmData& data);

// Origin new or derived, or frames changed since they were read or saved.
bool HoldsUnsavedData(const CRmData& data);

}  // namespace rm
