/*
 * Turns the six display values into one text line and back, and reads or writes that line as a
 * file. Parsing accepts numbers of any size; Bounded() is a separate step the caller takes before
 * using them.
 */
#include "data/GainInfo.h"

#include "data/RmRecords.h"
#include "platform/TextFile.h"

#include <algorithm>

#include <string_view>

namespace gaininfo {

std::string FormatLine(const GainInfo& g)
{
    return text::FormatC("%d,%d,%d,%d,%d,%d", g.monitorGain, g.imageGain, g.waveGain, g.frame,
                         g.imageOffset, g.waveOffset);
}

bool ParseLine(const std::string& line, GainInfo& gains)
{
    // Starting from the current values lets a short line change just its leading ones: "3,5" sets
    // the monitor and image gain and keeps the other four.
    int v[6] = {gains.monitorGain, gains.imageGain,   gains.waveGain,
                gains.frame,       gains.imageOffset, gains.waveOffset};
    if (text::ScanIntsC(std::string_view(line).substr(0, kMaxLine), v) == 0)
        return false;
    gains = GainInfo{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

GainInfo Bounded(const GainInfo& g)
{
    // A scratch display block applies its own limits, so they are not repeated here.
    RmInfoBlock b;
    b.imageGain = g.imageGain;
    b.waveGain = g.waveGain;
    b.frameCursors[0] = g.frame;
    b.imageOffset = g.imageOffset;
    b.waveOffset = g.waveOffset;
    b.BoundDisplayFields();
    // The division gives 3276; ten times that is 32760 and fits 16 bits, while 3277 would give
    // 32770.
    constexpr int kMaxMonitorGain = 32767 / 10;
    return GainInfo{std::clamp(g.monitorGain, -kMaxMonitorGain, kMaxMonitorGain),
                    b.imageGain,
                    b.waveGain,
                    b.frameCursors[0],
                    b.imageOffset,
                    b.waveOffset};
}

bool ReadFile(const std::filesystem::path& path, GainInfo& gains)
{
    // Only the first line counts, and of it only its first kMaxLine
    // characters: no more of the file is read, however large it is.
    const auto head = text::ReadHeaderText(path, kMaxLine);
    if (!head)
        return false;
    std::size_t at = 0;
    std::string_view first;
    text::NextLine(*head, at, first);
    return ParseLine(std::string(first), gains);
}

bool WriteFile(const std::filesystem::path& path, const GainInfo& gains)
{
    return text::WriteLines(path, {FormatLine(gains)}, text::LineEnd::CrLf);
}

}  // namespace gaininfo
