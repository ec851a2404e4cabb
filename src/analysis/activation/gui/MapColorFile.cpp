/*
 * Carries a colour-table path from a dialog or a caller into the palette and, for the shared APD
 * key, back into the application's settings. LoadFile does the asking and the reading;
 * LoadApdMapFile wraps it, proposes the key's present path and stores the new one only after a
 * successful read, so a cancelled dialog or an unreadable file leaves the key alone.
 */
#include "analysis/activation/gui/MapColorFile.h"

#include "app/CTarqoApp.h"
#include "platform/FileDialogs.h"

namespace mapcolor {

namespace {

// "CSVﾌｧｲﾙ (*.csv)|*.csv|全ﾌｧｲﾙ (*.*)|*.*|" (half-width katakana for "file").
const char* const kFilter =
    "CSV\xEF\xBE\x8C\xEF\xBD\xA7\xEF\xBD\xB2\xEF\xBE\x99 (*.csv)|*.csv|"
    "\xE5\x85\xA8\xEF\xBE\x8C\xEF\xBD\xA7\xEF\xBD\xB2\xEF\xBE\x99 (*.*)|*.*|";

}  // namespace

std::optional<std::string> AskFile(const std::string& current)
{
    return filedialog::AskOpenFileName("", kFilter, current);
}

std::optional<std::string> LoadFile(MapPalette& palette, const std::string& current,
                                    std::optional<std::string> path)
{
    if (!path)
        path = AskFile(current);
    // The path is tested first, so a cancelled dialog never reaches the dereference.
    if (!path || !ReadColorTableFile(palette, *path))
        return std::nullopt;
    return path;
}

void LoadApdMapTable(MapPalette& palette, const ColorTable& measurementTable)
{
    LoadMapColorTable(palette, MapColorRow::SharedMap, TheApp().GetApdMapColorFile(), measurementTable);
}

bool LoadApdMapFile(MapPalette& palette, std::optional<std::string> path)
{
    path = LoadFile(palette, TheApp().GetApdMapColorFile(), std::move(path));
    if (path)
        TheApp().SetApdMapColorFile(*path);
    return path.has_value();
}

}  // namespace mapcolor
