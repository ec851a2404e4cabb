// The colour-table text file and the operations that load, save and switch
// colour tables.
//
// File format: one entry per line, "red,green,blue" as three decimal
// integers ("%d,%d,%d"). Writers write exactly 256 lines, entries 0 to 255,
// each ended by CR LF. Every reader follows the same rules:
//   - a line is taken into an 80-character buffer, so at most 79 characters
//     of a line count at a time; the rest of a longer line is the next line;
//   - lines fill entries 0, 1, 2, ...; at most 256 lines are used;
//   - each number is stored as its lowest 8 bits (300 -> 44, -1 -> 255);
//   - a number that does not parse keeps the value the same number had on
//     the line before (0 before the first line);
//   - a short file sets only the first entries; an empty file changes nothing.
#pragma once

#include "data/ColorTable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Profile;
}

class ColorTableFile {
public:
    // Applies the reading rules to the bytes of a file; returns the number of
    // lines used (0 to 256). Entries are stored in `order`.
    static int Parse(std::string_view bytes, ColorTable& table,
                     ColorByteOrder order = ColorByteOrder::Bgr);

    // Reads a file; nullopt (table unchanged) only when it cannot be opened.
    // Any file that opens is read by the rules above and reports no bad
    // line: a line without three numbers keeps the numbers of the line
    // before; an empty file reads as 0 lines and changes nothing.
    static std::optional<int> Read(const std::filesystem::path& path, ColorTable& table,
                                   ColorByteOrder order = ColorByteOrder::Bgr);

    // The 256 lines "%d,%d,%d\r\n" of a blue-green-red table.
    static std::string Format(const ColorTable& table);

    // Writes the file completely before it replaces an existing one.
    static bool Write(const std::filesystem::path& path, const ColorTable& table);
};

// The application's current colour table with the file it came from
// (the application object keeps one and forwards its colour-table
// operations here). Profile key "ColorName" of section "Tarqo" names the
// current file.
class ColorTableStore {
public:
    // `profile` may be null (nothing is written to a profile then).
    explicit ColorTableStore(platform::Profile* profile = nullptr);

    // The file shipped with the installation ("<install>/setup/color.csv").
    void SetDefaultFile(const std::string& path) { m_defaultFile = path; }
    const std::string& DefaultFile() const { return m_defaultFile; }

    // Start-up: the current file from "ColorName" (default: the default
    // file), then LoadColorTable with it.
    void LoadAtStartup();

    const std::string& CurrentFile() const { return m_currentFile; }
    void SetCurrentFilePath(const std::string& path) { m_currentFile = path; }
    const ColorTable& Table() const { return m_table; }

    // Reads a colour-table file into the current table. When it cannot be
    // opened: " Error[APP 0105]: con not open Color table file.\n " + path,
    // then the default file is read instead (and becomes the current file,
    // written to "ColorName") unless `path` is the default file itself.
    void LoadColorTable(const std::string& path);

    // Makes `table` the current table and writes it to the current file,
    // keeping the previous file under the first free backup name. Returns the
    // status-bar text ("new color table file saved :...") or an empty string
    // when the new file could not be written (APP 0107 was shown).
    std::string SaveColorTable(const ColorTable& table);

    // Makes `path` the current file (written to "ColorName" at once) and
    // loads it.
    void SetColorTableFile(const std::string& path);

    // The n-th backup name of a colour-table file: n = 1 gives
    // "<name>back.csv", n >= 2 "<name>back%02d.csv" (colorback.csv,
    // colorback02.csv, ...). Only the file name is changed, never the folders:
    // every ".csv" of the file name is replaced; a name without ".csv" gets
    // "back" (or "back%02d") before its extension.
    static std::filesystem::path BackupName(const std::filesystem::path& file, int n);

private:
    void WriteProfilePath(const std::string& path);

    platform::Profile* m_profile = nullptr;
    ColorTable m_table{};
    std::string m_currentFile;
    std::string m_defaultFile;
};

// The map palette of an analysis map window: its own table, the number of
// entries its map scale uses, and the byte order it keeps (the timing map
// keeps red, green, blue). Until a file has been read the count is 255, so
// that the fall-back ramp of a file that cannot be read fills the whole
// table (see LoadMapColorTable).
struct MapPalette {
    ColorTable palette{};
    std::int32_t colorCount = 255;
    ColorByteOrder order = ColorByteOrder::Bgr;
};

// Reads a colour-table file into a map palette; 1 when read (colour count :=
// lines used), 0 when it cannot be opened (nothing changes).
int ReadColorTableFile(MapPalette& map, const std::string& path);

// The windows' rows of the map colour fall-backs.
enum class MapColorRow {
    ActivationMap,  // "ActivationMapColor"
    TimeMap,        // "TimeMapColor" (red, green, blue palette)
    SharedMap,      // "ApdMapColor" (APD, APD2, slope, time constant, rise
                    // time), "DFMapColor", "PhaseMapColor"
};

// Sets a map window's palette from the file its profile key names
// (`keyValue`, the stored string; empty = none), with the fall-backs of the
// window's row: the measurement's own table, or the ramp 15 + 8 i in the
// first byte of each entry (blues in a blue-green-red palette). The shared
// row's ramp runs over entries 0 to the colour count (the count of the last
// file read, 255 before any), leaving the count as it is; no message. True
// when the palette was read from the key's file.
bool LoadMapColorTable(MapPalette& map, MapColorRow row, const std::string& keyValue,
                       const ColorTable& measurementTable);
