// The rules of "Data Separate" (CDlgDataSep) without widgets: the two areas
// cut out of a measurement, their place in the dialog at the measurement's
// zoom, the pull-back of a dragged area into the image, and the separation
// itself, which writes each area as a measurement file of its own.
//
// Areas are in region pixels (left, top, right, bottom; right and bottom
// exclusive). A region coordinate v is shown at the dialog coordinate
// 10 + z v when the zoom z is 1 or more and 10 - v / z (integer division)
// when it is less than 0; back by (c - 10) / z, or -z (c - 10). A zoom of 0
// counts as 1.
#pragma once

#include <string>
#include <vector>

class CRmData;

struct SepRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const SepRect&) const = default;
};

namespace datasep {

int ToClient(int v, int zoom);
int FromClient(int c, int zoom);
// An area's rectangle in the dialog and back.
SepRect ClientRect(const SepRect& area, int zoom);
SepRect AreaFromClient(const SepRect& client, int zoom);

struct Areas {
    SepRect red;   // area 1, part 1
    SepRect blue;  // area 2, part 2
};

// On opening: (4, 4, W/2, H-4) and (W - (W/2 - 4), 4, W, H - 4); the edits
// show W/2 - 4 and H - 8.
Areas InitialAreas(int regionWidth, int regionHeight);
int InitialWidth(int regionWidth);
int InitialHeight(int regionHeight);
// After the size edits changed (width held to W, height to H): area 1 at
// the top left, area 2 at the bottom right.
Areas AreasForSize(int regionWidth, int regionHeight, int width, int height);

// A dragged area's dialog rectangle pulled back inside the image, its size
// kept: an edge before the image's start moves to it, an edge at or beyond
// its end to one pixel inside.
SepRect PullInside(const SepRect& client, const SepRect& area, int regionWidth, int regionHeight,
                   int zoom);

// The names of the two parts: the path without its last extension followed
// by "_p1.gsd" and "_p2.gsd".
std::string PartName(const std::string& path, int part);

// The region width a part is stored with: the area width rounded up to a
// multiple of 4.
int StoredWidth(int areaWidth);

// Writes both parts: for each area the measurement's region is moved onto
// it and written (padded when its width is not a multiple of 4); afterwards
// the measurement's path, state, geometry, extension and dual mode are put
// back. Write errors are reported by the writers; the second part is
// written whatever became of the first. Returns the full paths of the .gsd
// files written, as the writers named them (a name without ".gsd" gets it,
// the pair rule of gsd::DataFilePath), in part order; a part not written is
// left out.
std::vector<std::string> SeparateAndSave(CRmData& data, const Areas& areas, const std::string& name1,
                                         const std::string& name2);

}  // namespace datasep
