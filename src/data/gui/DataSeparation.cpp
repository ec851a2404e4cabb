/*
 * Cuts two areas out of a measurement and does the integer geometry needed to place and drag them.
 * ClientRect takes an area from region pixels to dialog coordinates, PullInside holds it within
 * the image, and AreaFromClient takes it back. SeparateAndSave turns the final areas into two
 * files by changing the measurement's own geometry for each write.
 */
#include "data/gui/DataSeparation.h"

#include "data/CRmData.h"
#include "data/ImageZoom.h"

#include <algorithm>

namespace datasep {

int ToClient(int v, int zoom)
{
    return 10 + imagezoom::ToScreen(v, zoom);
}

// Shrinking loses pixels, so the way back is not exact: at zoom -4, 103 is shown at 35, and 35
// gives 100.
int FromClient(int c, int zoom)
{
    return imagezoom::ToImage(c - 10, zoom);
}

SepRect ClientRect(const SepRect& a, int zoom)
{
    return {ToClient(a.left, zoom), ToClient(a.top, zoom), ToClient(a.right, zoom),
            ToClient(a.bottom, zoom)};
}

SepRect AreaFromClient(const SepRect& c, int zoom)
{
    return {FromClient(c.left, zoom), FromClient(c.top, zoom), FromClient(c.right, zoom),
            FromClient(c.bottom, zoom)};
}

int InitialWidth(int regionWidth)
{
    return regionWidth / 2 - 4;
}

int InitialHeight(int regionHeight)
{
    return regionHeight - 8;
}

Areas InitialAreas(int w, int h)
{
    // The right area starts at w minus the common width, so both are equally wide for odd w too: w
    // = 101 gives 4 to 50 and 55 to 101, each 46 wide.
    return {{4, 4, w / 2, h - 4}, {w - (w / 2 - 4), 4, w, h - 4}};
}

Areas AreasForSize(int w, int h, int width, int height)
{
    width = std::min(width, w);
    height = std::min(height, h);
    // The areas overlap when the width is more than half of w: w = 100 and width = 70 give 0 to 70
    // and 30 to 100.
    return {{0, 0, width, height}, {w - width, h - height, w, h}};
}

namespace {

// One axis of the pull-back: [lo, hi) of a client extent `size`.
void PullAxis(int& lo, int& hi, int size, int regionSize, int zoom)
{
    const int start = 10;
    const int end = 10 + imagezoom::ToScreen(regionSize, zoom);
    if (lo < start) {
        lo = start;
        hi = start + size;
    }
    // With a region of 100 at zoom 1 the end is 110, so a 20 wide extent reaching 115 is moved to
    // 89 and 109.
    if (hi >= end) {
        hi = end - 1;
        lo = hi - size;
    }
}

}  // namespace

SepRect PullInside(const SepRect& client, const SepRect& area, int w, int h, int zoom)
{
    SepRect r = client;
    const int sizeX = imagezoom::ToScreen(area.Width(), zoom);
    const int sizeY = imagezoom::ToScreen(area.Height(), zoom);
    PullAxis(r.left, r.right, sizeX, w, zoom);
    PullAxis(r.top, r.bottom, sizeY, h, zoom);
    return r;
}

std::string PartName(const std::string& path, int part)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    std::string stem = path;
    // A dot before the last slash belongs to a folder: "a.b/rec" keeps its whole path and becomes
    // "a.b/rec_p1.gsd".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem = path.substr(0, dot);
    return stem + (part == 1 ? "_p1.gsd" : "_p2.gsd");
}

int StoredWidth(int areaWidth)
{
    // 45 to 48 all give 48.
    return (areaWidth + 3) / 4 * 4;
}

std::vector<std::string> SeparateAndSave(CRmData& data, const Areas& areas, const std::string& name1,
                                         const std::string& name2)
{
    const std::string savedPath = data.GetPath();
    const std::int32_t savedState = data.m_state;
    const RmGeometry savedGeometry = data.m_geometry;
    const std::string savedExtension = data.m_extension;
    const std::int16_t savedDualMode = data.m_dualMode;
    std::vector<std::string> written;
    const SepRect* parts[2] = {&areas.red, &areas.blue};
    const std::string* names[2] = {&name1, &name2};
    for (int k = 0; k < 2; ++k) {
        const SepRect& a = *parts[k];
        // Each part starts from the saved geometry; otherwise the second area's offset would be
        // added to the first one's.
        data.m_geometry = savedGeometry;
        data.m_geometry.roiX = std::int16_t(savedGeometry.roiX + a.left);
        data.m_geometry.roiY = std::int16_t(savedGeometry.roiY + a.top);
        data.m_geometry.roiHeight = std::int16_t(a.Height());
        data.m_geometry.roiWidth = std::int16_t(StoredWidth(a.Width()));
        // Both writers give back the full path they wrote.
        std::string name = *names[k];
        const std::int32_t ok = a.Width() % 4 != 0
                                    ? data.SaveGsdPadded(*names[k], a.Width(), StoredWidth(a.Width()), &name)
                                    : data.SaveGsd(name, 1);
        if (ok)
            written.push_back(name);
    }
    data.SetPath(savedPath);
    data.m_geometry = savedGeometry;
    data.m_state = savedState;
    data.m_extension = savedExtension;
    data.m_dualMode = savedDualMode;
    return written;
}

}  // namespace datasep
