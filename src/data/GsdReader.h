// Decoding of the program's own measurement file (.gsd), read whole or
// thinned. Layout (little endian): 256-byte .gsh path, RmGeometry (72),
// RmAnalogLayout (20), RmInfoBlock (624), background W x H, frames
// F x W x H, analog samples C x F x S, all int16. Nothing follows.
//
// The reader knows nothing of a measurement: it unpacks and checks the
// records and puts the background, the frames and the analog samples where a
// GsdTarget says. Shows its messages ("Error[RM 021x]...").
#pragma once

#include "data/CameraFrameTarget.h"
#include "data/RmRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RawFile;

namespace gsd {

inline constexpr std::size_t kHeaderSize = 972;

// The names of a saved measurement. Every .gsd writer writes the data file
// `DataFilePath(path)`: the path itself when its file name ends in ".gsd"
// (in any case), else the path with ".gsd" appended ("isoV.run2" becomes
// "isoV.run2.gsd"), so a name is never cut at an earlier dot. Its header is
// `HeaderFilePath(path)`: that data file's ".gsd" replaced by ".gsh", always
// beside its own data file. A path without a file name (empty,
// or ending in a separator) names no file: it stays, and has no header.
std::string DataFilePath(const std::string& path);
std::string HeaderFilePath(const std::string& path);
// The save dialog of every .gsd writer (extension "gsd", "gsd Files"
// filter), proposing `initialName`: the answer named as DataFilePath names
// it (the replace question asks about that name), nothing for Cancel.
// `mayReplace`: the measurement's own file, which a Save As may write back
// (every other recording is refused, filedialog::Ask).
std::optional<std::string> AskSaveName(const std::string& initialName,
                                       const std::vector<std::string>& mayReplace = {});

// Where the reader puts a file: the images (CameraFrameTarget) and the
// analog samples.
class GsdTarget : public CameraFrameTarget {
public:
    // Allocates `values` analog samples; false when out of memory (no
    // message).
    virtual bool AllocateAnalog(std::size_t values) = 0;
    virtual std::int16_t* Analog() = 0;
    // After a failed read: frees the store and, with analogToo, the samples.
    virtual void Release(bool analogToo) = 0;
};

// The records of a file as a measurement takes them: the analog layout
// counts the file's frames when it has channels; the display block has the
// values of older files fixed up (monitor gain, an uninitialised comment,
// no merge partner, image source, spatial radius).
struct GsdRecords {
    RmGeometry geometry;
    RmAnalogLayout analog;
    RmInfoBlock info;
};

// The region (roiWidth wide) lies inside the frame.
bool RoiInsideFrame(const RmGeometry& geometry, std::int32_t roiWidth);

// A file open for reading.
class GsdFile {
public:
    // Opens the file (path as it is opened).
    explicit GsdFile(const std::string& path);
    ~GsdFile();
    GsdFile(const GsdFile&) = delete;
    GsdFile& operator=(const GsdFile&) = delete;

    // Reads the records and checks them against the file: sizes above 0, the
    // region inside the frame and the file exactly as long as they say.
    // False after "Error[RM 0210]..." (not opened) or "Error[RM 0214]...".
    bool ReadRecords(GsdRecords& records);
    // Reads the background, the frames and the analog samples of the file
    // whose records were read (`geometry` and `analog` as they are). A read
    // that fails midway shows "Error[RM 0211]..." (no memory for the samples)
    // or "Error[RM 0214]..." and releases what was allocated; after the
    // latter the size in `geometry` is 0 (no thinned read follows).
    bool ReadData(RmGeometry& geometry, const RmAnalogLayout& analog, GsdTarget& target);

private:
    std::unique_ptr<RawFile> m_file;
    bool m_open = false;
};

struct GsdThinnedResult {
    bool read = false;
    bool geometrySet = false;  // frame count and sampling time were set
};

// Reads every step-th frame (and its analog samples) of start..end of a file
// whose records `geometry` and `analog` hold (end is kept to the last frame).
// Sets the frame counts and sampling time before asking for the store.
GsdThinnedResult ReadGsdThinned(const std::string& path, std::int32_t start, std::int32_t end,
                                std::int32_t step, RmGeometry& geometry, RmAnalogLayout& analog,
                                GsdTarget& target);

}  // namespace gsd
