// The viewer's own walk over a TIFF file's chain of image file directories
// (the list summaries and the thumbnail browser read only tags, not pixels).
//
// A directory is a 16-bit entry count, 12-byte entries (tag, type, count,
// value) and the 32-bit offset of the next directory (0 ends the chain). Any
// entry count is read. The tag reader accepts photometric interpretation 1
// only and needs width and height held in their entries.
#pragma once

#include "platform/RawFile.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace viewer {

struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint8_t value[4] = {0, 0, 0, 0};  // as in the file
};

struct TiffDirectory {
    std::vector<TiffEntry> entries;
    std::uint32_t next = 0;
};

struct TiffTags {
    int width = 0, height = 0, bitsPerSample = 0, samplesPerPixel = 0;
    std::uint32_t stripOffset = 0;  // the first strip's offset (0 without tag 273)
    bool stripInEntry = false;      // the offsets fit in tag 273's entry
    bool hasStrip = false;
    // Width or height not held in its entry ("(long)" refusal).
    bool longRefused = false;
    // A tag read here (256, 257, 258, 262, 273, 277) typed other than SHORT
    // or LONG: its number; the directory is refused (`ok` false).
    std::uint16_t typeRefused = 0;
    // The four tags 256, 257, 258, 277 found, photometric 1, no refusal.
    bool ok = false;
};

class TiffFile {
public:
    // Opens and reads the 8-byte header. status: 0 ok, 1 cannot open, 2 header
    // incomplete, 3 neither "II" nor "MM".
    explicit TiffFile(const char* path);
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    int Status() const { return m_status; }
    bool Swapped() const { return m_swap; }
    std::uint32_t FirstOffset() const { return m_first; }

    // The directory at `offset`; nullopt when it cannot be read completely.
    std::optional<TiffDirectory> ReadDirectory(std::uint32_t offset) const;
    // The tags of a directory. Reading stops at an entry type outside 1..12;
    // a tag it reads with a type that tag cannot have refuses the directory
    // (`typeRefused`).
    TiffTags ReadTags(const TiffDirectory& dir) const;
    // Reads `bytes` bytes at `offset`; false when the file ends first.
    bool ReadAt(std::uint64_t offset, void* out, std::size_t bytes) const;

    std::uint16_t U16(const std::uint8_t* p) const;
    std::uint32_t U32(const std::uint8_t* p) const;

private:
    mutable RawFile m_file;
    int m_status = 1;
    bool m_swap = false;
    std::uint32_t m_first = 0;
};

}  // namespace viewer
