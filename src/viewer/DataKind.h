// The data format that Glimsett's list shows (an index 0 to 6 into its Data
// Format combo): which files a listing takes and which dropped files a copy
// accepts.
#pragma once

#include <string>
#include <vector>

namespace viewer {

inline constexpr int kDataKindCount = 7;

// "Sarnex", "Holvex01", "RizoVav02", "Unified Form", "Ziziruze", "TIFF", "ALL";
// empty outside 0..6.
const char* DataKindText(int kind);

// The listed extensions of a kind in listing order (".rsh"; ".dml", ".dmh";
// ...); the names match them without regard to case. Empty outside 0..6.
const std::vector<std::string>& DataKindExtensions(int kind);

// Whether a dropped path is copied while the list shows `kind`: its extension
// (from the last ".", compared exactly, so ".FRM" but not ".frm") fits the
// kind; with kind 5 (TIFF) every path goes on to the data-set copy.
bool DropAccepts(int kind, const std::string& path);

// The extension of a name or path: the text from its last "." ("" without one).
std::string ExtensionOf(const std::string& path);
std::string LowerCase(std::string s);

}  // namespace viewer
