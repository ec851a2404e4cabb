/*
 * Writes multi-page TIFF files front to back without seeking. Page size and page count fix every
 * offset beforehand, so the start can name the first directory before any page exists. The writer
 * checks that the offsets fit, then sends the start, the pages in order and the directories
 * through one file object, and commits last. The 16-bit grey export supplies its pages from the
 * background and the stored frames through a callback.
 */
#include "export/MultiTiffExport.h"

#include "export/ExportFrames.h"
#include "export/OrderedWriter.h"

#include "kernels/WaveFilters.h"
#include "data/CRmData.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"

#include <limits>

namespace exporting {
namespace {

constexpr std::uint32_t kStart = 14;
// A 2-byte entry count, ten 12-byte entries and the 4-byte offset of the next directory: 2 + 120 +
// 4.
constexpr std::uint32_t kDirectory = 126;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

bool TiffFits(const TiffPageFormat& f, std::uint64_t pages)
{
    // The 64-bit page count widens the sum, so it cannot wrap before the comparison. The functions
    // below add offsets in 32 bits and rely on this check having passed.
    const std::uint64_t end = kStart + pages * f.PageBytes() + pages * kDirectory;
    return end <= std::numeric_limits<std::uint32_t>::max();
}

std::vector<std::uint8_t> TiffStart(const TiffPageFormat& f, std::uint32_t pages)
{
    std::vector<std::uint8_t> out{'I', 'I'};
    Put16(out, 42);
    // The first directory follows the last page: two grey pages of 10 x 5 take 100 bytes each,
    // which puts it at 14 + 200 = 214.
    Put32(out, kStart + pages * f.PageBytes());
    for (int i = 0; i < 3; ++i)
        Put16(out, 8);
    return out;
}

std::vector<std::uint8_t> TiffDirectories(const TiffPageFormat& f, std::uint32_t pages)
{
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(pages) * kDirectory);
    const std::uint32_t first = kStart + pages * f.PageBytes();
    for (std::uint32_t i = 0; i < pages; ++i) {
        Put16(out, 10);
        auto entry = [&out](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
            Put16(out, tag);
            Put16(out, type);
            Put32(out, count);
            // A 16-bit value may be written as 32 bits here, because little endian order puts its
            // low half first, where readers expect it.
            Put32(out, value);
        };
        entry(256, 3, 1, f.width);
        entry(257, 3, 1, f.height);
        entry(273, 4, 1, kStart + i * f.PageBytes());
        entry(259, 3, 1, 1);
        entry(277, 3, 1, f.rgb ? 3 : 1);
        // Three 16-bit values exceed the 4-byte field, so for RGB the 8 is the file offset of the
        // three 8s in the start; for grey the 16 is the value itself.
        entry(258, 3, f.rgb ? 3 : 1, f.rgb ? 8 : 16);
        entry(262, 3, 1, f.rgb ? 2 : 1);
        entry(284, 3, 1, 1);
        entry(282, 4, 1, 1);
        entry(283, 4, 1, 1);
        // Links the pages; 0 ends the chain. With the first directory at 214, the second is at
        // 340.
        Put32(out, i + 1 < pages ? first + kDirectory * (i + 1) : 0);
    }
    return out;
}

bool WriteMultiPageTiff(const std::string& path, const TiffPageFormat& f, std::uint32_t pages,
                        const std::function<bool(std::uint32_t, std::uint8_t*)>& page, bool parallelPages)
{
    if (!TiffFits(f, pages))
        return false;
    platform::AtomicFile file(path);
    const auto start = TiffStart(f, pages);
    if (!file.Write(start.data(), start.size()))
        return false;
    auto make = [&](std::size_t i, std::string& bytes) {
        bytes.resize(f.PageBytes());
        return page(std::uint32_t(i), reinterpret_cast<std::uint8_t*>(bytes.data()));
    };
    // One maker thread beside the writer when pages must be made one at a time.
    const bool written = WriteInOrder(file, pages, make, RingFor(f.PageBytes()), parallelPages ? 0 : 2);
    const auto dirs = TiffDirectories(f, pages);
    // The commit comes only after every write succeeded; any earlier failure skips it.
    return written && file.Write(dirs.data(), dirs.size()) && file.Commit();
}

bool ExportMultiTiffGray16(const CRmData& d, const std::string& path)
{
    const RmGeometry& g = d.m_geometry;
    const bool roiInside = d.HasFrameStore() && g.roiWidth > 0 && g.roiHeight > 0 && g.roiX >= 0 &&
                           g.roiY >= 0 && g.roiX + g.roiWidth <= g.width && g.roiY + g.roiHeight <= g.height;
    const std::vector<std::int32_t> frames = ExportFrameList(d.m_info, g);
    TiffPageFormat f{std::uint16_t(g.roiWidth), std::uint16_t(g.roiHeight), false};
    const std::size_t W = std::size_t(g.width);
    const std::size_t frameWords = W * std::size_t(g.height);
    // trunc((v + 0.5) / averaging) of every stored value v, kept in 16 bits:
    // added to the background modulo 2^16 it gives the page value.
    std::vector<std::uint16_t> quotient(65536);
    const double averaging = g.averaging;
    // With averaging 4, a stored 4 gives trunc(4.5 / 4) = 1 and -4 gives trunc(-3.5 / 4) = 0.
    for (int v = -32768; v <= 32767; ++v)
        quotient[std::size_t(v + 32768)] =
            std::uint16_t(std::uint32_t(wavefilters::TruncD((double(v) + 0.5) / averaging)));
    // Points at the entry for 0, so a signed stored value indexes the table directly.
    const std::uint16_t* q = quotient.data() + 32768;
    auto page = [&](std::uint32_t i, std::uint8_t* out) {
        for (int r = 0; r < g.roiHeight; ++r) {
            const std::size_t row = std::size_t(g.roiY + r) * W + std::size_t(g.roiX);
            const std::int16_t* bg = d.m_background + row;
            // Page 0 has no frame and shows the background alone; page i takes entry i - 1 of the
            // list.
            const std::int16_t* v = i > 0 ? d.m_frames + std::size_t(frames[i - 1]) * frameWords + row : nullptr;
            std::uint8_t* at = out + 2 * std::size_t(r) * std::size_t(g.roiWidth);
            for (int c = 0; c < g.roiWidth; ++c) {
                const std::uint16_t value = std::uint16_t(std::uint16_t(bg[c]) + (v ? q[v[c]] : 0));
                at[2 * c] = std::uint8_t(value & 0xff);  // little endian, 16 bits kept
                at[2 * c + 1] = std::uint8_t(value >> 8);
            }
        }
        return true;
    };
    // The ROI test comes first, so no page is read from outside the frames. Pages may be made in
    // parallel since each call only reads shared data and fills its own bytes.
    if (!roiInside || !WriteMultiPageTiff(path, f, std::uint32_t(frames.size() + 1), page, true)) {
        msg::Report("Error[VIEW 0171]: Tiff File Open Error :" + path);
        return false;
    }
    return true;
}

}  // namespace exporting
