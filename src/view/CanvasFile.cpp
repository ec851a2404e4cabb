/*
 * Reads and writes canvas files: a fixed header with counts, the measurement blocks with their
 * tails, then the text and line records. Reading goes through a CanvasSource, so ReadCanvas treats
 * bytes in memory and a file alike. It empties the document first and then adds the objects one by
 * one, so a failure part way leaves the earlier ones in place. Writing builds the whole canvas in
 * memory before an AtomicFile puts it on disk, and takes in only measurements whose state is
 * DATA_STATE_FILE or DATA_STATE_SAVED_GSD.
 */
#include "view/CanvasFile.h"

#include "platform/RawFile.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "data/CRmData.h"
#include "data/CanvasBlock.h"
#include "data/HistoryReplayHook.h"
#include "data/UnsavedData.h"
#include "platform/AtomicFile.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "view/CTarqoDoc.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace view {

namespace {

// A file that cannot be opened is also reported with kReadError, and kHeaderError covers both a
// wrong magic and impossible counts or sizes.
constexpr const char* kReadError = "Error[VIEW 0154]:RMG File Read Error! ";
constexpr const char* kHeaderError = "Error[VIEW 0155]:Not RMG File Header Error!";
constexpr const char* kDataError = "Error[VIEW 0157]:RMG File Data Part Error!";
constexpr const char* kTextError = "Error[VIEW 0158]:RMG File Text Part Error!";
constexpr const char* kLineError = "Error[VIEW 0159]:RMG File Line Part Error!";
constexpr const char* kExtensionError = "Error[DOC 0130]: please Input extension (.rmg )";

}  // namespace

// ---- header ----------------------------------------------------------------------

void CanvasFileHeader::Pack(std::span<std::uint8_t> out) const
{
    // Zeroed first, so the gaps between the fields, such as bytes 28 to 43, are written as 0.
    // `out` must hold at least kSize bytes.
    std::fill(out.begin(), out.begin() + kSize, std::uint8_t(0));
    for (std::size_t i = 0; i < 3 && i < magic.size(); ++i) out[i] = std::uint8_t(magic[i]);
    // With the magic RMG the first five bytes read RMG20; Unpack takes back only the first three.
    out[3] = '2';
    out[4] = '0';
    rec::PutChars(out, 6, 5, version);
    rec::Put<std::int16_t>(out, 16, width);
    rec::Put<std::int16_t>(out, 18, height);
    rec::Put<std::uint8_t>(out, 20, grid);
    rec::Put<std::int16_t>(out, 22, dataCount);
    rec::Put<std::int16_t>(out, 24, textCount);
    rec::Put<std::int16_t>(out, 26, lineCount);
    rec::Put<std::int16_t>(out, 44, pages);
}

CanvasFileHeader CanvasFileHeader::Unpack(std::span<const std::uint8_t> in)
{
    CanvasFileHeader h;
    // Taken by length, not up to a NUL, so the magic always has three characters to compare. The
    // caller must have checked that `in` holds a full header.
    h.magic.assign(reinterpret_cast<const char*>(in.data()), 3);
    h.version = rec::GetChars(in, 6, 5);  // at most 5 bytes, up to the NUL
    h.width = rec::Get<std::int16_t>(in, 16);
    h.height = rec::Get<std::int16_t>(in, 18);
    h.grid = rec::Get<std::uint8_t>(in, 20);
    h.dataCount = rec::Get<std::int16_t>(in, 22);
    h.textCount = rec::Get<std::int16_t>(in, 24);
    h.lineCount = rec::Get<std::int16_t>(in, 26);
    h.pages = rec::Get<std::int16_t>(in, 44);
    return h;
}

// ---- rules -----------------------------------------------------------------------

bool IsCanvasFileName(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    // At most three characters are compared, in any case: "a.RMG" gives "rmg" and passes. A name
    // that ends in its dot gives an empty text and fails.
    std::string ext = dot == std::string::npos ? path.substr(0, 3) : path.substr(dot + 1, 3);
    // The cast matters for bytes above 127: tolower is undefined for a negative char other than
    // EOF.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "rmg";
}

int CanvasPagesFromHeader(int stored)
{
    // 1 and 10 are kept, while 0, 11 or a negative count becomes 3.
    return stored >= 1 && stored <= 10 ? stored : 3;
}

