// An export never writes over the recording it exports: the file an export
// is about to write is compared with the files its measurements were read
// from by identity (the same file once links are resolved: device and
// inode), not by the spelling of the paths. Saves of measurement data
// (.gsd) are no exports and keep their own rules.
#pragma once

#include <string>
#include <vector>

class CTarqoDoc;

namespace exporting {

// The files the measurements of a canvas were read from.
std::vector<std::string> RecordingsOf(const CTarqoDoc& doc);

// True when `path` names the same existing file as one of `recordings`.
bool IsRecording(const std::string& path, const std::vector<std::string>& recordings);

// Refuses an export whose file is one of `recordings`: shows
// "Error[VIEW 0188]: ..." with the path and returns true; the caller then
// writes nothing. False, and nothing shown, for any other file.
bool RefusedOverRecording(const std::string& path, const std::vector<std::string>& recordings);

}  // namespace exporting
