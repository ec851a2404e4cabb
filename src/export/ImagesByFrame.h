// "Image export by specifying frame No.": one BMP or JPEG picture per listed
// frame, rendered like the canvas image with the chosen magnification and
// smooth zoom, optionally stamped with the frame number or time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRmData;
class QFont;

namespace exporting {

struct ImagesByFrameSettings {
    std::int16_t zoom = 1;         // 1, 2, 3, 4, 6 or 8
    std::int16_t format = 0;       // 0 BMP, 1 JPEG
    std::int32_t smoothZoom = 0;
    std::int16_t textMode = 0;     // 0 none, 1 frame number, 2 time
    std::int16_t textCorner = 0;   // 0 .. 3
    std::string folder;
    std::string listText = "1\r\n2\r\n10\r\n";
};

// The frame numbers of the list text: one a line, read with "%d"; an
// unreadable line ends the list, but the first number after it still counts.
std::vector<std::int32_t> ParseFrameList(const std::string& listText);

// The zoom list entry (0 .. 5) that shows a measurement's zoom: 1, 2, 4, 6, 8
// their own, anything else (3, reductions) " x3".
int ZoomListIndex(std::int32_t zoom);
std::int16_t ZoomOfListIndex(int index);

// The folder part of a path (up to its last separator; empty without one).
std::string FolderOfPath(const std::string& path);
// "<folder>/<title>-%05dfrm.<bmp|jpg>".
std::string ImageByFrameFileName(const ImagesByFrameSettings& s, const std::string& title,
                                 std::int32_t frame);

// Writes the pictures of `frames`. The measurement's display block is never
// changed; its main image shows its own frame again afterwards. On success
// `statusText` is "<last file> --( <count> num ) ". false after a failure
// (message VIEW 0186 or VIEW 0187; pictures written before remain).
bool ExportImagesByFrame(CRmData& data, const ImagesByFrameSettings& s,
                         const std::vector<std::int32_t>& frames, const QFont& font,
                         std::string& statusText);

}  // namespace exporting
