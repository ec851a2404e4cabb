/*
 * Reads a stack of equal-sized pages through libtiff, takes page 0 as background and stores each
 * selected later page as its difference from it. ReadTiffStack first walks the whole directory
 * chain, noting tags and, where possible, the plain file range of each page's pixels. It then has
 * the target allocate, fills the background and reads the chosen pages. Pages with plain ranges
 * are read in parallel without libtiff; if a chosen page lacks one, the chain is walked again and
 * decoded page by page. TiffStack holds a single current directory, so tag and strip reads depend
 * on the last Rewind or NextDirectory. libtiff reads through FileSource, and its errors land in
 * Impl.
 */
#include "data/TiffStack.h"

#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/RawFile.h"
#include "platform/RegionGuard.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace tiffstack {

namespace {

// libtiff never allocates more than this for one strip or tile of a page: a
// directory that claims more is refused instead of exhausting memory.
constexpr tmsize_t kMaxSingleAlloc = tmsize_t(1) << 30;

const char* const kFormatError = "Error[RM 0342]: Tiff File Format Error!";
const char* const kNotSupported =
    "Error[RM 0343]:This TIFF format style can not support\n( 16-bits grayscale color only)";

// The file as libtiff reads it: reads at a position through two small
// blocks kept in memory, and the size taken once, so that walking a chain of
// directories (a few reads of a few bytes each, and the file's size asked
// several times per directory) costs about one system call per directory
// instead of about twelve.
class FileSource {
public:
    // False when the file cannot be opened for reading.
    bool Open(const std::filesystem::path& path)
    {
        if (!m_file.Open(path.string()))
            return false;
        // Seek from the end and libtiff's size requests are both answered from this value.
        m_size = m_file.Size();
        return true;
    }

    // The whole of n bytes at `at` straight into out (the pages' pixel runs).
    bool ReadExactly(void* out, std::size_t n, std::uint64_t at)
    {
        // Touches neither the blocks nor m_position, which have no lock. ReadRun depends on this
        // when several threads read runs at once.
        return m_file.ReadAt(at, out, n) == n;
    }

    // Up to n bytes at `at` into out: the count (short where the file ends,
    // 0 where nothing can be read there).
    tmsize_t ReadAt(void* out, std::size_t n, std::uint64_t at)
    {
        if (n == 0)
            return 0;
        // Requests of 4096 bytes or more go past the blocks, so pixel data does not push out the
        // directory bytes kept there.
        if (n >= kBlockBytes / 2)
            return tmsize_t(m_file.ReadAt(at, out, n));
        // A hit needs the whole request inside one block. With a block at 8192 holding 8192 bytes,
        // 12 bytes at 8200 start 8 bytes in and fit the remaining 8184. Testing at >= b.at first
        // keeps the unsigned differences from wrapping, and an empty block never matches.
        for (Block& b : m_blocks)
            if (at >= b.at && at - b.at < b.held && n <= b.held - (at - b.at)) {
                b.used = ++m_uses;
                std::memcpy(out, b.bytes.data() + (at - b.at), n);
                return tmsize_t(n);
            }
        // The block used longer ago is replaced. Unused blocks have the count 0, so both are
        // filled before a used one is given up.
        Block& b = m_blocks[0].used <= m_blocks[1].used ? m_blocks[0] : m_blocks[1];
        b.bytes.resize(kBlockBytes);
        b.at = at;
        // The new block starts at the requested offset itself, not at a multiple of its size, so a
        // request that misses lies at its front. Near the end of the file held is less than the
        // block size.
        b.held = m_file.ReadAt(at, b.bytes.data(), kBlockBytes);
        b.used = ++m_uses;
        if (b.held == 0)
            return 0;
        const std::size_t copied = std::min(n, b.held);
        std::memcpy(out, b.bytes.data(), copied);
        return tmsize_t(copied);
    }

