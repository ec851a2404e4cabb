/*
 * Turns an activation result into two CSV exports and keeps the analysis settings in a binary
 * record. Both exports begin with the same header lines and are written through WriteOrReport; the
 * line builders are separate from the writers, so the text can be had without a file.
 * EncodeActivationSetup and DecodeActivationSetup share one byte layout, so an offset changed in
 * one must change in the other. Loading replaces the caller's setup only after the whole record
 * has been accepted. File failures are reported through msg::Report and also returned as false.
 */
#include "analysis/activation/ActivationFiles.h"

#include "platform/RawFile.h"
#include "platform/AtomicFile.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <cmath>
#include <iterator>

std::string ActivationModeLine(std::int32_t mode)
{
    switch (mode) {
        case kActivationPeak: return "Threshold + Peak";
        case kActivationHalf: return "Threshold + 50%% of Vmax-Vmin";
        // Any value other than the two modes above, also an unknown one, gets this line.
        default: return "ThresHold + None";
    }
}

std::string ActivationPathName(const std::string& path, const std::string& suffix)
{
    // The cut is at the last dot: a/run.dat with _map.csv gives a/run_map.csv. A path without a
    // dot gives the suffix alone.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return suffix;
    return path.substr(0, dot) + suffix;
}

std::string ActivationExportName(bool exportToCurrentFolder, const std::string& displayName,
                                 const std::string& path, const std::string& suffix)
{
    // The display name is used whole, without cutting off an extension.
    if (exportToCurrentFolder)
        return displayName + suffix;
    return ActivationPathName(path, suffix);
}

namespace {

// Frame numbers are also given in milliseconds as frame times dt: with dt 0.5, an S of 20 prints
// as 20 Frm, 10.00 msec.
std::vector<std::string> HeaderLines(const ActivationResult& r)
{
    return {
        r.name,
        ActivationModeLine(r.mode),
        text::FormatC("SamplingTime,%.2f msec", double(r.dt)),
        text::FormatC("Start, %d Frm, %.2f msec", r.S, double(float(r.S) * r.dt)),
        text::FormatC("End, %d Frm, %.2f msec", r.L, double(float(r.L) * r.dt)),
        text::FormatC("Step, %d Frm, %.2f msec", r.step, double(float(r.step) * r.dt)),
    };
}

bool WriteOrReport(const std::filesystem::path& path, const std::vector<std::string>& lines,
                   const char* prefix)
{
    if (text::WriteLines(path, lines, text::LineEnd::CrLf))
        return true;
    msg::Report(std::string(prefix) + path.string());
    return false;
}

}  // namespace

