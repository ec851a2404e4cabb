/*
 * Turns a typed list into frame numbers, maps zooms to list entries and back, and writes one
 * picture file for each requested frame. The export drives the measurement's main image with a
 * changed copy of the display block, copies the result into a 24-bit buffer, stamps it if asked
 * and saves it. The main image is shared, so it must get the measurement's own block back before
 * the export returns.
 */
#include "export/ImagesByFrame.h"

#include "export/ExportFrameImage.h"
#include "export/MovieExport.h"

#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <cctype>
#include <cstring>

namespace exporting {
namespace {

// sscanf "%d": leading blanks, a sign, digits; the rest ignored.
bool ReadInt(std::string_view s, std::int32_t& v)
{
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
        return false;
    std::int64_t n = 0;
    // The cap at 2^40 keeps a long digit run from overflowing, yet lies beyond the 32-bit range,
    // so "99999999999" still clamps to INT32_MAX below.
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
        n = std::min<std::int64_t>(n * 10 + (s[i] - '0'), std::int64_t(1) << 40);
    n = neg ? -n : n;
    v = std::int32_t(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX));
    return true;
}

}  // namespace

std::vector<std::int32_t> ParseFrameList(const std::string& listText)
{
    std::vector<std::int32_t> frames;
    std::string_view rest = listText;
    std::size_t end;
    while ((end = rest.find("\r\n")) != std::string_view::npos) {
        std::int32_t v = 0;
        const bool ok = ReadInt(rest.substr(0, end), v);
        // The line is removed before the failure test, so "1\r\nx\r\n7\r\n9" stops at "x" with
        // "7\r\n9" left, and the read after the loop adds 7: the result is 1, 7.
        rest.remove_prefix(end + 2);
        if (!ok)
            break;
        frames.push_back(v);
    }
    // Also reads a last line without a line end; after a final "\r\n" the rest is empty and adds
    // nothing.
    std::int32_t v = 0;
    if (ReadInt(rest, v))
        frames.push_back(v);
    return frames;
}

int ZoomListIndex(std::int32_t zoom)
{
    switch (zoom) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 3;
    case 6: return 4;
    case 8: return 5;
    default: return 2;
    }
}

std::int16_t ZoomOfListIndex(int index)
{
    // Must stay in step with the cases of ZoomListIndex; an index outside 0 to 5 gives zoom 1.
    constexpr std::int16_t zooms[] = {1, 2, 3, 4, 6, 8};
    return index >= 0 && index < 6 ? zooms[index] : 1;
}

std::string FolderOfPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ImageByFrameFileName(const ImagesByFrameSettings& s, const std::string& title,
                                 std::int32_t frame)
{
    return s.folder + "/" + title + text::FormatC("-%05dfrm.", frame) + (s.format == 1 ? "jpg" : "bmp");
}

bool ExportImagesByFrame(CRmData& d, const ImagesByFrameSettings& s,
                         const std::vector<std::int32_t>& frames, const QFont& font,
                         std::string& statusText)
{
    CRmImg* img = d.GetMainImage();
    RmInfoBlock working = d.m_info;
    working.zoom = s.zoom;
    // The smooth-zoom picture holds at most 4 x 4 times the ROI.
    working.interpolation = (s.zoom == 6 || s.zoom == 8) ? 0 : s.smoothZoom;
    ExportFrameImage image(QSize(s.zoom * d.m_geometry.roiWidth, s.zoom * d.m_geometry.roiHeight), 24);
    if (!img || image.width <= 0 || image.height <= 0) {
        msg::Report("Error[VIEW 0186]: 24bpp image create error");
        return false;
    }
    std::string last;
    bool ok = true;
    for (std::int32_t t : frames) {
        last = ImageByFrameFileName(s, d.m_title, t);
        working.frameCursors[0] = t;
        img->SetFrameFromList(working, 1);
        // Without smoothing the unzoomed bitmap is enlarged here, so a 100 x 80 ROI at zoom 8
        // becomes 800 x 640.
        const DibBuffer picture = working.interpolation
                                      ? img->GetZoomedBitmap()
                                      : img->GetBitmap().StretchNearest(image.width, image.height);
        for (int y = 0; y < image.height && y < picture.Height(); ++y)
            std::memcpy(image.Row(y), picture.Row(y), std::size_t(std::min(image.width, picture.Width())) * 3);
        if (s.textMode == 1)
            StampExportText(image, text::FormatC("%d", t), s.textCorner, font);
        else if (s.textMode == 2)
            StampExportText(image, text::FormatC("%.2fms", double(float(t - working.t0Frame) * d.m_geometry.samplingTime)),
                            s.textCorner, font);
        const std::string error = SaveExportImage(image, last);
        if (!error.empty()) {
            msg::Report("Error[VIEW 0187]:Save image failed:\n" + error);
            ok = false;
            // Leaves the loop rather than the function, so that the main image is still put back
            // below.
            break;
        }
    }
    // The main image goes back to the measurement's own block before the
    // working copy goes away.
    img->SetFrameFromList(d.m_info, 1);
    if (ok)
        statusText = text::FormatC("%s --( %d num ) ", last.c_str(), int(frames.size()));
    return ok;
}

}  // namespace exporting