    // libtiff's file procedures on a FileSource.
    static tmsize_t Read(thandle_t h, void* out, tmsize_t n)
    {
        auto* self = static_cast<FileSource*>(h);
        if (n < 0)
            return -1;
        const tmsize_t got = self->ReadAt(out, std::size_t(n), self->m_position);
        // The position moves only by the bytes delivered, so a short read leaves it at the true
        // end of the data.
        if (got > 0)
            self->m_position += std::uint64_t(got);
        return got;
    }
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t Seek(thandle_t h, toff_t offset, int whence)
    {
        auto* self = static_cast<FileSource*>(h);
        // SEEK_SET starts from 0. The offset type is unsigned, so a backward seek arrives as a
        // huge number and the signed cast restores it: from position 100, an offset of -20 gives
        // 80.
        const std::int64_t base = whence == SEEK_CUR   ? std::int64_t(self->m_position)
                                  : whence == SEEK_END ? std::int64_t(self->m_size)
                                                       : 0;
        std::int64_t to = 0;
        if (__builtin_add_overflow(base, static_cast<std::int64_t>(offset), &to) || to < 0)
            return toff_t(-1);  // before the start, or beyond what a file offset can hold
        // A position past the end of the file is accepted here; the next read there then delivers
        // 0 bytes.
        self->m_position = std::uint64_t(to);
        return self->m_position;
    }
    static int Close(thandle_t) { return 0; }  // the FileSource's file closes with it
    static toff_t Size(thandle_t h) { return static_cast<FileSource*>(h)->m_size; }
    // Returning 0 says that no mapping is available, which leaves libtiff with the read procedure.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}

private:
    // Two blocks of the file read last: libtiff goes back to one place of
    // the file while it walks the directories.
    static constexpr std::size_t kBlockBytes = std::size_t(8) << 10;
    struct Block {
        std::vector<std::uint8_t> bytes;
        std::uint64_t at = 0;  // file offset of bytes[0]
        std::size_t held = 0;  // bytes read there
        std::uint64_t used = 0;
    };

    RawFile m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
    Block m_blocks[2];
    std::uint64_t m_uses = 0;
};

}  // namespace

struct TiffStack::Impl {
    std::unique_ptr<FileSource> file;
    TIFF* tif = nullptr;
    std::string lastError;
    bool failed = false;

    // This body runs before the members are destroyed, so libtiff closes while the FileSource it
    // points to still exists.
    ~Impl()
    {
        if (tif)
            TIFFClose(tif);
    }

    // Run at the start of each operation that tests failed, so that an error of an earlier call
    // cannot fail the current one.
    void ClearError()
    {
        failed = false;
        lastError.clear();
    }

    static int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
    {
        auto* self = static_cast<Impl*>(user);
        char text[512];
        // Longer messages are cut to fit the 512 bytes, terminator included.
        std::vsnprintf(text, sizeof text, fmt, ap);
        if (!self->failed) {  // keep the first error: it names the cause
            self->lastError = module ? std::string(module) + ": " + text : std::string(text);
        }
        self->failed = true;
        return 1;  // handled: libtiff prints nothing
    }

    static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    // The next-directory offset stored behind the current directory; nullopt
    // when it cannot be read.
    std::optional<std::uint64_t> NextDirectoryOffset() const
    {
        // A directory is an entry count, the entries and then the link: 2, 12 and 4 bytes in
        // classic TIFF, 8, 20 and 8 in BigTIFF. A classic directory at 8 with 10 entries has its
        // link at 8 + 2 + 120 = 130. Reading by offset leaves libtiff's own file position alone.
        const std::uint64_t at = TIFFCurrentDirOffset(tif);
        const bool big = TIFFIsBigTIFF(tif) != 0;
        const bool bigEndian = TIFFIsBigEndian(tif) != 0;
        auto readUInt = [&](std::uint64_t offset, int size) -> std::optional<std::uint64_t> {
            std::uint8_t b[8];
            if (file->ReadAt(b, std::size_t(size), offset) != size)
                return std::nullopt;
            std::uint64_t v = 0;
            for (int i = 0; i < size; ++i) {
                // For the little-endian bytes 2A 00 the loop takes index 1 and then 0, giving 0 <<
                // 8 | 0x2A = 42, whatever the byte order of the machine.
                const int k = bigEndian ? i : size - 1 - i;  // most significant byte first
                v = v << 8 | b[k];
            }
            return v;
        };
        const auto count = readUInt(at, big ? 8 : 2);
        if (!count)
            return std::nullopt;
        const std::uint64_t entries = *count * (big ? 20 : 12);
        return readUInt(at + (big ? 8 : 2) + entries, big ? 8 : 4);
    }
};

int TiffPageTags::ConvertedBytesPerPixel() const
{
    // A result of 0 does not drop a page from the stack. It keeps its place and gets an image of
    // zeros before the background is subtracted.
    if (samplesPerPixel != 1)
        return 0;
    if (bitsPerSample == 16)
        return 2;
    if (bitsPerSample == 8)
        return 1;
    return 0;
}

