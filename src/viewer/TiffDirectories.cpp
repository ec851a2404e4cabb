/*
 * Reads a TIFF file's header, its directories and the few tags the viewer needs, in either byte
 * order. The constructor settles the byte order and the first offset, which the other reads rely
 * on, so Status must be 0 before a directory is read. A caller reads the first directory, takes
 * its tags with ReadTags and gives both to WalkPages, which follows the next offsets and stops at
 * the first page it cannot accept. The const reads still share state: m_directoryBytes grows with
 * the directories read and limits the later ones.
 */
#include "viewer/TiffDirectories.h"

#include <atomic>
#include <set>

namespace viewer {

namespace {

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

int TypeSize(std::uint16_t type)
{
    // Bytes of one value of a TIFF field type; 0 marks a type outside 1 to 12, at which ReadTags
    // stops.
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

std::atomic<std::uint64_t> g_directoryReads{0};

}  // namespace

bool HasPageSize(const TiffTags& tags)
{
    return tags.width >= 1 && tags.height >= 1;
}

std::uint64_t TiffDirectoryReads()
{
    return g_directoryReads.load();
}

TiffFile::TiffFile(const char* path)
{
    if (!m_file.Open(path)) {
        m_status = 1;
        return;
    }
    m_size = m_file.Size();
    std::uint8_t h[8];
    if (!ReadAt(0, h, 8)) {
        m_status = 2;
        return;
    }
    if (h[0] == 'I' && h[1] == 'I')
        m_swap = false;
    else if (h[0] == 'M' && h[1] == 'M')
        m_swap = true;
    else {
        m_status = 3;
        return;
    }
    m_first = U32(h + 4);
    m_status = 0;
}

TiffFile::~TiffFile() = default;

std::uint16_t TiffFile::U16(const std::uint8_t* p) const
{
    return m_swap ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
}

std::uint32_t TiffFile::U32(const std::uint8_t* p) const
{
    // The casts come before the shifts because a byte of 128 or more shifted by 24 would not fit a
    // signed int.
    return m_swap ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                     std::uint32_t(p[2]) << 8 | p[3])
                  : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 |
                     std::uint32_t(p[1]) << 8 | p[0]);
}

bool TiffFile::ReadAt(std::uint64_t offset, void* out, std::size_t bytes) const
{
    // Positioned reads of exactly the bytes asked for (no stdio buffer: a
    // directory walk jumps through the file).
    return m_file.ReadAt(offset, out, bytes) == bytes;
}

std::optional<TiffDirectory> TiffFile::ReadDirectory(std::uint32_t offset) const
{
    ++g_directoryReads;
    std::uint8_t c[2];
    if (!ReadAt(offset, c, 2))
        return std::nullopt;
    const std::size_t n = U16(c);
    // Count, entries and next offset: checked against the file and against
    // what the directories read before left of it before anything is read.
    const std::uint64_t span = 2 + std::uint64_t(n) * 12 + 4;
    // Ten entries make a span of 126 bytes. The sums are 64-bit, so an offset near 4 GiB cannot
    // wrap round and pass.
    if (std::uint64_t(offset) + span > m_size || m_directoryBytes + span > m_size)
        return std::nullopt;
    // Charged before the entries are read and never given back, so reading one directory twice
    // costs twice.
    m_directoryBytes += span;
    std::vector<std::uint8_t> bytes(n * 12 + 4);
    if (!ReadAt(std::uint64_t(offset) + 2, bytes.data(), bytes.size()))
        return std::nullopt;
    TiffDirectory dir;
    // With offset 8 and ten entries, next offsets 9 to 133 are refused below and 134 is accepted;
    // 8 itself is left to the seen set in WalkPages.
    dir.next = U32(bytes.data() + n * 12);
    // A next directory that starts inside this one's entries.
    if (dir.next > offset && dir.next < std::uint64_t(offset) + span)
        return std::nullopt;
    dir.entries.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* e = bytes.data() + i * 12;
        TiffEntry& t = dir.entries[i];
        t.tag = U16(e);
        t.type = U16(e + 2);
        t.count = U32(e + 4);
        for (int k = 0; k < 4; ++k)
            t.value[k] = e[8 + k];
    }
    return dir;
}

TiffPages TiffFile::WalkPages(const TiffDirectory& first, const TiffTags& firstTags,
                              bool sameSize) const
{
    TiffPages pages;
    // A directory offset seen before would loop for ever.
    std::set<std::uint32_t> seen{m_first};
    // The set starts with the first directory, so a chain 8, 200, 8 ends as broken with one page
    // counted.
    for (std::uint32_t next = first.next; next != 0;) {
        const auto dir = seen.insert(next).second ? ReadDirectory(next) : std::nullopt;
        if (!dir) {
            pages.broken = true;
            return pages;
        }
        const TiffTags t = ReadTags(*dir);
        pages.broken = t.typeRefused != 0;
        pages.sizeDiffers =
            !pages.broken && sameSize && (t.width != firstTags.width || t.height != firstTags.height);
        if (pages.broken || pages.sizeDiffers) {
            pages.longRefused = t.longRefused;
            return pages;
        }
        // Reached only by accepted pages, so a page that ends the walk is not counted.
        ++pages.count;
        next = dir->next;
    }
    return pages;
}

TiffTags TiffFile::ReadTags(const TiffDirectory& dir) const
{
    TiffTags t;
    bool w = false, h = false, bps = false, spp = false, photometricOk = true;
    for (const TiffEntry& e : dir.entries) {
        const int size = TypeSize(e.type);
        // Entries behind an unknown type are not looked at; ok then depends on what was found
        // before.
        if (size == 0)
            break;
        const bool read = e.tag == 256 || e.tag == 257 || e.tag == 258 || e.tag == 262 ||
                          e.tag == 273 || e.tag == 277;
        if (!read)
            continue;
        // The tags read here are SHORT or LONG; any other type is a broken
        // directory (a RATIONAL offset would be 8 bytes, a BYTE one a part).
        if (e.type != kShort && e.type != kLong) {
            t.typeRefused = e.tag;
            t.ok = false;
            return t;
        }
        // Two SHORTs take 4 bytes and fit; two LONGs take 8, so the field holds an offset instead.
        const bool inEntry = std::uint64_t(size) * e.count <= 4;
        // A SHORT sits in the first two bytes of the field in both byte orders, so reading all
        // four would give a wrong number in an MM file.
        const std::uint32_t value = size == 2 ? U16(e.value) : U32(e.value);
        switch (e.tag) {
        case 256:
        case 257:
            if (!inEntry) {
                t.longRefused = true;
                return t;
            }
            (e.tag == 256 ? t.width : t.height) = int(value);
            (e.tag == 256 ? w : h) = true;
            break;
        case 258:
            t.bitsPerSample = int(value);
            bps = true;
            break;
        case 277:
            t.samplesPerPixel = int(value);
            spp = true;
            break;
        case 262:
            photometricOk = value == 1;
            break;
        case 273:
            t.hasStrip = true;
            t.stripInEntry = inEntry;
            if (inEntry) {
                t.stripOffset = value;
            } else {
                // The first offset of the offset array the entry points to,
                // read by its type's size (a buffer of the largest size).
                std::uint8_t first[8] = {};
                // An offset array that cannot be read counts as no strip; ok does not depend on
                // it.
                if (ReadAt(U32(e.value), first, std::size_t(size)))
                    t.stripOffset = size == 2 ? U16(first) : U32(first);
                else
                    t.hasStrip = false;
            }
            break;
        default:
            break;
        }
    }
    t.ok = w && h && bps && spp && photometricOk;
    return t;
}

}  // namespace viewer
