// The frames a tile window shows: one setup per mode Large, Small and 3D
// (a series from a start frame by a step, or a free list of frames), their
// first values for a new window, and the frame list file "-Tile.csv".
//
// File (lines end in CR LF), one block per mode in the order Large, Small, 3D:
//   "LargeSize-Image" | "SmallSize-Image" | "3D-Image"
//   "Series Setup" | "Free Setup"
//   series: "%d, %d, Start Frm, StepFrm" (start, step);
//   free:   every frame as "%d," with nothing between (empty list: empty line)
//   two empty lines.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct RmGeometry;
struct RmInfoBlock;

enum TileMode : int { TILE_MODE_LARGE = 0, TILE_MODE_SMALL = 1, TILE_MODE_3D = 2, TILE_MODE_MULTI = 3 };

struct TileFrameSetup {
    int series = 1;  // 1: series from start by step; 0: the free list
    int start = 0;
    int step = 1;
    std::vector<int> list;
    bool operator==(const TileFrameSetup&) const = default;
};
using TileFrameSetups = std::array<TileFrameSetup, 3>;

// The setups of a new window: each a series from the start frame of the
// display block, its step (end - start) / n (at least 1) for the n grid
// positions of the integer tile scale clamp(200 / w, 1, 4) (Large) or
// clamp(100 / w, 1, 4) (Small), or 20 (3D); the list holds the n frames.
TileFrameSetups InitialFrameSetups(const RmInfoBlock& info, const RmGeometry& geometry);
// Grid positions of that integer scale (Large and Small).
int InitialGridCount(TileMode mode, int roiW, int roiH);

// The free list typed into the setup dialog: one number per line ("%d":
// leading blanks, anything after the number ignored). At the first line that
// does not start with a number the list ends, after taking the first number
// of the text behind that line.
std::vector<int> ParseFreeListText(std::string_view text);
// The free list as the dialog shows it: "%d\r\n" per frame.
std::string FormatFreeListText(const std::vector<int>& list);
// A whole signed number (blanks around it allowed); false otherwise.
bool ParseSignedNumber(std::string_view text, int& value);

namespace TileFrameListFile {

std::vector<std::string> Lines(const TileFrameSetups& setups);
// Applies the lines of a file to the setups: a mode name starts its block;
// "Series Setup" takes "%d,%d," of the next line when both numbers are there;
// "Free Setup" takes the numbers of the next line that each end in a comma.
// Setup lines before any mode name are ignored.
void Apply(const std::vector<std::string>& lines, TileFrameSetups& setups);
bool Write(const std::filesystem::path& path, const TileFrameSetups& setups);
bool Read(const std::filesystem::path& path, TileFrameSetups& setups);
// The proposed name: the data path up to its last "." followed by "-Tile.csv".
std::string ProposedName(const std::string& dataPath);

}  // namespace TileFrameListFile
