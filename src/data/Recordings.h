// The files a measurement was read from, and the one refusal of every write
// whose file the user names (a save dialog, a typed name, a tool's output
// parameter): no such write replaces a recording that is open.
//
// A recording is every file a measurement was actually read from: its own
// file (not a name the program made up for a measurement made in memory,
// which is never read), the other files its reader opened (a Sarnex header's
// data files, a reference file, a header text, an AVI's information file),
// the files of the measurement it was made from, and the other file of a
// .gsd/.gsh pair. Files are compared by identity (the
// same file once links are resolved: device and inode), not by the spelling
// of their paths; a name that names no file is no one's recording.
//
// export/OwnRecording.h adds the recordings of a whole canvas; the programs
// install the check into every save dialog (platform/FileDialogs.h,
// filedialog::SetSaveRefusal).
#pragma once

#include <string>
#include <vector>

class CRmData;

namespace exporting {

// The files the measurement `d` was read from: its own file unless it was
// made in memory and never saved, the file its source was read from
// (CRmData::SetSource), every other file a reader opened for its recording
// (CRmData::m_recordingFiles), and for each one of a .gsd/.gsh pair the other.
std::vector<std::string> RecordingsOf(const CRmData& d);
// `files` with the other file of every .gsd/.gsh pair among them added.
std::vector<std::string> WithPairFiles(std::vector<std::string> files);

// True when `path` names the same existing file as one of `recordings`.
bool IsRecording(const std::string& path, const std::vector<std::string>& recordings);

// Refuses a write whose file is one of `recordings`: shows
// "Error[VIEW 0188]: The export file is the measurement's own data file!
// Nothing is written." with the path and returns true; the caller then
// writes nothing. False, and nothing shown, for any other file.
bool RefusedOverRecording(const std::string& path, const std::vector<std::string>& recordings);

// The check of a user-named .gsd save (recordings::Refused): true, after
// its message, when the pair written to `path` (gsd::DataFilePath and
// gsd::HeaderFilePath) would replace a file an open measurement was read
// from, other than those of `mayReplace` (the measurement's own, on Save As).
bool PairRefused(const std::string& path, const std::vector<std::string>& mayReplace = {});

}  // namespace exporting
