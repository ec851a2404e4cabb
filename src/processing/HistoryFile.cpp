/*
 * Saves a processing history as fixed-size records and reads it back, and builds the default file
 * name and the display text. Writing goes through an atomic file that is committed only after
 * every record was written. Reading collects whole records in pieces and then judges the file as a
 * whole.
 */
#include "processing/HistoryFile.h"

#include "data/RmRecords.h"
#include "platform/RawFile.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace processing {

std::string DefaultHistoryFileName(const std::string& dataPath)
{
    const auto slash = dataPath.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = dataPath.rfind('.');
    // A dot before nameStart belongs to a folder: "C:\run.1\data" keeps its full path, while
    // "C:\run.1\data.x" loses ".x". Both give "C:\run.1\data-CalcHist.hst".
    const std::string stem =
        dot != std::string::npos && dot >= nameStart ? dataPath.substr(0, dot) : dataPath;
    return stem + "-CalcHist.hst";
}

bool WriteHistoryFile(const std::string& path, const std::vector<RmHistoryEntry>& entries)
{
    platform::AtomicFile file(path);
    if (!file.Ok())
        return false;
    std::array<std::uint8_t, RmHistoryEntry::kSize> record{};
    for (const RmHistoryEntry& e : entries) {
        if (e.type == HIST_ADD_MERGE || e.type == HIST_DIV_MERGE)
            continue;
        e.Pack(record);
        if (!file.Write(record.data(), record.size()))
            return false;
    }
    return file.Commit();
}

std::optional<std::vector<RmHistoryEntry>> ReadHistoryFile(const std::string& path)
{
    RawFile file;
    if (!file.Open(path))
        return std::nullopt;
    // Record by record, in pieces of records, up to the most a history is
    // read with; what lies past them is not read.
    constexpr std::size_t kPieceRecords = 256;
    std::vector<std::uint8_t> piece(kPieceRecords * RmHistoryEntry::kSize);
    std::vector<RmHistoryEntry> entries;
    bool known = false;
    bool any = false;
    std::uint64_t offset = 0;
    while (entries.size() < std::size_t(RmHistoryEntry::kMaxRead)) {
        // The last piece is trimmed so that the list cannot grow past kMaxRead.
        const std::size_t want =
            std::min(kPieceRecords, std::size_t(RmHistoryEntry::kMaxRead) - entries.size());
        const std::size_t got = file.ReadAt(offset, piece.data(), want * RmHistoryEntry::kSize);
        any = any || got > 0;
        offset += got;
        // Only whole records are unpacked: 600 bytes give two records of 268, and the remaining 64
        // are dropped.
        for (std::size_t at = 0; at + RmHistoryEntry::kSize <= got; at += RmHistoryEntry::kSize) {
            entries.push_back(RmHistoryEntry::Unpack(
                std::span<const std::uint8_t>(piece.data() + at, RmHistoryEntry::kSize)));
            // One known type is enough to accept the file; entries of other types stay in the
            // list.
            known = known || (entries.back().type >= 1 && entries.back().type <= HIST_INVERSE);
        }
        // A short read marks the end of the data. An empty file ends here too and yields an empty
        // list, not a refusal, because any stays false.
        if (got < want * RmHistoryEntry::kSize)
            break;
    }
    // Bytes of which no record is a step of this program (random bytes, a
    // file of another kind) are no history: told, not replayed as skips.
    if (any && !known) {
        msg::Report("Error[CALC 0436]: the file holds no processing history! " + path);
        return std::nullopt;
    }
    return entries;
}

std::string HistoryFileText(const std::vector<RmHistoryEntry>& entries)
{
    std::string text = "----- History -----\n\n";
    for (const RmHistoryEntry& e : entries) text += e.GetText() + "\n";
    return text;
}

}  // namespace processing
