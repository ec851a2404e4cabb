// Where the suite's files live.
//
//   data root      ~/Quorivantel, or $QUORIVANTEL_ROOT when set (tests always
//                  set it); replaces "c:\Quorivantel" ("ini" for the user files,
//                  the data and export folders below it).
//   program folder the folder of the running executable.
//   install folder the program folder's parent; its "setup" folder holds the
//                  shipped files (the build lays it out beside bin/).
//   user setup     a writable per-user folder for the files the programs wrote
//                  into "setup" (window-handle files, "gainInf.txt", ...):
//                  <data root>/setup.
//   runtime folder per-user folder (mode 0700) for the local sockets.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace folders {

namespace fs = std::filesystem;

fs::path DataRoot();
fs::path IniFolder();  // <data root>/ini, created on demand by EnsureFolder
fs::path ProgramFolder();
fs::path InstallFolder();
fs::path SetupFolder();
fs::path UserSetupFolder();

// Overrides the program folder (tests and tools that run from elsewhere).
void SetProgramFolderForTesting(const fs::path& folder);

// Creates the folder (and its parents); false when that fails.
bool EnsureFolder(const fs::path& folder);

// Per-user runtime folder for sockets: $XDG_RUNTIME_DIR/quorivantel or
// /tmp/quorivantel-<uid>, created with mode 0700 and refused (empty path)
// when it exists but belongs to someone else or is open to others, is no
// folder or cannot be made; `why` then tells which ("the runtime folder
// /tmp/quorivantel-1000 belongs to another user").
fs::path RuntimeFolder();
fs::path RuntimeFolder(std::string* why);

// Maps a Windows path found inside a data file or a setting to this system:
// backslashes become slashes; "<drive>:\Quorivantel\..." (any case) lies under
// the data root; any other drive letter maps to the file system's root.
fs::path MapWindowsPath(std::string_view windowsPath);

// The last path component of a name written with "\" or "/" separators.
std::string LastPathComponent(std::string_view path);

// The extension of that last component, from its last "." on, in lower case
// (".gsd" for "/data/Run.GSD"); empty when it has none. File kinds are told
// by it everywhere, so "A.BMP" and "a.bmp" are the same kind.
std::string LowerExtension(std::string_view path);

// The path a file or folder name typed into an edit (not a file dialog)
// names: an absolute name as typed; a relative one ("sep_a", "run2/x.gsd")
// inside `folder`, the folder of the measurement the edit belongs to (the
// folder its proposal names), never in the program's working folder. A
// `folder` that is empty or relative stands under the data root. An empty
// name stays empty.
std::string TypedPathIn(const std::string& typed, const fs::path& folder);

}  // namespace folders
