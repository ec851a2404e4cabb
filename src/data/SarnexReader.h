// Decoding of Sarnex recordings: a text header (.rsh), a reference image
// (.rsm) and the frame files (.rsd) in the header's folder. Every frame is
// 128 x 100 int16 values; a single-camera .rsd holds 256 frames, a
// dual-camera one 128 frame pairs (first camera, then second). The analog
// channels travel inside the frame columns.
//
// The reader knows nothing of a measurement: it fills the plain records
// RmGeometry and RmAnalogLayout and puts the background and the frames where
// a SarnexTarget says. Shows its messages ("Error[RM 02xx]...").
#pragma once

#include "data/SarnexHeader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RmGeometry;
struct RmAnalogLayout;

namespace sarnex {

inline constexpr int kWidth = 128;
inline constexpr int kHeight = 100;
inline constexpr std::size_t kFrameValues = std::size_t(kWidth) * kHeight;

// Where the reader puts a recording: a background and frames of
// kWidth x kHeight values, row by row, the frames back to back from Frame(0).
class SarnexTarget {
public:
    virtual ~SarnexTarget() = default;
    // The geometry handed to the read is set: allocates the background and
    // `count` frames; false when that fails (its message has been shown).
    virtual bool AllocateFrames(int count) = 0;
    virtual std::int16_t* Background() = 0;
    virtual std::int16_t* Frame(int index) = 0;
    // Frames the allocated store holds (0 without a store).
    virtual std::size_t FrameSlots() const = 0;
};

// What a recording's header says about its files, kept for a thinned read.
struct SarnexFiles {
    std::string folder;                   // of the header
    std::string rsmName;                  // the reference line, as written
    std::vector<std::string> frameFiles;  // paths of the listed frame files ("" = refused)
    bool dual = false;
    bool differenceData = true;  // frame 0 is cleared after a read

    static SarnexFiles FromHeader(const SarnexHeader& header, const std::string& headerPath);
    std::string ReferencePath() const;
};

// The most frames (or frame pairs) a recording may hold.
inline constexpr std::int64_t kMaxFrames = 65535;

// The frames a recording holds by its header: 128 pairs a listed file of a
// dual recording, the header's page frames when one file is listed and they
// are given, else 256 a file. A count below 0 or above kMaxFrames is refused
// (without the 2048 limit) with FrameCountRangeMessage.
std::int64_t FrameTotal(bool dual, std::int32_t pageFrames, std::int64_t fileCount);
std::string FrameCountRangeMessage(const std::string& path);

// The header of a recording; nullopt (no message) when it cannot be opened.
std::optional<SarnexHeader> ReadSarnexHeader(const std::string& headerPath);

struct SarnexLoadOptions {
    std::int32_t cameraIndex = 0;  // of a dual recording (1: the second camera)
    bool limit2048 = false;        // keep at most 2048 frames (every s-th)
    bool fullMode = false;         // the region is the whole frame
};

struct SarnexLoadResult {
    // -1: the frame count is out of range or the store could not be
    // allocated; 1: camera 0 of a dual recording; 0 otherwise.
    std::int32_t value = -1;
    bool limited = false;     // the 2048 limit applied
    bool storeAsked = false;  // the geometry was set and the store asked for
    std::int32_t camera = -1;  // the camera read of a dual recording (-1: none read)
};

// Reads a whole recording whose header was parsed (`path` is the recording
// as messages name it). Sets the size, region,
// frame count, averaging, sampling time and acquisition date of `geometry`
// (other fields stay) before asking the target for the store. After a failed
// allocation of a limited recording the geometry describes the recording as
// it is, for the thinned read offered next. Frame-file failures show their
// messages and keep what was read.
SarnexLoadResult ReadSarnexRecording(const SarnexHeader& header, const SarnexFiles& files,
                                     const std::string& headerPath,
                                     const SarnexLoadOptions& options, RmGeometry& geometry,
                                     SarnexTarget& target);

// Reads every step-th frame of start..end of a recording read before
// (geometry as that read left it). Return value as ReadSarnexRecording's.
SarnexLoadResult ReadSarnexRecordingThinned(const SarnexFiles& files,
                                            const std::string& headerPath,
                                            std::int32_t cameraIndex, std::int32_t start,
                                            std::int32_t end, std::int32_t step,
                                            RmGeometry& geometry, SarnexTarget& target);

// The two layouts of the analog channels in the frame columns: two channels
// from column 12 every second column, or (an HX05 recording) four channels
// from column 2, one per row, as (value - 8192) x 4.
enum class SarnexAnalog { TwoChannels, FourChannelsHx05 };

// Sets the layout and copies the samples of the frames in the store
// (`frames`, storeBytes long; null: no store) into `analog`, sized for
// geometry.frameCount frames (frames beyond the store give 0). False when
// that buffer cannot be allocated ("Error[RM 0313]..." shown, `analog`
// emptied).
bool ExtractSarnexAnalog(SarnexAnalog kind, const RmGeometry& geometry,
                         const std::int16_t* frames, std::size_t storeBytes,
                         RmAnalogLayout& layout, std::vector<std::int16_t>& analog);

}  // namespace sarnex
