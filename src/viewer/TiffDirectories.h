// The viewer's own walk over a TIFF file's chain of image file directories
// (the list summaries and the thumbnail browser read only tags, not pixels).
//
// A directory is a 16-bit entry count, 12-byte entries (tag, type, count,
// value) and the 32-bit offset of the next directory (0 ends the chain). A
// walk costs at most the file's size: a directory must lie within the file
// and end before the next directory when that one follows it, and the
// directories of one file together hold no more bytes than the file (valid
// directories do not overlap), so a chain of overlapping directories that
// each claim thousands of entries stops at once. The tag reader accepts
// photometric interpretation 1 only and needs width and height held in
// their entries.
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

// The pages after the first, as a walk over the chain found them.
struct TiffPages {
    int count = 0;  // directories after the first read before the walk ended
    // A directory that cannot be read (cut, overlapping, beyond what the
    // file holds, met before) or that types a tag as it cannot be: the file
    // is refused.
    bool broken = false;
    // A page whose width or height differs from the first page's (the walk
    // stops there when the caller asks for pages of one size).
    bool sizeDiffers = false;
    // The page that ended the walk had width or height outside its entry.
    bool longRefused = false;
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

    // The directory at `offset`; nullopt when it cannot be read completely,
    // when its entries run into the next directory it names, or when the
    // directories read from this file would hold more bytes than the file.
    std::optional<TiffDirectory> ReadDirectory(std::uint32_t offset) const;
    // Walks the chain after the first directory (`first`, whose tags are
    // `firstTags`). With `sameSize` a page of another width or height ends
    // the walk; without, such pages are counted as the others.
    TiffPages WalkPages(const TiffDirectory& first, const TiffTags& firstTags,
                        bool sameSize) const;
    // The tags of a directory. Reading stops at an entry type outside 1..12;
    // a tag it reads with a type that tag cannot have refuses the directory
    // (`typeRefused`).
    TiffTags ReadTags(const TiffDirectory& dir) const;
    // Reads `bytes` bytes at `offset`; false when the file ends first.
    bool ReadAt(std::uint64_t offset, void* out, std::size_t bytes) const;
    // RawFile::InHole of the file.
    bool InHole(std::uint64_t offset, std::uint64_t n) const { return m_file.InHole(offset, n); }

    std::uint16_t U16(const std::uint8_t* p) const;
    std::uint32_t U32(const std::uint8_t* p) const;
    std::uint64_t Size() const { return m_size; }

private:
    mutable RawFile m_file;
    std::uint64_t m_size = 0;
    // Bytes of directories read so far, at most m_size.
    mutable std::uint64_t m_directoryBytes = 0;
    int m_status = 1;
    bool m_swap = false;
    std::uint32_t m_first = 0;
};

// A first page the viewers can show: width and height of at least 1 (a
// LONG of 2^31 or more reads as a negative int).
bool HasPageSize(const TiffTags& tags);

// The directories read by every TiffFile of this process so far: the cost of
// a walk, for its tests.
std::uint64_t TiffDirectoryReads();

}  // namespace viewer
