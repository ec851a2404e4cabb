// The six display values that travel with dropped data files: the viewer
// writes them into "gainInf.txt" in front of the dragged files, and Falvora's
// drop handling opens every data file dropped after that file with them.
// One text line "%d,%d,%d,%d,%d,%d" ended by CR LF, in the order of GainInfo.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

struct GainInfo {
    int monitorGain = 0;  // 1 to 100 in the viewer (Falvora multiplies by ten)
    int imageGain = 0;
    int waveGain = 0;
    int frame = 0;        // the first frame cursor
    int imageOffset = 0;
    int waveOffset = 0;

    bool operator==(const GainInfo&) const = default;
};

// The file name whose values apply to the data files dropped after it.
inline constexpr const char* GainInfoFile = "gainInf.txt";

namespace gaininfo {

// The most characters of the line that are read.
inline constexpr std::size_t kMaxLine = 1024;

// "%d,%d,%d,%d,%d,%d" without a line end.
std::string FormatLine(const GainInfo& gains);

// Reads the values of one line as the drop handler does (at most its first
// kMaxLine characters): values that are not found keep what `gains` held, a
// number beyond int's range is held at its end. false when not even the
// first value is there.
bool ParseLine(const std::string& line, GainInfo& gains);

// The values brought into the ranges a display block holds them in (the
// display block's one bound, RmInfoBlock::BoundDisplayFields), the monitor
// gain to what Falvora's ten-fold 16-bit value can hold: a file written by
// anyone may carry any number.
GainInfo Bounded(const GainInfo& gains);

// The first line of the file, parsed as ParseLine does; only the file's first
// kMaxLine bytes are read. false when the file cannot be read or holds no
// value.
bool ReadFile(const std::filesystem::path& path, GainInfo& gains);

// Writes the one line with CR LF (replacing the file only once written).
bool WriteFile(const std::filesystem::path& path, const GainInfo& gains);

}  // namespace gaininfo