TiffStack::TiffStack(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
TiffStack::~TiffStack() = default;

std::unique_ptr<TiffStack> TiffStack::Open(const std::filesystem::path& path, OpenStatus* status)
{
    auto set = [&](OpenStatus s) {
        if (status)
            *status = s;
    };
    // The header is checked by hand first, so that each fault of it keeps
    // its own message.
    {
        // Only the two byte-order letters are judged here. A wrong version number behind them is
        // left to libtiff and ends as Unreadable, not NotTiff.
        const auto head = RawFile::ReadHead(path, 8);
        if (!head) {
            set(OpenStatus::CannotOpen);
            return nullptr;
        }
        if (head->size() < 8) {
            set(OpenStatus::HeaderUnreadable);
            return nullptr;
        }
        const auto* header = reinterpret_cast<const char*>(head->data());
        const bool ii = header[0] == 'I' && header[1] == 'I';
        const bool mm = header[0] == 'M' && header[1] == 'M';
        if (!ii && !mm) {
            set(OpenStatus::NotTiff);
            return nullptr;
        }
    }

    // libtiff keeps raw pointers to the Impl and its FileSource. Both live on the heap, so moving
    // the unique_ptr into the TiffStack leaves those addresses valid.
    auto impl = std::make_unique<Impl>();
    impl->file = std::make_unique<FileSource>();
    if (!impl->file->Open(path)) {
        set(OpenStatus::CannotOpen);
        return nullptr;
    }
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, &Impl::OnError, impl.get());
    TIFFOpenOptionsSetWarningHandlerExtR(opts, &Impl::OnWarning, impl.get());
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxSingleAlloc);
    impl->tif = TIFFClientOpenExt(path.c_str(), "rm", impl->file.get(), &FileSource::Read, &FileSource::Write,
                                  &FileSource::Seek, &FileSource::Close, &FileSource::Size, &FileSource::Map,
                                  &FileSource::Unmap, opts);  // read, no mapping
    // The options are needed only during the open call, so they are freed whether it succeeded or
    // not.
    TIFFOpenOptionsFree(opts);
    if (!impl->tif) {
        set(OpenStatus::Unreadable);
        return nullptr;
    }
    set(OpenStatus::Ok);
    return std::unique_ptr<TiffStack>(new TiffStack(std::move(impl)));
}

bool TiffStack::IsBigEndian() const
{
    return TIFFIsBigEndian(d->tif) != 0;
}

bool TiffStack::IsBigTiff() const
{
    return TIFFIsBigTIFF(d->tif) != 0;
}

// The end mark must be cleared too, or NextDirectory would go on answering End after the rewind.
bool TiffStack::Rewind()
{
    d->ClearError();
    m_index = 0;
    m_ended = false;
    // A directory counts as read only if libtiff also reported no error while reading it.
    return TIFFSetDirectory(d->tif, 0) == 1 && !d->failed;
}

TiffStack::Step TiffStack::NextDirectory()
{
    // Once the end was reached, further calls keep answering End until Rewind.
    d->ClearError();
    if (m_ended)
        return Step::End;
    // The link to the next directory as the file holds it: libtiff stops
    // quietly at a directory it has seen before, which is a broken chain here.
    const std::optional<std::uint64_t> next = d->NextDirectoryOffset();
    // The link had to be fetched before this call, because a successful read makes the next
    // directory the current one.
    if (TIFFReadDirectory(d->tif) == 1 && !d->failed) {
        ++m_index;
        return Step::Page;
    }
    // A refusal without an error is a true end only if the stored link is 0. A last directory
    // linking back to offset 8 gives next = 8 and so Broken, as does a link that could not be
    // read.
    if (d->failed || !next || *next != 0)
        return Step::Broken;
    m_ended = true;
    return Step::End;
}

