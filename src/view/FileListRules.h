// The File List page's rules without a widget: the data kinds and their
// patterns, the listing of a folder's data files by name or by date, the
// sub-folders of a tree level, the mounted volumes and the chain of folders
// from the current folder up to its volume's root.
//
// Patterns match the file name without regard to letter case ("*.FRM" finds
// ".frm"); only regular files are listed and only real folders (not hidden,
// not symbolic links) make tree levels.
#pragma once

#include <string>
#include <vector>

namespace view::filelist {

inline constexpr int kDataKindCount = 8;
inline constexpr const char* kDataKinds[kDataKindCount] = {
    "Sarnex ", "Holvex01", "RizoVav02", "Unified form", "Ziziruze", "TIFF/LSM", "VYT-AVI", "All"};
// The patterns of a kind, in the order they are searched.
std::vector<std::string> PatternsOf(int kind);

// True when `name` matches a "*.ext" pattern (letter case ignored).
bool MatchesPattern(const std::string& name, const std::string& pattern);

// The data files of a kind in a folder (names without the folder): by name
// within each pattern, patterns in their order; by date all together, the
// most recently written first (equal times by name). A folder that cannot
// be read gives none.
std::vector<std::string> ListDataFiles(const std::string& folder, int kind, bool byDate);

// The sub-folders of a folder that make tree items: by name, or the most
// recently written first.
std::vector<std::string> SubFolders(const std::string& folder, bool byDate);

// The volume of a folder: the root among `roots` that is the longest prefix
// of the folder (at a "/" boundary); "/" when none is.
std::string VolumeOf(const std::string& folder, const std::vector<std::string>& roots);
// The folder and each ancestor up to the volume root, the folder first.
std::vector<std::string> FolderChain(const std::string& folder, const std::string& root);
// The combo text of a volume: "[- <root> -]".
std::string VolumeText(const std::string& root);

// A child's path: parent + "/" + name (no doubled "/" after the root).
std::string ChildPath(const std::string& parent, const std::string& name);

}  // namespace view::filelist