bool VersionBelow(const std::string& version, const char* than)
{
    // Only the first four bytes count, compared as text, which matches the numeric order for four
    // digits. A shorter version is filled with zero bytes and so sorts lower: "05" is below
    // "0505", while "0505a" is not. `than` must have at least four characters.
    char v[4] = {0, 0, 0, 0};
    std::memcpy(v, version.data(), std::min<std::size_t>(4, version.size()));
    return std::memcmp(v, than, 4) < 0;
}

std::string FileNamePart(const std::string& path)
{
    // Both kinds of slash separate, on every platform. A path that ends in one gives an empty
    // name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CanvasDocumentTitle(const std::string& pathOrTitle, const std::string& user)
{
    return FileNamePart(pathOrTitle) + " -Falvora(" + user + ")";
}

// ---- reading ---------------------------------------------------------------------

namespace {

// Where a canvas's bytes come from, in order: a view of the bytes at the
// position (up to n, fewer where the canvas ends), and a move past them.
class CanvasSource {
public:
    virtual ~CanvasSource() = default;
    // Does not advance, so the same bytes can be looked at twice. A view from FileSource holds
    // only until its next Look, which refills the buffer.
    virtual std::span<const std::uint8_t> Look(std::size_t n) = 0;
    virtual void Skip(std::size_t n) = 0;
    virtual std::uint64_t Remaining() const = 0;
};

class SpanSource final : public CanvasSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::span<const std::uint8_t> Look(std::size_t n) override
    {
        // Skip never moves m_at past the end, so the subtraction cannot wrap and the offset stays
        // valid.
        return m_bytes.subspan(m_at, std::min<std::size_t>(n, m_bytes.size() - m_at));
    }
    void Skip(std::size_t n) override { m_at += std::min<std::size_t>(n, m_bytes.size() - m_at); }
    std::uint64_t Remaining() const override { return m_bytes.size() - m_at; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// A canvas file read piece by piece as the reader asks: the header, then each
// measurement's block with its tail, then the text and line records. So a
// file costs the pieces its header counts, however long it is.
class FileSource final : public CanvasSource {
public:
    bool Open(const std::string& path)
    {
        if (!m_file.Open(path))
            return false;
        m_size = m_file.Size();
        return true;
    }
    std::span<const std::uint8_t> Look(std::size_t n) override
    {
        // Limited before the buffer is resized, so a large count in a header allocates no more
        // than the rest of the file.
        n = std::size_t(std::min<std::uint64_t>(n, Remaining()));
        m_piece.resize(n);
        // Cuts the view to the count ReadAt returns; a short read then looks to the caller like
        // the end of the canvas.
        m_piece.resize(m_file.ReadAt(m_at, m_piece.data(), n));
        return m_piece;
    }
    void Skip(std::size_t n) override { m_at += std::min<std::uint64_t>(n, Remaining()); }
    std::uint64_t Remaining() const override { return m_size - m_at; }

private:
    RawFile m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_at = 0;
    std::vector<std::uint8_t> m_piece;
};

// result.ok is set only at the very end, and headerRead as soon as the settings are filled. A
// caller can so tell a refused header from a canvas that failed later. When the header is refused,
// the settings keep their former values.
CanvasReadResult ReadCanvas(CTarqoDoc& doc, CanvasSource& source, CanvasSettings& settings)
{
    CanvasReadResult result;
    doc.DeleteAllObjects();
    const std::span<const std::uint8_t> head = source.Look(CanvasFileHeader::kSize);
    if (head.size() < CanvasFileHeader::kSize) {
        msg::Report(kReadError);
        return result;
    }
    const CanvasFileHeader h = CanvasFileHeader::Unpack(head);
    source.Skip(CanvasFileHeader::kSize);
    if (h.magic != "RMG") {
        msg::Report(kHeaderError);
        return result;
    }
    if (VersionBelow(h.version, "0505")) {
        msg::Report("Error[VIEW 0156]:Version Error! (" + h.version +
                    ")\r\nSorry! The old version cannot support.");
        return result;
    }
    // Counts and sizes a canvas cannot have: the header is not one of ours.
    if (h.dataCount < 0 || h.textCount < 0 || h.lineCount < 0 || h.width < 1 ||
        h.width > kMaxCanvasWidth || h.height < 1 || h.height > kMaxCanvasHeight) {
        msg::Report(kHeaderError);
        return result;
    }
    settings.width = h.width;
    settings.height = h.height;
    settings.pages = CanvasPagesFromHeader(h.pages);
    settings.grid = h.grid != 0;
    result.headerRead = true;
    // Versions from "0505" up to but not including "0706" are read with the two fixed values set
    // at the end of the loop.
    const bool oldVersion = VersionBelow(h.version, "0706");

    const CanvasBlockContext context{
        [&doc](const std::string& path) { return doc.MakeUniqueDataName(path); }};
    for (int i = 0; i < h.dataCount; ++i) {
        // Appended before it is read, because MakeUniqueDataName, called through the context,
        // takes the last entry of the list as the new measurement and compares it with the others.
        CRmData* data = doc.AppendData(std::make_unique<CRmData>());
        // The block, with its tail when its counts are a block's and the
        // file holds it (else the block alone, which its reader refuses).
        std::size_t size = canvasblock::kBlockSize;
        const std::span<const std::uint8_t> fixed = source.Look(canvasblock::kBlockSize);
        // A full block was just seen, so Remaining() is at least kBlockSize and the subtraction
        // cannot wrap. Comparing the tail this way round also avoids a sum that could overflow.
        if (fixed.size() == canvasblock::kBlockSize)
            if (const auto tail = canvasblock::TailBytes(fixed);
                tail && *tail <= source.Remaining() - canvasblock::kBlockSize)
                size += std::size_t(*tail);
        // Starts at the block again, since the first Look did not advance. `fixed` must not be
        // used from here on, as a FileSource has refilled its buffer.
        rec::ByteReader in(source.Look(size));
        bool ok = false;
        try {
            ok = data->ReadCanvasBlock(in, context);
        } catch (const std::out_of_range&) {
            // Turned into the same refusal as a false result, so the half-read measurement is
            // removed below instead of staying in the list.
            ok = false;
        }
        // Moves on by what the reader consumed, not by `size`, so the next block is looked for
        // where this one really ended.
        source.Skip(in.Position());
        if (!ok) {
            // The measurement is already in the list and the registry, so it has to leave through
            // DestroyData. Those read before it stay.
            doc.DestroyData(data);
            msg::Report(kDataError);
            return result;
        }
        // Its frames are what the canvas file describes (the replay marked
        // them changed).
        rm::MarkFramesSaved(*data);
        if (oldVersion) {
            data->m_selected = 1;
            data->m_waveLineWidth = 0;
        }
    }
    // Both counts were checked to be not negative, so the casts keep their values. Texts and lines
    // share this one reader, and Look gives fewer bytes when the canvas ends early.
    rec::ByteReader in(source.Look(std::size_t(h.textCount) * RmTextRecord::kSize +
                                   std::size_t(h.lineCount) * RmLineRecord::kSize));
    for (int i = 0; i < h.textCount; ++i) {
        auto text = std::make_unique<CRmText>();
        if (!text->ReadRecord(in)) {
            msg::Report(kTextError);
            return result;
        }
        doc.AppendText(std::move(text));
    }
    // Continues behind the last text record, so the texts must be read in full before the lines.
    for (int i = 0; i < h.lineCount; ++i) {
        auto line = std::make_unique<CRmLine>();
        if (!line->ReadRecord(in)) {
            msg::Report(kLineError);
            return result;
        }
        doc.AppendLine(std::move(line));
    }
    doc.SetCurrentData(nullptr);
    // Reached only by a complete read; an early return leaves the flag as it was.
    doc.m_modified = 0;
    result.ok = true;
    return result;
}

}  // namespace

CanvasReadResult ReadCanvasBytes(CTarqoDoc& doc, std::span<const std::uint8_t> bytes,
                                 CanvasSettings& settings)
{
    SpanSource source(bytes);
    return ReadCanvas(doc, source, settings);
}

CanvasReadResult ReadCanvasFile(CTarqoDoc& doc, const std::string& path, CanvasSettings& settings)
{
    FileSource source;
    if (!source.Open(path)) {
        // As a file of no bytes.
        SpanSource none({});
        // Taking the normal path empties the document and reports kReadError, just as for a file
        // too short for its header.
        return ReadCanvas(doc, none, settings);
    }
    return ReadCanvas(doc, source, settings);
}

// ---- writing ---------------------------------------------------------------------

bool BuildCanvasBytes(CTarqoDoc& doc, const CanvasSettings& settings,
                      std::vector<std::uint8_t>& out, int* leftOut)
{
    std::vector<CRmData*> written;
    int left = 0;
    for (const auto& d : doc.GetDataList()) {
        // A measurement in another state is no error: it is counted and the canvas is built
        // without it.
        if (d->m_state == DATA_STATE_FILE || d->m_state == DATA_STATE_SAVED_GSD)
            written.push_back(d.get());
        else
            ++left;
    }
    // Set before the first check that can fail, so the caller gets the count even when false is
    // returned.
    if (leftOut)
        *leftOut = left;
    // All paths are checked before a byte is built. The longest one accepted has kPathSize - 1
    // bytes.
    for (const CRmData* d : written) {
        if (d->GetPath().size() >= canvasblock::kPathSize) {
            msg::Report(
                "Error[VIEW 0101]: The canvas cannot be saved: the path of a data file is longer "
                "than 255 bytes (" +
                d->GetPath() + ")");
            return false;
        }
    }

    // The magic and version keep the defaults of CanvasFileHeader.
    CanvasFileHeader h;
    h.width = std::int16_t(settings.width);
    h.height = std::int16_t(settings.height);
    h.pages = std::int16_t(settings.pages);
    h.grid = settings.grid ? 1 : 0;
    // Counts the written measurements, not the whole list, so the reader expects exactly the
    // blocks that follow.
    h.dataCount = std::int16_t(written.size());
    h.textCount = std::int16_t(doc.GetTextList().size());
    h.lineCount = std::int16_t(doc.GetLineList().size());
    std::array<std::uint8_t, CanvasFileHeader::kSize> header{};
    h.Pack(header);

    // The size is known: the header, each block with its tail, the records.
    std::size_t size = CanvasFileHeader::kSize + doc.GetTextList().size() * RmTextRecord::kSize +
                       doc.GetLineList().size() * RmLineRecord::kSize;
    // A measurement with two images, three waves and no history adds its block, two image records,
    // three wave records and one colour bar record.
    for (const CRmData* d : written)
        size += canvasblock::kBlockSize + d->m_history.size() * canvasblock::kHistorySize +
                d->m_images.size() * canvasblock::kImageRecordSize +
                d->m_waves.size() * canvasblock::kWaveRecordSize +
                canvasblock::kColorBarRecordSize;
    rec::ByteWriter w;
    w.Reserve(size);
    w.WriteBytes(header);
    for (CRmData* d : written) {
        if (!d->WriteCanvasBlock(w))
            return false;
    }
    // The order has to match ReadCanvas: blocks, texts, lines. Nothing in between marks where one
    // part ends; only the header's counts tell.
    for (const auto& t : doc.GetTextList()) t->WriteRecord(w);
    for (const auto& l : doc.GetLineList()) l->WriteRecord(w);
    // `out` is assigned only here, so it keeps its former content when the build fails.
    out = w.Take();
    return true;
}

bool WriteCanvasFile(CTarqoDoc& doc, const std::string& path, const CanvasSettings& settings,
                     int* leftOut)
{
    // Refused before anything is built, so leftOut is not set in this case.
    if (!IsCanvasFileName(path)) {
        msg::Report(kExtensionError);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!BuildCanvasBytes(doc, settings, bytes, leftOut))
        return false;
    platform::AtomicFile file(path);
    // Each step runs only when the one before it worked, so incomplete bytes are never committed.
    if (!file.Ok() || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        // Read before Abandon, so that the clean-up cannot replace the error to be reported.
        const int error = file.Error();
        file.Abandon();
        // An error of 0 is shown as EIO, since the text for 0 would describe success.
        msg::Report("Error[VIEW 0102]: The canvas file cannot be written: " + path + " (" +
                    std::strerror(error != 0 ? error : EIO) + ")");
        return false;
    }
    doc.m_modified = 0;
    // A changed measurement is kept by the file when reading it replays its
    // whole history and nothing changed it outside the history.
    for (const auto& d : doc.GetDataList()) {
        // The same two states as in BuildCanvasBytes, so a measurement left out of the file is
        // never marked as saved.
        if ((d->m_state == DATA_STATE_FILE || d->m_state == DATA_STATE_SAVED_GSD) &&
            CanvasReplayRestores(*d) && !rm::FramesChangedOutsideHistory(*d))
            rm::MarkFramesSaved(*d);
    }
    return true;
}

}  // namespace view
