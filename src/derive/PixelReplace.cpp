/*
 * Computes a substitute time course for one ROI pixel from its neighbours, writes a course into a
 * pixel or copies the pixel back from another measurement, and formats, parses and saves history
 * lines of points. ROI coordinates become full-frame offsets by adding the ROI corner, and a
 * pixel's samples lie one whole image (width x height) apart in m_frames. Computing a curve
 * changes nothing; ReplacePixel is the separate step that stores it. The pixel functions ignore a
 * point outside the ROI without a message.
 */
#include "derive/PixelReplace.h"

#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "view/DataNaming.h"

#include <algorithm>
#include <cstdio>

namespace derive {

std::int16_t NeighbourAverage(const std::vector<std::int16_t>& values)
{
    if (values.empty())
        return 0;
    // Eight 16-bit neighbours cannot overflow the 32-bit sum. Values 1, 2, 2 give 5 / 3 + 0.5 =
    // 2.17, stored as 2.
    std::int32_t sum = 0;
    for (std::int16_t v : values) sum += v;
    return std::int16_t(std::int32_t(float(sum) / float(values.size()) + 0.5f));
}

std::int16_t NeighbourMedian(std::vector<std::int16_t> values)
{
    if (values.empty())
        return 0;
    // The single pass carries the largest value to the end, so the result depends on the input
    // order: 5, 1, 4, 2, 3 becomes 1, 4, 2, 3, 5, and element 5 / 2 = 2 holds 2.
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
        if (values[i + 1] < values[i])
            std::swap(values[i], values[i + 1]);
    return values[values.size() / 2];
}

std::vector<std::int16_t> ComputeReplacementCurve(const CRmData& data, std::int32_t x,
                                                  std::int32_t y, bool average)
{
    const RmGeometry& g = data.m_geometry;
    const std::int32_t F = g.frameCount;
    std::vector<std::int16_t> curve(std::size_t(std::max(0, F)), 0);
    if (!data.m_frames || x < 0 || y < 0 || x >= g.roiWidth || y >= g.roiHeight)
        return curve;
    const std::size_t image = std::size_t(g.width) * std::size_t(g.height);
    std::vector<std::size_t> at;  // neighbour offsets in row order
    // The bounds cut the 3 x 3 square at the ROI edges: 8 neighbours inside, 3 in a corner, none
    // in a 1 x 1 ROI, where the curve is 0. The offsets hold for every frame, so they are found
    // once.
    for (std::int32_t r = std::max(y - 1, 0); r <= std::min(y + 1, g.roiHeight - 1); ++r)
        for (std::int32_t c = std::max(x - 1, 0); c <= std::min(x + 1, g.roiWidth - 1); ++c)
            if (r != y || c != x)
                at.push_back(std::size_t(g.roiY + r) * std::size_t(g.width) +
                             std::size_t(g.roiX + c));
    std::vector<std::int16_t> values(at.size());
    for (std::int32_t k = 0; k < F; ++k) {
        const std::int16_t* frame = data.m_frames + std::size_t(k) * image;
        for (std::size_t i = 0; i < at.size(); ++i) values[i] = frame[at[i]];
        curve[std::size_t(k)] = average ? NeighbourAverage(values) : NeighbourMedian(values);
    }
    return curve;
}

void ReplacePixel(CRmData& data, std::int32_t x, std::int32_t y,
                  const std::vector<std::int16_t>& curve)
{
    const RmGeometry& g = data.m_geometry;
    if (!data.m_frames || x < 0 || y < 0 || x >= g.roiWidth || y >= g.roiHeight)
        return;
    const std::size_t image = std::size_t(g.width) * std::size_t(g.height);
    const std::size_t p = std::size_t(g.roiY + y) * std::size_t(g.width) + std::size_t(g.roiX + x);
    // A curve shorter than the recording leaves the later frames as they are.
    const std::size_t n = std::min<std::size_t>(curve.size(), g.frameCount);
    for (std::size_t k = 0; k < n; ++k) data.m_frames[k * image + p] = curve[k];
}

void RestorePixel(CRmData& data, const CRmData& source, std::int32_t x, std::int32_t y)
{
    const RmGeometry& g = data.m_geometry;
    const RmGeometry& s = source.m_geometry;
    if (!data.m_frames || !source.m_frames || x < 0 || y < 0 || x >= g.roiWidth ||
        y >= g.roiHeight || x >= s.roiWidth || y >= s.roiHeight)
        return;
    const std::size_t image = std::size_t(g.width) * std::size_t(g.height);
    const std::size_t simage = std::size_t(s.width) * std::size_t(s.height);
    const std::size_t p = std::size_t(g.roiY + y) * std::size_t(g.width) + std::size_t(g.roiX + x);
    // The source gets its own offset and image size because its width and ROI corner may differ
    // from those of `data`.
    const std::size_t sp = std::size_t(s.roiY + y) * std::size_t(s.width) + std::size_t(s.roiX + x);
    const std::size_t n = std::min<std::size_t>(g.frameCount, s.frameCount);
    for (std::size_t k = 0; k < n; ++k)
        data.m_frames[k * image + p] = source.m_frames[k * simage + sp];
}

std::pair<std::int32_t, std::int32_t> InitialReplacePoint(const CRmData& data)
{
    const RmGeometry& g = data.m_geometry;
    // The inner max keeps the upper bound from falling below 0, which clamp requires; an empty ROI
    // gives point 0, 0.
    const std::int32_t x = std::clamp<std::int32_t>(g.roiWidth / 2, 0, std::max(0, g.roiWidth - 1));
    const std::int32_t y = std::clamp<std::int32_t>(g.height / 2, 0, std::max(0, g.roiHeight - 1));
    return {x, y};
}

std::string ReplaceHistoryLine(std::int32_t x, std::int32_t y)
{
    return text::FormatC("%3d, %3d", x, y);
}

std::optional<std::pair<std::int32_t, std::int32_t>> ParseReplaceHistoryLine(
    const std::string& line)
{
    int x = 0, y = 0;
    // %d skips the padding blanks, so "  5,  12" reads back as 5 and 12. The range is not checked
    // here.
    if (std::sscanf(line.c_str(), "%d, %d", &x, &y) != 2)
        return std::nullopt;
    return std::make_pair(x, y);
}

std::string ReplaceHistoryFileName(bool currentFolder, const std::string& displayName,
                                   const std::string& path)
{
    return view::ExportBaseNameBeforeDot(displayName, path, currentFolder) + "-ReplacePix.csv";
}

bool SaveReplaceHistory(const std::string& path, const std::vector<std::string>& lines)
{
    if (!text::WriteLines(path, lines, text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 656]: File can not open! " + path);
        return false;
    }
    return true;
}

}  // namespace derive
