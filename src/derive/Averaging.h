// Averaging of recordings: several recordings of one size are summed frame by
// frame into one .gsd file whose averaging number is the sum of theirs, so
// that the displayed value is the mean; analog channels are averaged on
// request; recordings can be aligned on their personal-mark frame.
//
// The header fields of the input files are outside input: sizes must lie in
// 1 .. 32767 and frame counts in 0 .. 65535, else the file is refused with its
// kind's read message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRmData;

namespace derive {

// Input kinds of the averaging window's list.
enum : std::int32_t {
    AVERAGE_KIND_RSH = 0,
    AVERAGE_KIND_DML = 1,
    AVERAGE_KIND_DMM = 2,
    AVERAGE_KIND_GSD = 3,
};

struct AveragingHeader {
    std::int32_t width = 0, height = 0, frames = 0;
    double averaging = 0;
};

// The header information of one input file by kind; nullopt after its message.
std::optional<AveragingHeader> ReadAveragingHeader(std::int32_t kind, const std::string& path);

// One line of the window's list.
struct AveragingEntry {
    std::string path;
    std::string sizeText;     // "(%d,%d)"
    std::string framesText;   // "%d"
    std::string averageText;  // "%f"
    bool ticked = true;
    std::unique_ptr<CRmData> data;  // the loaded recording
};

// A list entry for a file: its header read, the recording loaded under the
// label "%s##%02d" of its title and list position (a unique mapping name is
// made from it). nullopt (and nothing kept) when either fails.
std::optional<AveragingEntry> MakeAveragingEntry(std::int32_t kind, const std::string& path,
                                                 std::int32_t position);

// The averaging run of "Exec" on the list: 1 written, 0 failed (its messages
// shown), -1 nothing to do (empty list, no ticked entry) or refused by a
// check. `fileSaved` receives the path after success (the status bar).
std::int32_t RunAveraging(const std::vector<AveragingEntry>& entries, const std::string& output,
                          bool analog, bool personalMark,
                          const std::function<void(const std::string&)>& fileSaved = {});

// The parts of RunAveraging.
bool CheckAveragingOutputName(const std::string& output);
bool CheckAveragingSizes(const std::vector<AveragingEntry>& entries);
// The ticked entry with the fewest listed frames (the first on ties); -1 when none.
std::int32_t ChooseAveragingBase(const std::vector<AveragingEntry>& entries);
std::int32_t AverageFiles(const std::vector<AveragingEntry>& entries, const std::string& output,
                          std::int32_t baseIndex, bool analog, bool personalMark);

}  // namespace derive