TiffPageTags TiffStack::ReadTiffTags(bool report) const
{
    TIFF* tif = d->tif;
    TiffPageTags t;
    std::uint32_t u32 = 0;
    std::uint16_t u16 = 0;
    // Each getter answers 1 only when the tag is present; otherwise the default set in
    // TiffPageTags stays and marks it as missing.
    bool haveWidth = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &u32) == 1;
    if (haveWidth)
        t.width = u32;
    bool haveHeight = TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &u32) == 1;
    if (haveHeight)
        t.height = u32;
    if (TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &u16) == 1) {
        t.bitsPerSample = u16;
        t.hasBitsPerSample = true;
    }
    if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &u16) == 1)
        t.samplesPerPixel = u16;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &u16) == 1)
        t.photometric = u16;

    // A measurement holds 16-bit sizes: larger pages cannot be taken.
    if (haveWidth && t.width > kMaxPageWidth) {
        // 32764 is the largest width whose rounded value fits a signed 16-bit size: 32765 would
        // become 32768.
        t.refusal = 349;
        if (report)
            msg::Report("Error[RM 0349]: This TIFF format style can not support(long)");
    }
    if (haveHeight && t.height > kMaxPageHeight) {
        // A page too large both ways shows both messages when reporting, but refusal keeps the
        // width's 349.
        if (t.refusal == 0)
            t.refusal = 350;
        if (report)
            msg::Report("Error[RM 0350]: This TIFF format style can not support(long)");
    }
    // Palette pages pass, and their samples are later taken as plain values without a look at the
    // colour map.
    const bool photometricOk = t.photometric == -1 || t.photometric == PHOTOMETRIC_MINISBLACK ||
                               t.photometric == PHOTOMETRIC_PALETTE;
    // The sample size is not judged here: a 12-bit page can be accepted, and its image then stays
    // empty.
    t.accepted = haveWidth && haveHeight && t.hasBitsPerSample && t.width > 0 && t.height > 0 &&
                 t.samplesPerPixel > 0 && photometricOk && t.refusal == 0;
    return t;
}

bool TiffStack::ReadTiffStrip(std::span<std::uint8_t> out, int sampleBytes)
{
    TIFF* tif = d->tif;
    d->ClearError();
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    const std::size_t rowBytes = std::size_t(width) * std::size_t(sampleBytes);
    // All later writes into out are bounded by this exact size, so it is checked before anything
    // is read.
    if (sampleBytes <= 0 || out.size() != rowBytes * height) {
        d->lastError = "page buffer does not match the page";
        return false;
    }
    // The decoded layout must be exactly one sample of sampleBytes per pixel.
    std::uint16_t spp = 1, bits = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    // Other layouts would decode to rows of a different length than rowBytes. Asking for 2-byte
    // samples therefore needs one sample of exactly 16 bits.
    if (spp != 1 || bits != 8 * sampleBytes) {
        d->lastError = "page is not made of single samples of the requested size";
        return false;
    }

    // Plain data is read straight from the file. A run that cannot be read in full fails here and
    // is not tried again through libtiff.
    if (const auto run = ContiguousRun(sampleBytes)) {
        if (ReadRun(*run, out))
            return true;
        d->lastError = "image data runs past the end of the file";
        return false;
    }
    if (!TIFFIsTiled(tif)) {
        std::uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // A missing rows-per-strip tag defaults to the largest 32-bit number, meaning one strip.
        // Cutting it to the height also keeps the sum below from overflowing.
        if (rowsPerStrip == 0 || rowsPerStrip > height)
            rowsPerStrip = height;
        const std::uint32_t strips = TIFFNumberOfStrips(tif);
        // Rounded up: 100 rows in strips of 32 need (100 + 31) / 32 = 4 strips, and the last one,
        // from row 96, holds only 4 rows.
        const std::uint32_t needed = (height + rowsPerStrip - 1) / rowsPerStrip;
        if (strips < needed) {
            d->lastError = "fewer strips than rows need";
            return false;
        }
        for (std::uint32_t s = 0; s < needed; ++s) {
            const std::uint32_t row = s * rowsPerStrip;
            const std::uint32_t rows = std::min(rowsPerStrip, height - row);
            const tmsize_t want = tmsize_t(rows * rowBytes);
            const tmsize_t got = TIFFReadEncodedStrip(tif, s, out.data() + row * rowBytes, want);
            // A strip that decodes to fewer bytes than its rows need is a failure. libtiff's own
            // text is kept if it gave one.
            if (got != want || d->failed) {
                if (d->lastError.empty())
                    d->lastError = "strip " + std::to_string(s) + " is short";
                return false;
            }
        }
        return true;
    }

    std::uint32_t tileW = 0, tileH = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileW);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileH);
    const tmsize_t tileSize = TIFFTileSize(tif);
    // The copy below steps through the tile by tileW x sampleBytes bytes a row. A tile size
    // smaller than that layout would make it read past the buffer.
    if (tileW == 0 || tileH == 0 || tileSize <= 0 || d->failed ||
        tmsize_t(std::size_t(tileW) * tileH * sampleBytes) > tileSize) {
        if (d->lastError.empty())
            d->lastError = "bad tile layout";
        return false;
    }
    // The tile buffer is sized by tags anyone may write: a tile larger than
    // its page (with the padding to the next multiple of 16 that tiles have)
    // and larger than the whole file cannot be real, and is refused before
    // its buffer is had.
    const auto padded = [](std::uint64_t n) { return (n + 15) / 16 * 16; };
    // A 100 x 100 page of 16-bit samples counts as 112 x 112 x 2 = 25088 bytes. A 256 x 256 tile
    // of 131072 bytes then passes only if the file is at least that large.
    const std::uint64_t pageBytes = padded(width) * padded(height) * std::uint64_t(sampleBytes);
    if (std::uint64_t(tileSize) > std::max(pageBytes, FileSource::Size(d->file.get()))) {
        d->lastError = "tile larger than its page and its file";
        return false;
    }
    std::vector<std::uint8_t> tile;
    try {
        // One buffer serves all tiles in turn; each is decoded whole and only its part inside the
        // page is copied out.
        tile.assign(static_cast<std::size_t>(tileSize), 0);
    } catch (const std::bad_alloc&) {
        d->lastError = "no memory for a tile";
        return false;
    }
    const std::size_t tileRowBytes = std::size_t(tileW) * sampleBytes;
    for (std::uint32_t y = 0; y < height; y += tileH) {
        for (std::uint32_t x = 0; x < width; x += tileW) {
            const ttile_t t = TIFFComputeTile(tif, x, y, 0, 0);
            if (TIFFReadEncodedTile(tif, t, tile.data(), tileSize) < 0 || d->failed) {
                if (d->lastError.empty())
                    d->lastError = "tile " + std::to_string(t) + " cannot be read";
                return false;
            }
            const std::uint32_t rows = std::min(tileH, height - y);
            // Tiles at the right and bottom edges reach beyond the page. With width 100 and tiles
            // of 64, the second tile gives 36 columns, or 72 of its 128 bytes per row for 16-bit
            // samples.
            const std::size_t cols = std::min(tileW, width - x) * std::size_t(sampleBytes);
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(out.data() + (y + r) * rowBytes + std::size_t(x) * sampleBytes,
                            tile.data() + r * tileRowBytes, cols);
        }
    }
    return true;
}

