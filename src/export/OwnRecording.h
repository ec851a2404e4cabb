// An export never writes over a recording on its canvas: the file an export
// is about to write is compared with the files every measurement of the
// canvas was read from by identity (the same file once links are resolved: device and
// inode), not by the spelling of the paths. Saves of measurement data
// (.gsd) are no exports and keep their own rules.
#pragma once

#include <string>
#include <vector>

class CRmData;
class CTarqoDoc;

namespace exporting {

// The files the measurement `d` was read from: its own file and, for a
// measurement made from another (rotated, cut, extracted ...), the file of
// that one.
std::vector<std::string> RecordingsOf(const CRmData& d);
// The files every measurement of a canvas was read from. An export checks
// them all: a measurement made from a recording often stands on the canvas
// beside it, and exporting the one over the other's file must not replace
// the recording.
std::vector<std::string> RecordingsOf(const CTarqoDoc& doc);

// True when `path` names the same existing file as one of `recordings`.
bool IsRecording(const std::string& path, const std::vector<std::string>& recordings);

// Refuses an export whose file is one of `recordings`: shows
// "Error[VIEW 0188]: ..." with the path and returns true; the caller then
// writes nothing. False, and nothing shown, for any other file.
bool RefusedOverRecording(const std::string& path, const std::vector<std::string>& recordings);

}  // namespace exporting
