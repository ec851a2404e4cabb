// "Load CSV File" of the map windows: the open dialog for a colour-table
// file, which proposes the file the window's palette came from, and the read
// of the chosen file into the map palette.
#pragma once

#include "canvas/ColorTableFile.h"

#include <optional>
#include <string>

namespace mapcolor {

// The open dialog for a colour-table file, proposing `current` (the path in
// the window's profile key); the chosen path, or nothing for Cancel.
std::optional<std::string> AskFile(const std::string& current);

// The chosen file (asked for, proposing `current`, unless `path` is given)
// read into `palette`: the path read, or nothing when the dialog was
// cancelled or the file cannot be read (the palette then stays as it was).
std::optional<std::string> LoadFile(MapPalette& palette, const std::string& current,
                                    std::optional<std::string> path = std::nullopt);

// At opening, the palette of the windows that read the profile key
// "ApdMapColor": its file, or `measurementTable` while the key is empty, or
// the blue ramp when the file cannot be read (LoadMapColorTable).
void LoadApdMapTable(MapPalette& palette, const ColorTable& measurementTable);

// "Load CSV File" of the windows whose palette comes from the profile key
// "ApdMapColor" (the APD, slope, rise-time and time-constant maps): LoadFile
// proposing the key's file; the file read is stored under the key. True when
// the palette changed.
bool LoadApdMapFile(MapPalette& palette, std::optional<std::string> path = std::nullopt);

}  // namespace mapcolor
