#include "processing/HistoryFile.h"

#include "data/RmRecords.h"
#include "platform/RawFile.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace processing {

std::string DefaultHistoryFileName(const std::string& dataPath)
{
    const auto slash = dataPath.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = dataPath.rfind('.');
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
    const auto read = RawFile::ReadAll(path);
    if (!read)
        return std::nullopt;
    const std::vector<std::uint8_t>& bytes = *read;
    std::vector<RmHistoryEntry> entries;
    bool known = false;
    for (std::size_t at = 0; at + RmHistoryEntry::kSize <= bytes.size(); at += RmHistoryEntry::kSize) {
        entries.push_back(RmHistoryEntry::Unpack(
            std::span<const std::uint8_t>(bytes.data() + at, RmHistoryEntry::kSize)));
        known = known || (entries.back().type >= 1 && entries.back().type <= HIST_INVERSE);
    }
    // Bytes of which no record is a step of this program (random bytes, a
    // file of another kind) are no history: told, not replayed as skips.
    if (!bytes.empty() && !known) {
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
