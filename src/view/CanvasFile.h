// The canvas file (".rmg"), widget-free: its 56-byte header, the extension
// rule, and the reading and writing of a whole canvas (the document's
// measurements, texts and lines) with the canvas size, pages and grid that
// the view holds. The layout is in docs/FORMATS.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CTarqoDoc;

namespace view {

// CanvasFileHeader, 56 bytes little endian: "RMG" at 0, "20\0" at 3, the
// version char[5] at 6, width int16 at 16, height int16 at 18, grid uint8 at
// 20, measurement blocks int16 at 22, texts int16 at 24, lines int16 at 26,
// pages int16 at 44; every other byte reserved (written 0, never read).
struct CanvasFileHeader {
    static constexpr std::size_t kSize = 56;
    std::string magic = "RMG";     // 3 bytes
    std::string version = "1604";  // char[5] at 6, the text up to its NUL
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::uint8_t grid = 0;
    std::int16_t dataCount = 0;
    std::int16_t textCount = 0;
    std::int16_t lineCount = 0;
    std::int16_t pages = 0;

    void Pack(std::span<std::uint8_t> out) const;
    static CanvasFileHeader Unpack(std::span<const std::uint8_t> in);
};

// What the view keeps of the canvas beside the document's objects.
struct CanvasSettings {
    int width = 1024;
    int height = 2400;
    int pages = 3;
    bool grid = true;
};

// The largest canvas a file may describe (10 pages of 1600 x 2048).
inline constexpr int kMaxCanvasWidth = 2048;
inline constexpr int kMaxCanvasHeight = 16000;

// The one extension rule of canvas files (the Open dialog's check, Open,
// Save, drop, the recent files, open requests, the command line): the three
// characters after the last "." of the path (its first three characters when
// it has no dot) are "rmg" in any letter case ("a.rmgx" and "a.RMG" are
// canvas files, "a.rm" is not).
bool IsCanvasFileName(const std::string& path);

// The page count a file's header gives the canvas: 1 to 10 as stored, any
// other value 3.
int CanvasPagesFromHeader(int stored);

// The file's version compared with a four-character version, byte by byte.
bool VersionBelow(const std::string& version, const char* than);

// Reading. The document is emptied first (no question); then header, blocks,
// texts and lines are read in order. A failure shows its message ("Error[VIEW
// 0154]" .. "0159") and ends the reading; what was read before stays. The
// stored history of each measurement is replayed as its block is read.
// `settings` takes the header's size, pages and grid once the header is
// accepted. Returns true when everything was read.
struct CanvasReadResult {
    bool ok = false;
    bool headerRead = false;  // settings were taken from the file
};
CanvasReadResult ReadCanvasFile(CTarqoDoc& doc, const std::string& path, CanvasSettings& settings);
CanvasReadResult ReadCanvasBytes(CTarqoDoc& doc, std::span<const std::uint8_t> bytes,
                                 CanvasSettings& settings);

// Writing. Only measurements read from a data file or saved as .gsd (states
// 1 and 2) are written; `leftOut` (when given) counts the others. A path
// without the "rmg" extension is refused with "Error[DOC 0130]: please Input
// extension (.rmg )" before any file is touched; a data-file path too long
// for its block refuses the save with a message. The file is replaced only
// once complete. True when written.
bool BuildCanvasBytes(CTarqoDoc& doc, const CanvasSettings& settings,
                      std::vector<std::uint8_t>& out, int* leftOut = nullptr);
bool WriteCanvasFile(CTarqoDoc& doc, const std::string& path, const CanvasSettings& settings,
                     int* leftOut = nullptr);

// The file-name part of a path (after the last "/" or "\").
std::string FileNamePart(const std::string& path);
// The document title of the main window: "<name> -Falvora(<user>)", name the
// file-name part of the path.
std::string CanvasDocumentTitle(const std::string& pathOrTitle, const std::string& user);

}  // namespace view