std::vector<std::string> ActivationCsvLines(const ActivationResult& r)
{
    std::vector<std::string> lines = HeaderLines(r);
    for (int y = 0; y < r.H; ++y) {
        std::string line;
        for (int x = 0; x < r.W; ++x) {
            // Pixels are stored row by row: with W 100, x 5 in row 2 is index 205. Both arrays
            // need W times H entries.
            const std::size_t i = std::size_t(y) * r.W + x;
            const std::int32_t f = r.activationFrames[i];
            // A negative frame and a pixel outside the area mask both become -1, so the file does
            // not tell them apart. Each cell brings its own comma, the last one of a row too.
            if (f < 0 || !r.areaMask[i])
                line += "-1,";
            else
                line += text::FormatC("%.2f,", double(r.TimeMs(f)));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool WriteActivationCsv(const ActivationResult& r, const std::filesystem::path& path)
{
    return WriteOrReport(path, ActivationCsvLines(r), "Error[DLG 0524]: File can not open! ");
}

std::vector<std::string> PixelTotalCsvLines(const ActivationResult& r)
{
    std::vector<std::string> lines = HeaderLines(r);
    lines.emplace_back();
    lines.emplace_back("Time1(msec), Time2(msec), PixelTotal");
    const int a = r.S, c = r.step;
    for (std::size_t k = 0; k < r.stepCounts.size(); ++k) {
        // Inverse counts forward from S, otherwise backward from L. With S 10, L 50, step 5 and dt
        // 2, k 1 gives frame 45 and the times 90.00 and 70.00, the second measured from S; inverse
        // gives frame 15 with 30.00 and 10.00.
        const int h = r.inverse ? a + int(k) * c : r.L - int(k) * c;
        lines.push_back(text::FormatC("%.2f, %.2f, %d", double(float(h) * r.dt),
                                      double(float(h - a) * r.dt), r.stepCounts[k]));
    }
    return lines;
}

bool WritePixelTotalCsv(const ActivationResult& r, const std::filesystem::path& path)
{
    return WriteOrReport(path, PixelTotalCsvLines(r), "Error[DLG 0524]: File can not open! ");
}

std::vector<std::uint8_t> EncodeActivationSetup(const ActivationSetup& setup)
{
    const ActivationSettings& s = setup.settings;
    std::size_t size = kActivationSetupRecordSize;
    const bool poly = s.areaMode == kAreaPolygon;
    // Points beyond the limit are left out, and the stored count is the limited one, so it matches
    // the points written.
    const std::size_t count =
        std::min<std::size_t>(s.polygon.size(), std::size_t(kActivationMaxPolygon));
    // The area data follows the fixed 284 bytes: a rectangle makes 300 bytes, a polygon of 5
    // points 284 + 2 + 40 = 326, and other modes add nothing.
    if (s.areaMode == kAreaRectangle)
        size += 16;
    else if (poly)
        size += 2 + 8 * count;
    // The zero fill matters because some bytes are not written below, such as 2 and 3 or the field
    // of a path that is too long.
    std::vector<std::uint8_t> b(size, 0);
    rec::Put<std::int16_t>(b, 0, std::int16_t(s.filterSize));
    rec::Put<float>(b, 4, s.intervalMs);
    rec::Put<std::int16_t>(b, 8, s.inverse ? 1 : 0);
    rec::Put<std::int16_t>(b, 10, std::int16_t(s.threshold));
    rec::Put<std::int16_t>(b, 12, std::int16_t(s.thresholdMode));
    rec::Put<std::int16_t>(b, 14, std::int16_t(s.colorMode));
    rec::Put<std::int16_t>(b, 16, std::int16_t(s.areaMode));
    rec::Put<std::int16_t>(b, 18, s.colorBar ? 1 : 0);
    rec::Put<std::int16_t>(b, 20, s.barVertical ? 1 : 0);
    rec::Put<std::int16_t>(b, 22, s.contourLines ? 1 : 0);
    // A path that does not fit the field with its terminator is saved empty.
    if (setup.colorPath.size() < 256)
        rec::PutChars(b, 24, 256, setup.colorPath);
    rec::Put<std::int16_t>(b, 280, s.showBackImage ? 1 : 0);
    rec::Put<std::int16_t>(b, 282, std::int16_t(s.windowZoom));
    if (s.areaMode == kAreaRectangle) {
        rec::Put<std::int32_t>(b, 284, s.areaRect.left);
        rec::Put<std::int32_t>(b, 288, s.areaRect.top);
        rec::Put<std::int32_t>(b, 292, s.areaRect.right);
        rec::Put<std::int32_t>(b, 296, s.areaRect.bottom);
    } else if (poly) {
        rec::Put<std::int16_t>(b, 284, std::int16_t(count));
        for (std::size_t i = 0; i < count; ++i) {
            // Each point takes 8 bytes after the count: point 3 has x at 310 and y at 314.
            rec::Put<std::int32_t>(b, 286 + 8 * i, s.polygon[i].x());
            rec::Put<std::int32_t>(b, 290 + 8 * i, s.polygon[i].y());
        }
    }
    return b;
}

namespace {

bool In(int v, int lo, int hi) { return lo <= v && v <= hi; }
bool Flag(int v) { return v == 0 || v == 1; }

}  // namespace

bool DecodeActivationSetup(const std::vector<std::uint8_t>& b, ActivationSetup& out)
{
    if (b.size() < kActivationSetupRecordSize)
        return false;
    // Everything is collected in a local copy, so a refusal at any later check leaves out as it
    // was.
    ActivationSetup r;
    r.settings = out.settings;  // palette and unstored members stay
    ActivationSettings& s = r.settings;
    const int filter = rec::Get<std::int16_t>(b, 0);
    const float interval = rec::Get<float>(b, 4);
    const int inverse = rec::Get<std::int16_t>(b, 8);
    const int threshold = rec::Get<std::int16_t>(b, 10);
    const int mode = rec::Get<std::int16_t>(b, 12);
    const int colour = rec::Get<std::int16_t>(b, 14);
    const int area = rec::Get<std::int16_t>(b, 16);
    const int bar = rec::Get<std::int16_t>(b, 18);
    const int vertical = rec::Get<std::int16_t>(b, 20);
    const int contour = rec::Get<std::int16_t>(b, 22);
    const int back = rec::Get<std::int16_t>(b, 280);
    const int zoom = rec::Get<std::int16_t>(b, 282);
    // One value outside its range refuses the whole record; nothing is clamped to a valid value.
    if (!(filter == 1 || filter == 3 || filter == 5 || filter == 7 || filter == 9) ||
        !std::isfinite(interval) || !Flag(inverse) || !In(threshold, 0, 128) || !In(mode, 0, 2) ||
        !Flag(colour) || !In(area, 0, 2) || !Flag(bar) || !Flag(vertical) || !Flag(contour) ||
        !Flag(back) || !In(zoom, 1, 4))
        return false;
    // The path: up to its first NUL within the field.
    std::string path(reinterpret_cast<const char*>(b.data()) + 24, 256);
    // A field without a NUL keeps all 256 characters.
    const std::size_t nul = path.find('\0');
    if (nul != std::string::npos)
        path.resize(nul);
    // The size is checked before the area is read, and extra bytes behind it are accepted. A shape
    // that the record does not hold keeps the caller's values.
    if (area == kAreaRectangle) {
        if (b.size() < kActivationSetupRecordSize + 16)
            return false;
        s.areaRect = {rec::Get<std::int32_t>(b, 284), rec::Get<std::int32_t>(b, 288),
                      rec::Get<std::int32_t>(b, 292), rec::Get<std::int32_t>(b, 296)};
    } else if (area == kAreaPolygon) {
        if (b.size() < kActivationSetupRecordSize + 2)
            return false;
        const int count = rec::Get<std::int16_t>(b, 284);
        // The range test comes first, because a negative count would wrap around in the size sum
        // and could pass the second test. A count of zero is valid and gives an empty polygon.
        if (!In(count, 0, kActivationMaxPolygon) ||
            b.size() < kActivationSetupRecordSize + 2 + 8 * std::size_t(count))
            return false;
        std::vector<QPoint> poly;
        for (int i = 0; i < count; ++i) {
            const std::int32_t x = rec::Get<std::int32_t>(b, 286 + 8 * std::size_t(i));
            const std::int32_t y = rec::Get<std::int32_t>(b, 290 + 8 * std::size_t(i));
            // Region coordinates are 16-bit; anything beyond is no vertex of a region.
            if (!In(x, -32768, 32767) || !In(y, -32768, 32767))
                return false;
            poly.emplace_back(x, y);
        }
        s.polygon = std::move(poly);
    }
    s.filterSize = filter;
    s.intervalMs = interval;
    s.inverse = inverse != 0;
    s.threshold = threshold;
    s.thresholdMode = mode;
    s.colorMode = colour;
    s.areaMode = area;
    s.colorBar = bar != 0;
    s.barVertical = vertical != 0;
    s.contourLines = contour != 0;
    s.showBackImage = back != 0;
    s.windowZoom = zoom;
    r.colorPath = path;
    out = std::move(r);
    return true;
}

bool SaveActivationSetup(const ActivationSetup& setup, const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = EncodeActivationSetup(setup);
    platform::AtomicFile f(path);
    // Commit runs only after a complete write; a failure at any of the three steps gives the same
    // message and false.
    if (f.Ok() && f.Write(bytes.data(), bytes.size()) && f.Commit())
        return true;
    msg::Report("Error[DLG 0522]: File can not open! " + path.string());
    return false;
}

bool LoadActivationSetup(const std::filesystem::path& path, ActivationSetup& out)
{
    // The record with the largest area is 284 + 2 + 800 bytes.
    const auto head =
        RawFile::ReadHead(path, kActivationSetupRecordSize + 2 + 8 * kActivationMaxPolygon);
    if (!head) {
        msg::Report("Error[DLG 0523]: File can not open! " + path.string());
        return false;
    }
    // The decoder judges whether the bytes read suffice for the stored area mode. Its refusal gets
    // a different message from an unreadable file, and out is unchanged in both cases.
    if (!DecodeActivationSetup(*head, out)) {
        msg::Report("Error[DLG 0528]: file format error! " + path.string());
        return false;
    }
    return true;
}