// Describes the current directory, but the result is plain numbers and stays usable after moving
// on. That lets the stack reader collect runs during its first walk and read them later.
std::optional<TiffStack::DataRun> TiffStack::ContiguousRun(int sampleBytes) const
{
    TIFF* tif = d->tif;
    std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
    std::uint16_t compression = 0, spp = 1, bits = 0, planar = PLANARCONFIG_CONTIG;
    // These will point to arrays owned by libtiff; they are not freed here and are read only while
    // this directory is current.
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Besides picking out plain data, this keeps zero height and zero rows per strip away from the
    // strip count below, where they would wrap or divide by zero.
    if (TIFFIsTiled(tif) || compression != COMPRESSION_NONE || spp != 1 ||
        bits != 8 * sampleBytes || rowsPerStrip == 0 || width == 0 || height == 0 ||
        TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) != 1 ||
        TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || !offsets || !counts)
        return std::nullopt;
    const std::uint64_t rowBytes = std::uint64_t(width) * std::uint64_t(sampleBytes);
    // This form of rounding up cannot overflow: with 100 rows and the default of 4294967295 rows
    // per strip it gives 0 + 1 = 1.
    const std::uint32_t strips = (height - 1) / rowsPerStrip + 1;
    if (TIFFNumberOfStrips(tif) < strips)
        return std::nullopt;
    for (std::uint32_t s = 0; s < strips; ++s) {
        const std::uint64_t rows = std::min<std::uint64_t>(rowsPerStrip, height - s * rowsPerStrip);
        // A strip whose byte count differs from its rows, in either direction, leaves the page to
        // libtiff.
        if (counts[s] != rows * rowBytes)
            return std::nullopt;
        // Each strip must start where the one before ended: after offset 8 and 6400 bytes only
        // 6408 will do.
        if (s > 0 && offsets[s] != offsets[s - 1] + counts[s - 1])
            return std::nullopt;
    }
    // Single bytes have no order, so only 16-bit samples ask for a swap.
    return DataRun{offsets[0], rowBytes * height, sampleBytes == 2 && TIFFIsByteSwapped(tif)};
}

