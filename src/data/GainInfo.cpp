#include "data/GainInfo.h"

#include "data/RmRecords.h"
#include "platform/TextFile.h"

#include <algorithm>

#include <cstdio>

namespace gaininfo {

std::string FormatLine(const GainInfo& g)
{
    return text::FormatC("%d,%d,%d,%d,%d,%d", g.monitorGain, g.imageGain, g.waveGain, g.frame,
                         g.imageOffset, g.waveOffset);
}

bool ParseLine(const std::string& line, GainInfo& gains)
{
    std::string first = line.size() > 1024 ? line.substr(0, 1024) : line;
    int v[6] = {gains.monitorGain, gains.imageGain,   gains.waveGain,
                gains.frame,       gains.imageOffset, gains.waveOffset};
    const int n =
        std::sscanf(first.c_str(), "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    if (n <= 0)
        return false;
    gains = GainInfo{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

GainInfo Bounded(const GainInfo& g)
{
    RmInfoBlock b;
    b.imageGain = g.imageGain;
    b.waveGain = g.waveGain;
    b.frameCursors[0] = g.frame;
    b.imageOffset = g.imageOffset;
    b.waveOffset = g.waveOffset;
    b.BoundDisplayFields();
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
    const auto lines = text::ReadLines(path);
    if (!lines)
        return false;
    return ParseLine(lines->empty() ? std::string() : lines->front(), gains);
}

bool WriteFile(const std::filesystem::path& path, const GainInfo& gains)
{
    return text::WriteLines(path, {FormatLine(gains)}, text::LineEnd::CrLf);
}

}  // namespace gaininfo
