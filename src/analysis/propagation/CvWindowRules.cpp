/*
 * Stateless functions that turn a direction, a scroll action, a click or a pixel's table values
 * into what the conduction velocity window shows. The table form of the read-out only looks the
 * values up; the value form builds the text.
 */
#include "analysis/propagation/CvWindowRules.h"

#include "analysis/propagation/ConductionVelocity.h"
#include "platform/TextFile.h"

#include <algorithm>

using processing::ScrollCode;

CvArrowColour CvArrowColourOf(double a)
{
    if (a > 0 && a <= 90)
        return CvArrowColour::Green;
    if (a > 90 && a <= 180)
        return CvArrowColour::Yellow;
    if (a > -180 && a <= -90)
        return CvArrowColour::Red;
    // Also takes whatever the three ranges leave, such as the 999 that marks a pixel without
    // direction.
    return CvArrowColour::Blue;
}

int StepCvScroll(int position, ScrollCode code, int thumb, int lo, int hi)
{
    switch (code) {
        case ScrollCode::LineUp: return std::max(position - 1, lo);
        case ScrollCode::LineDown: return std::min(position + 1, hi);
        // The strict test keeps paging off the end itself: with lo = 0, position 11 goes to 1 but
        // 10 stays.
        case ScrollCode::PageUp: return position - lo > 10 ? position - 10 : position;
        case ScrollCode::PageDown: return hi - position > 10 ? position + 10 : position;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack: return std::clamp(thumb, lo, hi);
        default: return position;
    }
}

int SnapToCvGrid(int p, int spacing)
{
    // A spacing of 0 or less would break the division. With spacing 5, p = 7 gives 5 and p = 8
    // gives 10.
    spacing = std::max(spacing, 1);
    return spacing * ((p + spacing / 2) / spacing);
}

std::string CvReadOut(const CvTables& t, int mode, int px, int py, bool selection)
{
    const std::size_t i = t.Index(py, px);
    return CvReadOut(mode, px, py, t.activation[i], t.speed[i], t.angle[i], selection);
}

std::string CvReadOut(int mode, int px, int py, int activation, double speed, double angle,
                      bool selection)
{
    if (activation == -1)
        return text::FormatC("px= (%3d,%3d) -----------------------------------------------------",
                             px, py);
    std::string s = text::FormatC("px= (%3d,%3d), speed= %.1f(pix / frm), angle= %.1f, ", px, py,
                                  speed, angle);
    if (mode == 1)
        s += text::FormatC("50%%Max-Min= %dfrm ", activation);
    else
        s += text::FormatC(selection ? "Peak= %dfrm     " : "Peak= %dfrm  ", activation);
    return s;
}
