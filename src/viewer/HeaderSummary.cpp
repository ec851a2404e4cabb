/*
 * Turns the start of a recording file into the numbers and comment of one list row.
 * ReadHeaderSummary picks the reader by extension, and the binary readers other than the TIFF one
 * take their bytes through File, whose position moves on with each read. Reads must therefore
 * follow the order of the file, and a field offset counts from the start of the block just read,
 * not of the file. The readers set hasNumbers last, so an early return leaves it false even where
 * a comment or some number is already filled in.
 */
#include "viewer/HeaderSummary.h"

#include "data/Holvex01ImageSize.h"
#include "data/SarnexHeader.h"
#include "data/SarnexReader.h"
#include "platform/ByteRecord.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"
#include "platform/TextFile.h"
#include "viewer/DataKind.h"
#include "viewer/ReaderMessages.h"
#include "viewer/TiffDirectories.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace viewer {

namespace {


// A data file read with positioned reads of exactly the bytes asked for.
struct File {
    int fd;
    std::uint64_t pos = 0;
    // A failed open leaves fd negative. Open() reports that, and the destructor then has nothing
    // to close.
    explicit File(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The object owns its descriptor. A copy would close the same number a second time, perhaps
    // after another file had been given it.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool Open() const { return fd >= 0; }
    // The next n bytes; the count read.
    std::size_t Read(std::vector<std::uint8_t>& out, std::size_t n)
    {
        // The buffer has n bytes whatever happens, so a short read leaves zeros at its end.
        // Callers must compare the returned count before they use a field.
        out.assign(n, 0);
        std::size_t done = 0;
        while (done < n) {
            // pread may return fewer bytes than asked, so the loop goes on behind those already
            // stored. End of file and an error both end it and show up only as a smaller count.
            const ssize_t r = ::pread(fd, out.data() + done, n - done, off_t(pos + done));
            if (r <= 0)
                break;
            done += std::size_t(r);
        }
        // The next call starts here: after a read of 4 bytes, the following block begins at file
        // byte 4.
        pos += done;
        return done;
    }
};

// Holvex01 and RizoVav02: 2 bytes, the int16 frame count, then the header.
bool ReadHolvexHeader(const std::string& path, std::size_t headerBytes, HeaderSummary& s,
                      std::vector<std::uint8_t>& header)
{
    File file(path);
    if (!file.Open()) {
        msg::Report(" Error:File Not Found\n" + path);
        return false;
    }
    std::vector<std::uint8_t> lead;
    // The two reads depend on their order, because the || runs the lead first and leaves the
    // position at the header. In `header`, offset 0 is thus file byte 4.
    if (file.Read(lead, 4) != 4 || file.Read(header, headerBytes) != headerBytes) {
        msg::Report("Error:File header cann not read\n" + path);
        s.comment = " ";
        return false;
    }
    s.frames = rec::Get<std::int16_t>(lead, 2);
    return true;
}

}  // namespace

// Collects the lines behind the marker as they stand, including the first one, which
// ReadRshSummary skips when it counts. A readable file without the marker gives ok true and no
// names, so ok alone does not prove that a list exists.
RshFileList ReadRshFileList(const std::string& path)
{
    RshFileList list;
    const auto lines = text::ReadHeaderLines(path);
    if (!lines)
        return list;
    list.ok = true;
    bool in = false;
    for (const std::string& line : *lines) {
        if (in)
            list.names.push_back(line);
        else if (line == "Data-File-List")
            in = true;
    }
    return list;
}

// Walks the text once: settings up to the marker line, then a plain count of the lines after it.
// The count is checked against the reader's limit before any number is stored.
HeaderSummary ReadRshSummary(const std::string& path)
{
    HeaderSummary s;
    // The header's text as far as the reader reads it.
    const auto bytes = text::ReadHeaderText(path);
    if (!bytes) {
        msg::Report(" Error:File Not Found\n" + path);
        return s;
    }
    // The lines are walked in place: a list of millions of names is counted,
    // not copied.
    const std::string_view all(*bytes);
    // The lines before the list that name what the reader's frame count
    // takes (the reader's parser reads them below).
    std::vector<std::string> countKeys;
    int averaging = 0;
    bool listed = false;
    std::size_t at = 0;
    std::string_view line;
    while (text::NextLine(all, at, line)) {
        // The key may stand anywhere in the line, and 8 is the length of "average=". If several
        // lines carry it, the last one before the list wins; without one the averaging stays 0.
        if (const auto a = line.find("average="); a != std::string_view::npos)
            averaging = text::AtoiC(text::Trim(line.substr(a + 8)));
        if (const auto c = line.find("cmnt="); c != std::string_view::npos)
            s.comment = std::string(text::Trim(line.substr(c + 5)));
        if (line == "Data-File-List") {
            listed = true;
            break;
        }
        if (line.find("dualcam_mode=") != std::string_view::npos ||
            line.find("page_frames=") != std::string_view::npos)
            countKeys.emplace_back(line);
    }
    // The image file's line, then one frame file a line.
    std::int64_t n = 0;
    // The first NextLine consumes the image file's line, so it is not counted. A list of 5 lines
    // gives n = 4 and later 4 * 256 = 1024 frames.
    if (listed && text::NextLine(all, at, line))
        while (text::NextLine(all, at, line)) ++n;
    // A count the reader refuses (1 to 65535 frames by its own rule: frame
    // pairs of a dual recording, the page frames of a single file) is
    // refused here too, with the reader's message.
    const SarnexHeader header = SarnexHeader::Parse(countKeys);
    const std::int64_t total = sarnex::FrameTotal(header.dualMode != 0, header.pageFrames, n);
    if (total < 0 || total > sarnex::kMaxFrames) {
        msg::Report(PlainReaderMessage(sarnex::FrameCountRangeMessage(path), path));
        return s;
    }
    s.frames = int(n * 256);
    s.averaging = float(averaging);
    s.width = 100;
    s.height = 100;
    s.hasNumbers = true;
    return s;
}

// The averaging is taken from the int16 at 22. If that is 0, the low five bits of byte 6 serve as
// a power of two: a byte of 3 gives 2^3 = 8.
HeaderSummary ReadDmlSummary(const std::string& path)
{
    HeaderSummary s;
    std::vector<std::uint8_t> h;
    if (!ReadHolvexHeader(path, holvex01::kHeaderBytes, s, h))
        return s;
    GetHolvex01ImageSize(h, s.width, s.height);
    const int avg = rec::Get<std::int16_t>(h, 22);
    s.averaging = avg != 0 ? float(avg) : float(std::ldexp(1.0, h[6] & 31));
    // The comment field is the 52 bytes from 76 up to, but not including, 128.
    s.comment = rec::GetChars(h, 76, 128 - 76);
    s.hasNumbers = true;
    return s;
}

// Differs from the ".dml" reader in that width and height stand in the header itself, at 124 and
// 126. The comment field must stop at 124, or the size bytes would be read as text.
HeaderSummary ReadDmmSummary(const std::string& path)
{
    HeaderSummary s;
    std::vector<std::uint8_t> h;
    if (!ReadHolvexHeader(path, 150, s, h))
        return s;
    s.averaging = float(rec::Get<std::int16_t>(h, 22));
    s.width = rec::Get<std::int16_t>(h, 124);
    s.height = rec::Get<std::int16_t>(h, 126);
    s.comment = rec::GetChars(h, 76, 124 - 76);
    s.hasNumbers = true;
    return s;
}

HeaderSummary ReadFrmSummary(const std::string& path)
{
    HeaderSummary s;
    File file(path);
    if (!file.Open()) {
        msg::Report(" Error:File Not Found\n" + path);
        return s;
    }
    std::vector<std::uint8_t> first, h;
    // The first 64 bytes are read only to move the position on. Offsets in h start at file byte
    // 64, so the frame count at 166 lies at file byte 230.
    if (file.Read(first, 64) != 64 || file.Read(h, 190) != 190) {
        msg::Report("File header cann not read" + path);
        return s;
    }
    // The field holds an exponent, not the averaging itself: 4 stands for 2^4 = 16.
    s.averaging = float(std::pow(2.0, rec::Get<std::int16_t>(h, 6)));
    s.frames = rec::Get<std::int16_t>(h, 166);
    s.width = s.height = 128;
    s.comment = rec::GetChars(h, 63, 166 - 63);
    s.hasNumbers = true;
    return s;
}

HeaderSummary ReadGsdSummary(const std::string& path)
{
    HeaderSummary s;
    File file(path);
    std::vector<std::uint8_t> head;
    // One read covers the 256 bytes of the ".gsh" name and the 72 bytes of numbers behind it,
    // hence the 256 in the offsets below.
    if (!file.Open() || file.Read(head, 256 + 72) != 256 + 72) {
        msg::Report(" File Not Found");
        return s;
    }
    s.width = rec::Get<std::int16_t>(head, 256 + 8);
    s.height = rec::Get<std::int16_t>(head, 256 + 10);
    // Read unsigned, unlike the size fields, so counts from 32768 to 65535 stay positive.
    s.frames = rec::Get<std::uint16_t>(head, 256 + 12);
    s.averaging = rec::Get<float>(head, 256 + 24);
    s.hasNumbers = true;
    // The comment comes from the ".gsh" named inside the file, wherever that
    // is: only as much of it as a header text is read.
    const std::string gsh = rec::GetChars(head, 0, 256);
    if (!gsh.empty()) {
        // A ".gsh" that cannot be read leaves the comment empty without a message, and the numbers
        // already set remain valid.
        if (const auto lines = text::ReadHeaderLines(folders::MapWindowsPath(gsh))) {
            for (const std::string& line : *lines)
                if (line.rfind("Cmt: ", 0) == 0)
                    s.comment = line.substr(4);
        }
    }
    return s;
}

// Checks run from the cheapest to the dearest: file status, first directory, its tags, page size,
// and only then the walk over the pages. Most refusals are told in the row's comment instead of a
// message box.
HeaderSummary ReadTiffSummary(const std::string& path)
{
    HeaderSummary s;
    TiffFile tiff(path.c_str());
    switch (tiff.Status()) {
    case 1: msg::Report(" File Not Found : " + path); return s;
    case 2: msg::Report("File header cann not read"); return s;
    case 3:
        msg::Report("File Format Error");
        s.comment = " not TIFF";
        return s;
    default: break;
    }
    const std::string unsupported = "this TIFF format style can not support";
    const auto first = tiff.ReadDirectory(tiff.FirstOffset());
    if (!first) {
        s.comment = unsupported;
        return s;
    }
    const std::string formatError = " TIFF Format Error3";
    const TiffTags tags = tiff.ReadTags(*first);
    if (tags.typeRefused != 0) {
        s.comment = formatError;
        return s;
    }
    if (tags.longRefused) {
        msg::Report("Sorry! this TIFF format style can not support(long)");
        s.comment = unsupported;
        return s;
    }
    if (!tags.ok || tags.samplesPerPixel != 1 || tags.bitsPerSample != 16) {
        s.comment = unsupported;
        return s;
    }
    if (!HasPageSize(tags)) {
        s.comment = formatError;
        return s;
    }
    // In TIFF a next offset of 0 marks the last directory, so this file has a single page.
    if (first->next == 0) {
        s.comment = "TIFF File Error4: not multi file";
        return s;
    }
    // Each page must match the first in size, since the row shows one width and height for the
    // whole recording.
    const TiffPages pages = tiff.WalkPages(*first, tags, true);
    if (pages.broken || pages.sizeDiffers) {
        s.comment = formatError;
        return s;
    }
    s.frames = pages.count;
    s.averaging = 1.0f;
    s.width = tags.width;
    s.height = tags.height;
    s.comment = " ";
    s.hasNumbers = true;
    return s;
}

HeaderSummary ReadHeaderSummary(const std::string& path)
{
    // The extension is lowered first, so ".FRM" and ".frm" reach the same reader.
    const std::string e = folders::LowerExtension(path);
    if (e == ".rsh")
        return ReadRshSummary(path);
    if (e == ".dml" || e == ".dmh")
        return ReadDmlSummary(path);
    if (e == ".gsd")
        return ReadGsdSummary(path);
    if (e == ".dmm")
        return ReadDmmSummary(path);
    if (e == ".frm" || e == ".afm")
        return ReadFrmSummary(path);
    if (e == ".tif" || e == ".tiff")
        return ReadTiffSummary(path);
    return HeaderSummary{};
}

}  // namespace viewer
