// The processing history file .hst: RmHistoryEntry records of 268 bytes back
// to back, in history order, without header, count or trailer.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct RmHistoryEntry;

namespace processing {

// The name "Hist Save" proposes: the data file path without its file name's
// extension, followed by "-CalcHist.hst". Folders are split at "\" and "/",
// so a dot in a folder name stays.
std::string DefaultHistoryFileName(const std::string& dataPath);

// Writes every entry but the merge entries (types 14 and 15), each as one
// 268-byte record whose text bytes after the NUL are 0. False when the file
// cannot be written (an existing file then stays as it was).
bool WriteHistoryFile(const std::string& path, const std::vector<RmHistoryEntry>& entries);

// Every whole record of the file (a trailing partial record is ignored), up
// to RmHistoryEntry::kMaxRead records (what lies past them is not read);
// none when the file cannot be opened, or, after "Error[CALC 0436]: the file holds no
// processing history! " with the path, when the file has bytes but no record
// of a known history type. A text without a NUL in its 256 bytes is read as
// 256 characters, which every replay refuses.
std::optional<std::vector<RmHistoryEntry>> ReadHistoryFile(const std::string& path);

// The text "Hist Load" shows: "----- History -----\n\n", then each entry's
// display text followed by "\n".
std::string HistoryFileText(const std::vector<RmHistoryEntry>& entries);

}  // namespace processing
