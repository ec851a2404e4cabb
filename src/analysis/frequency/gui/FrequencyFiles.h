// The frequency windows' saved files: the start of the name they propose and
// the save and colour-file dialogs they ask (data/gui/FileDialogs.h).
#pragma once

#include <optional>
#include <string>

class CRmData;
class QWidget;

namespace freqfiles {

// The measurement's display name, or its path up to its last dot.
std::string ExportStem(const CRmData& d, bool displayName);
// Where to save a file of `extension` ("csv", "avi"; "bmp" offers bmp and
// jpg pictures), proposing `name`; nothing when cancelled.
std::optional<std::string> AskSaveName(QWidget* parent, const std::string& extension, const std::string& name);
// The colour table file to load, proposing `current`; nothing when cancelled.
std::optional<std::string> AskColourFile(QWidget* parent, const std::string& current);

}  // namespace freqfiles