bool TiffStack::ReadRun(const DataRun& run, std::span<std::uint8_t> out) const
{
    // Sets no error text on failure, because lastError is shared and several threads may be in
    // here at once. ReadTiffStrip adds the text for its own call.
    if (out.size() != run.bytes)
        return false;
    if (!d->file->ReadExactly(out.data(), out.size(), run.offset))
        return false;
    if (run.swap16)
        TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t*>(out.data()),
                             tmsize_t(out.size() / 2));
    return true;
}

const std::string& TiffStack::LastError() const
{
    return d->lastError;
}

void CopyTiffPixels(std::span<const std::uint8_t> page, std::uint32_t pageWidth,
                    std::uint32_t pageHeight, int bytesPerPixel, std::int16_t* target,
                    int targetWidth)
{
    // Rows of the image are targetWidth apart. A page of 510 columns in an image of 512 leaves two
    // zeros at the end of each row, and a wider page would be cut.
    const std::size_t tw = std::size_t(targetWidth);
    const std::size_t pw = std::min<std::size_t>(pageWidth, tw);
    // A buffer shorter than the claimed page is not read at all; the image becomes 0, as it does
    // for the empty span passed for unconvertible pages.
    const bool convert = (bytesPerPixel == 1 || bytesPerPixel == 2) &&
                         page.size() >= std::size_t(pageWidth) * pageHeight * bytesPerPixel;
    for (std::uint32_t y = 0; y < pageHeight; ++y) {
        std::int16_t* dst = target + y * tw;
        std::size_t x = 0;
        if (convert && bytesPerPixel == 2) {
            // The bits are copied unchanged, so a sample of 40000 is stored as -25536.
            std::memcpy(dst, page.data() + std::size_t(y) * pageWidth * 2, pw * 2);
            x = pw;
        } else if (convert) {
            const std::uint8_t* src = page.data() + std::size_t(y) * pageWidth;
            for (; x < pw; ++x) dst[x] = std::int16_t(src[x]);
        }
        for (; x < tw; ++x) dst[x] = 0;
    }
}

// Working on unsigned values and cutting back to 16 bits gives the wrap: 5 - 10 becomes -5, and
// -32768 - 1 becomes 32767. The two arrays must not overlap, as __restrict promises.
void SubtractBackground(std::int16_t* __restrict frame, const std::int16_t* __restrict background,
                        std::size_t n)
{
#pragma omp simd
    for (std::size_t i = 0; i < n; ++i)
        frame[i] = std::int16_t(std::uint16_t(frame[i]) - std::uint16_t(background[i]));
}

// The three arrays must not overlap; the page is left unchanged.
void SubtractBackgroundInto(std::int16_t* __restrict frame, const std::int16_t* __restrict page,
                            const std::int16_t* __restrict background, std::size_t n)
{
#pragma omp simd
    for (std::size_t i = 0; i < n; ++i)
        frame[i] = std::int16_t(std::uint16_t(page[i]) - std::uint16_t(background[i]));
}

}  // namespace tiffstack

