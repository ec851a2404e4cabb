// The region of interest of the live image as the "ROI Monitor" window types
// it and as the acquisition window drags it: the checks of the typed corners,
// centre and radius with their error texts, and the handles on the image.
#pragma once

#include "acquisition/AcqWindowModel.h"

#include <optional>
#include <string>
#include <string_view>

// An edit read as an unsigned number (leading blanks, then digits); a sign
// or no digit does not read.
std::optional<int> ReadUnsignedText(std::string_view text);

// Rectangle "Set" on a w x h image: the error text of the first edit that is
// not a pixel of the image ("Error:Left-Top(X)", "Error:Left-Top(Y)",
// "Error:Right-Bottom(X)", "Error:Right-Bottom(Y)"), or "" when the corners
// were stored (in order: left <= right, top <= bottom).
std::string SetRoiRectangle(AcqRoi& roi, int w, int h, std::string_view left, std::string_view top,
                            std::string_view right, std::string_view bottom);
// Circle "Set": "Error:Center(X)", "Error:Center(Y)", "Error:Raduis(0-25)"
// (radius above 25, or the circle not inside the image), or "" when stored.
std::string SetRoiCircle(AcqRoi& roi, int w, int h, std::string_view cx, std::string_view cy,
                         std::string_view radius);

// The handle under a press at client (mx, my): 3 the circle's centre (within
// 5 pixels), 1 the first corner, 2 the second (within 4); 0 none.
int PickRoiHandle(const AcqRoi& roi, const AcqImageGeometry& g, int mx, int my);
// Moves a handle to the image pixel under (mx, my); true when the region
// changed. The centre moves only while the circle's square stays on the
// displayed image; a corner move keeps the corners in order.
bool DragRoiHandle(AcqRoi& roi, const AcqImageGeometry& g, int handle, int mx, int my);
