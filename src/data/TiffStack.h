// Decoding of TIFF and LSM image stacks through libtiff.
//
// A TiffStack walks the chain of image file directories of one file, gives the
// tags the stack reader needs of each page and decodes a page's pixels
// (uncompressed or compressed, strips or tiles, classic TIFF or BigTIFF) into
// one contiguous block of rows. libtiff's own error and warning output is
// captured: nothing is printed, and an error turns the current call into a
// failure with the text kept in LastError().
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "data/FrameRangeSelection.h"

namespace tiffstack {

// The tags of one page as the stack reader uses them.
struct TiffPageTags {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int samplesPerPixel = 1;  // a missing tag means 1
    int bitsPerSample = 0;    // 0 when the tag is missing
    int photometric = -1;     // -1 when the tag is missing
    bool hasBitsPerSample = false;
    // Refusal that was reported for this page: 0, 349 (width) or 350 (height).
    int refusal = 0;
    // Width, height and bits per sample present, photometric 1, 3 or missing,
    // and no refusal.
    bool accepted = false;

    // Bits per sample x samples per pixel / 8.
    int BytesPerPixel() const { return bitsPerSample * samplesPerPixel / 8; }
    // 1 or 2 when the page holds 8-bit or 16-bit single samples that the
    // stack converts, else 0 (the image of such a page stays 0).
    int ConvertedBytesPerPixel() const;
};

// Largest page width and height a measurement can hold (its sizes are 16-bit;
// the width is rounded up to a multiple of 4).
inline constexpr std::uint32_t kMaxPageWidth = 32764;
inline constexpr std::uint32_t kMaxPageHeight = 32767;

// The measurement width of a page: rounded up to a multiple of 4.
inline int RoundedWidth(std::uint32_t pageWidth)
{
    return int((pageWidth + 3) / 4 * 4);
}

class TiffStack {
public:
    enum class OpenStatus {
        Ok,
        CannotOpen,        // the file does not open
        HeaderUnreadable,  // shorter than the 8-byte header
        NotTiff,           // byte order neither "II" nor "MM"
        Unreadable,        // libtiff cannot read the header or the first directory
    };
    enum class Step { Page, End, Broken };

    // Opens the file and reads its first directory.
    static std::unique_ptr<TiffStack> Open(const std::filesystem::path& path, OpenStatus* status);
    ~TiffStack();
    TiffStack(const TiffStack&) = delete;
    TiffStack& operator=(const TiffStack&) = delete;

    bool IsBigEndian() const;
    bool IsBigTiff() const;

    // Back to the first directory; false when it cannot be read again.
    bool Rewind();
    // Reads the next directory of the chain: Page, End (the chain ends), or
    // Broken (a directory that cannot be read: an offset past the end, a loop,
    // a file cut short).
    Step NextDirectory();
    // Index of the current directory in the chain, from 0.
    int DirectoryIndex() const { return m_index; }

    // Tags of the current directory. With report set, a page too large for a
    // measurement shows "Error[RM 0349]..." or "Error[RM 0350]...".
    TiffPageTags ReadTiffTags(bool report) const;

    // Decodes the current page as single samples of the given size (1 or 2
    // bytes, native byte order) into out: height rows of width samples, back
    // to back. out must hold exactly width x height x sampleBytes bytes.
    // False when the data cannot be read or decoded (LastError tells why).
    bool ReadTiffStrip(std::span<std::uint8_t> out, int sampleBytes);

    const std::string& LastError() const;

    // The pixel data of the current page as one run of the file, when it is
    // uncompressed single samples of sampleBytes in strips that follow each
    // other without gaps; nullopt otherwise.
    struct DataRun {
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0;
        bool swap16 = false;  // 16-bit samples in the other byte order
    };
    std::optional<DataRun> ContiguousRun(int sampleBytes) const;
    // Reads a run into out (exactly run.bytes long), samples in native order.
    // Safe to call from several threads at once. False when the file ends
    // before the run does.
    bool ReadRun(const DataRun& run, std::span<std::uint8_t> out) const;

private:
    struct Impl;
    explicit TiffStack(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
    int m_index = 0;
    bool m_ended = false;
};

// Copies a decoded page (pageWidth x pageHeight samples of bytesPerPixel
// bytes, native order) into an image of targetWidth columns: 16-bit samples as
// signed 16-bit values, 8-bit samples as 0 ... 255; the columns beyond the
// page width are 0. For other sample sizes the image is all 0.
void CopyTiffPixels(std::span<const std::uint8_t> page, std::uint32_t pageWidth,
                    std::uint32_t pageHeight, int bytesPerPixel, std::int16_t* target,
                    int targetWidth);

// frame[i] -= background[i] for n values (16-bit wrap-around).
void SubtractBackground(std::int16_t* frame, const std::int16_t* background, std::size_t n);
// frame[i] = page[i] - background[i] for n values (16-bit wrap-around).
void SubtractBackgroundInto(std::int16_t* frame, const std::int16_t* page,
                            const std::int16_t* background, std::size_t n);

// Where the reader puts a stack: a background and `count` frames, each
// `width` x `height` values, row by row.
class TiffStackTarget {
public:
    virtual ~TiffStackTarget() = default;
    // The stack's pages are pageWidth x height; the images are `width`
    // (the page width rounded up to a multiple of 4) x height. Allocates the
    // background and `count` frames, all 0; false when that fails (its
    // message has been shown).
    virtual bool AllocateFrames(int width, int height, int pageWidth, int count) = 0;
    virtual std::int16_t* Background() = 0;
    // Called from several threads at once (pages are read in parallel).
    virtual std::int16_t* Frame(int index) = 0;
};

struct TiffStackResult {
    int width = 0;  // rounded
    int height = 0;
    int pageWidth = 0;
    int pages = 0;  // pages of the stack, the background page included
    FrameRangeSelection selection;
};

// Reads a TIFF or LSM stack: the pages of the first page's size form the
// stack (pages of another size, like LSM thumbnails, and pages that cannot be
// taken are skipped); page 0 is the background and every selected further
// page becomes a frame holding its difference from the background. A stack of
// one page gives one frame of 0. Shows its messages ("Error[RM 03xx]...") and
// returns 1 on success, 0 on failure or a cancelled range dialog.
int ReadTiffStack(const std::filesystem::path& path, TiffStackTarget& target,
                  TiffStackResult* result = nullptr);

}  // namespace tiffstack