namespace tiffstack {

int ReadTiffStack(const std::filesystem::path& path, TiffStackTarget& target,
                  TiffStackResult* result)
{
    TiffStack::OpenStatus status = TiffStack::OpenStatus::Ok;
    std::unique_ptr<TiffStack> tiff = TiffStack::Open(path, &status);
    switch (status) {
        case TiffStack::OpenStatus::Ok:
            break;
        case TiffStack::OpenStatus::CannotOpen:
            msg::Report("Error[RM 0340]: Tiff File can not open! " + path.string());
            return 0;
        case TiffStack::OpenStatus::HeaderUnreadable:
            msg::Report("Error[RM 0341]: Tiff File header cann not read!");
            return 0;
        case TiffStack::OpenStatus::NotTiff:
        case TiffStack::OpenStatus::Unreadable:
            msg::Report(kFormatError);
            return 0;
    }

    // The pages of the stack: accepted pages of the first page's size.
    struct Page {
        TiffPageTags tags;
        std::optional<TiffStack::DataRun> run;  // uncompressed data in one piece
    };
    std::vector<Page> pages;
    auto addPage = [&](const TiffPageTags& t) {
        // The run has to be taken now, while the page's directory is the current one.
        const int bpp = t.ConvertedBytesPerPixel();
        pages.push_back({t, bpp ? tiff->ContiguousRun(bpp) : std::nullopt});
    };
    const TiffPageTags first = tiff->ReadTiffTags(true);
    // The first page sets the size for the stack, so nothing can be read without it. A page
    // refused for its size shows this message after its own.
    if (!first.accepted) {
        msg::Report(kNotSupported);
        return 0;
    }
    addPage(first);
    for (;;) {
        const TiffStack::Step step = tiff->NextDirectory();
        if (step == TiffStack::Step::End)
            break;
        // One bad link fails the whole stack, and this happens before the target has allocated
        // anything.
        if (step == TiffStack::Step::Broken) {
            msg::Report(kFormatError);
            return 0;
        }
        const TiffPageTags t = tiff->ReadTiffTags(true);
        if (t.accepted && t.width == first.width && t.height == first.height)
            addPage(t);
    }

    const int pageCount = int(pages.size());
    const int pageWidth = int(first.width);
    const int width = RoundedWidth(first.width);
    const int height = int(first.height);
    // The background takes one page, so 101 pages offer 100 frames; a single page still offers
    // one.
    const int frames = std::max(pageCount - 1, 1);
    FrameRangeSelection sel;
    const bool allocated = SelectAndAllocateFrames(
        frames, pageCount, path.string(), 1.0f,
        [&](int count) { return target.AllocateFrames(width, height, pageWidth, count); }, sel);
    if (!allocated)
        return 0;
    // Filled before any pixels are read, so it holds the sizes and the selection even when a later
    // step fails.
    if (result)
        *result = TiffStackResult{width, height, pageWidth, pageCount, sel};

    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // Sized for 16-bit samples at the unrounded page width; 8-bit pages use the first half.
    const std::size_t bufferBytes = std::size_t(pageWidth) * std::size_t(height) * 2;
    std::vector<std::uint8_t> buffer;
    try {
        buffer.assign(bufferBytes, 0);
    } catch (const std::bad_alloc&) {
        msg::Report("Error[RM 0346]: Memory Error " + path.string());
        return 0;
    }

    // One page into an image: 16-bit pages as wide as the image go straight
    // into it, the others through a page buffer. `fromRun` reads the page's
    // data run (any thread), else libtiff decodes the current directory.
    auto readPage = [&](const Page& page, bool fromRun, std::int16_t* image,
                        std::vector<std::uint8_t>& buf) {
        const int bpp = page.tags.ConvertedBytesPerPixel();
        if (bpp == 0) {
            CopyTiffPixels({}, page.tags.width, page.tags.height, 0, image, width);
            return true;
        }
        // Reading by run requires page.run to be set. The other way ignores the page's place in
        // the file, so the caller must first have made its directory current.
        auto read = [&](std::span<std::uint8_t> out) {
            return fromRun ? tiff->ReadRun(*page.run, out) : tiff->ReadTiffStrip(out, bpp);
        };
        if (bpp == 2 && pageWidth == width)
            return read({reinterpret_cast<std::uint8_t*>(image), pixels * 2});
        std::span<std::uint8_t> data(buf.data(), std::size_t(pageWidth) * height * bpp);
        if (!read(data))
            return false;
        CopyTiffPixels(data, page.tags.width, page.tags.height, bpp, image, width);
        return true;
    };
    // Pages that give only zeros need no file data, so they do not force the slower sequential
    // path.
    auto hasRun = [](const Page& p) { return p.run || p.tags.ConvertedBytesPerPixel() == 0; };

    std::int16_t* background = target.Background();
    // The first walk left libtiff at the last directory. The background is always directory 0, so
    // a rewind is enough to reach it.
    if (!hasRun(pages[0]) && !tiff->Rewind()) {
        msg::Report(kFormatError);
        return 0;
    }
    // The background must be complete before any frame is made, since all of them subtract it.
    if (!readPage(pages[0], hasRun(pages[0]), background, buffer)) {
        msg::Report("Error[RM 0347]:TIFF Format Error1( not stripOffset tag)");
        return 0;
    }
    if (pageCount == 1)
        return 1;  // the one frame stays 0

    // The pages read: page n + 1 of the stack is frame candidate n.
    std::vector<int> chosen;
    // If candidates 0, 2 and 4 are taken, chosen becomes 1, 3, 5. Its index is the frame number in
    // the target and its value the index in pages.
    for (int n = 0; n + 1 < pageCount && int(chosen.size()) < sel.count; ++n)
        if (sel.Takes(n))
            chosen.push_back(n + 1);
    // A single chosen page without a run sends all of them through libtiff, whose one current
    // directory cannot be shared by threads.
    const bool allRuns = std::all_of(chosen.begin(), chosen.end(),
                                     [&](int p) { return hasRun(pages[std::size_t(p)]); });
    bool ok = true;
    if (allRuns) {
        // Uncompressed pages are read and subtracted in parallel, each page
        // by one thread from its own place in the file. A 16-bit page as wide
        // as the image goes through a buffer of the thread into its frame in
        // one pass, so every frame value is written once.
        const int n = int(chosen.size());
        // An exception must not leave an OpenMP region, so the loop body runs through the guard
        // and is dealt with after the region.
        platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(n, double(pixels) * platform::kNsPerSampleMoved))
        {
            std::vector<std::uint8_t> own;  // made when the thread gets its first page
            bool mine = true;
#pragma omp for schedule(dynamic, 4)
            for (int k = 0; k < n; ++k) guard.Run([&] {
                const Page& page = pages[std::size_t(chosen[std::size_t(k)])];
                // Each k belongs to one thread and one frame, so frames are written without a
                // lock.
                std::int16_t* frame = target.Frame(k);
                // The loop cannot be left early, so a thread that failed passes over its remaining
                // pages; the others carry on.
                if (!mine)
                    return;
                if (own.empty())
                    own.resize(bufferBytes);
                if (page.tags.ConvertedBytesPerPixel() == 2 && pageWidth == width) {
                    // ReadRun wants exactly the run's length. With equal widths the whole buffer
                    // is just that: pageWidth x height x 2 bytes.
                    mine = tiff->ReadRun(*page.run, own);
                    if (mine)
                        SubtractBackgroundInto(frame,
                                               reinterpret_cast<const std::int16_t*>(own.data()),
                                               background, pixels);
                } else {
                    mine = readPage(page, true, frame, own);
                    if (mine)
                        SubtractBackground(frame, background, pixels);
                }
            });
#pragma omp critical
            // Threads merge their results one at a time, so a failure in one is not lost to
            // another's update.
            ok = ok && mine;
        }
        // A thread's page buffer that cannot be had fails as the one above.
        try {
            guard.Rethrow();
        } catch (const std::bad_alloc&) {
            msg::Report("Error[RM 0346]: Memory Error " + path.string());
            return 0;
        }
    } else {
        // Compressed or tiled pages: libtiff decodes them in file order.
        if (!tiff->Rewind()) {
            msg::Report(kFormatError);
            return 0;
        }
        // Counts stack pages as the first walk did. It starts at 0 for the background, which the
        // rewind made current and the first NextDirectory leaves behind.
        int page = 0;
        int stored = 0;
        while (ok && stored < int(chosen.size())) {
            const TiffStack::Step step = tiff->NextDirectory();
            // An end is an error here as well, because the first walk found every chosen page in
            // this chain.
            if (step != TiffStack::Step::Page) {
                msg::Report(kFormatError);
                return 0;
            }
            // Oversized pages were already reported in the first walk, so this one stays silent.
            const TiffPageTags t = tiff->ReadTiffTags(false);
            // This test must match the one of the first walk, or page would no longer be the right
            // index into pages.
            if (!(t.accepted && t.width == first.width && t.height == first.height))
                continue;
            // The count rises for every matching page, wanted or not. With chosen 2 and 5, page 1
            // is passed over, 2 goes to frame 0, 3 and 4 are passed over, and 5 goes to frame 1.
            if (++page != chosen[std::size_t(stored)])
                continue;
            std::int16_t* frame = target.Frame(stored);
            ok = readPage(pages[std::size_t(page)], false, frame, buffer);
            if (ok)
                SubtractBackground(frame, background, pixels);
            ++stored;
        }
    }
    // Both paths end here on failure; frames already written stay in the target.
    if (!ok) {
        msg::Report("Error[RM 0348]:TIFF Format Error3( not stripOffset tag)");
        return 0;
    }
    return 1;
}

}  // namespace tiffstack
