/*
 * Translates both ways between a display record and a page of controls. ShowDataSettings turns the
 * record into positions, labels and enabled states, and repairs out-of-range fields in the record
 * and geometry on the way. For user input, ScrollVertical or ScrollFrame first computes a
 * position; ApplyVertical, SetStart or SetEnd then writes it into the record. Several vertical
 * bars run upside down (position = constant - value), so the constants in ShowDataSettings and
 * ApplyVertical must stay in step. Nothing is remembered between calls except what the caller's
 * record and geometry hold.
 */
#include "view/ControlPageRules.h"

#include "data/RmRecords.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "view/GainScales.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace view::control {

namespace {

// A whole-text integer (leading blanks allowed, trailing blanks and line
// ends ignored); false for anything else.
bool ReadInteger(const std::string& text, long long& out)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s == '\0')
        return false;
    char* end = nullptr;
    // strtoll sets errno only on overflow and never clears it, so an old ERANGE would reject a
    // good number.
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    // end == s means that no digit was read, as in "abc".
    if (end == s || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    if (*end != '\0')
        return false;
    // Written only on success; on failure the caller's value stays as it was.
    out = v;
    return true;
}

}  // namespace

std::string SpatialLabel(int radius, bool circle)
{
    if (circle)
        return text::FormatC("r=%d", radius);
    // Radius 1 gives "3x3", radius 2 "5x5": the centre pixel plus the radius on both sides.
    return text::FormatC("%dx%d", 2 * radius + 1, 2 * radius + 1);
}

std::string TitleFontLabel(const RmInfoBlock& record)
{
    const int h = record.titleFont.Height();
    return text::FormatC("[ %s ] [ %d inch]", record.titleFont.FaceName().c_str(), h < 0 ? -h : h);
}

std::string CursorLabel(std::int32_t frame)
{
    return frame < 0 ? std::string(" ") : text::FormatC("%3d", frame);
}

PageState ShowDataSettings(RmInfoBlock& r, RmGeometry& g)
{
    PageState s;
    const int n = g.frameCount;
    s.frameCount = n;
    s.barMax = n > 0 ? n - 1 : 0;
    auto clampBar = [&](long long v) { return int(v < 0 ? 0 : (v > s.barMax ? s.barMax : v)); };

    // The active cursor is number cursorCount, at index cursorCount - 1. The repair must come
    // before the lookup below, since a count of 0 would index before the array.
    if (r.cursorCount < 1 || r.cursorCount > 4)
        r.cursorCount = 1;
    // An unused cursor (-1) shows at position 0, while the record keeps its -1.
    s.cursorPos = clampBar(r.frameCursors[std::size_t(r.cursorCount - 1)]);
    s.startPos = clampBar(r.startFrame);
    // Only the display is limited: an end frame of 511 with 128 frames shows as 127 and stays 511
    // in the record.
    s.endPos = r.endFrame >= s.barMax ? s.barMax : int(r.endFrame);

    s.imageGainPos = GetPosForWaveGain(r.imageGain);
    s.imageGainLabel = text::FormatC("%3d", r.imageGain);
    s.waveGainPos = GetPosForWaveGain(r.waveGain);
    s.waveGainLabel = text::FormatC("%3d", r.waveGain);
    s.analogGainPos = GetPosForAnalogGain(r.analogGain);
    s.analogGainLabel = text::FormatC("%.1f", r.analogGain / 10.0);
    // A larger threshold sits higher on the bar: 20 gives position 108, and ApplyVertical gets 20
    // back as 128 - 108.
    s.thresholdPos = 128 - r.threshold;
    s.thresholdLabel = text::FormatC("%3d", r.threshold);
    s.monitorGainPos = GetPosForMonitorGain(r.monitorGain);
    s.monitorGainLabel = text::FormatC("%.1f", r.monitorGain / 10.0);
    s.timeConstantPos = 11 - r.waveFilterTime;
    s.timeConstantLabel = text::FormatC("%3d", r.waveFilterTime);
    s.spatialPos = 25 - r.spatialRadius;
    s.spatialLabel = SpatialLabel(r.spatialRadius, r.circle != 0);
    s.softCubic = r.softCubic != 0;
    s.filterItem = r.filterMode - 1;

    for (int k = 0; k < 4; ++k)
        s.cursorLabels[k] = CursorLabel(r.frameCursors[std::size_t(k)]);

    // Steps 1 to 10 are kept, anything above becomes 100, so 25 turns into 100. This must precede
    // the item below, which takes step - 1 for all but 100.
    if (r.movieStep < 1)
        r.movieStep = 1;
    if (r.movieStep > 10)
        r.movieStep = 100;
    s.stepItem = r.movieStep == 100 ? 10 : r.movieStep - 1;

    s.regionOn = r.regionFrame >= 0;
    s.regionButton = s.regionOn ? "clear" : "region Set";
    s.regionLabel = s.regionOn ? text::FormatC("%d frm", r.regionFrame) : std::string(11, ' ');

    // Item 3 is both the match for 400 and the fallback, so an unlisted size such as 250 ends up
    // as 400 in the record too.
    s.waveSizeItem = 3;
    for (int i = 0; i < 4; ++i)
        if (r.waveSize == kWaveSizes[i])
            s.waveSizeItem = i;
    if (s.waveSizeItem == 3)
        r.waveSize = 400;

    s.zoomItem = -1;
    for (int i = 0; i < 8; ++i)
        if (r.zoom == kZoomValues[i])
            s.zoomItem = i;
    // An unlisted zoom would leave the combo box without a selection; item 1 and zoom 2 are set
    // together so that box and record agree.
    if (s.zoomItem < 0) {
        s.zoomItem = 1;
        r.zoom = 2;
    }
    // Checked after the zoom repair, so that it sees the final zoom. Interpolation is switched off
    // in the record as well as disabled on the page.
    if (r.zoom == 6 || r.zoom == 8) {
        r.interpolation = 0;
        s.interpolationEnabled = false;
    }

    s.analogDetail = r.analogDetail == 1;

    const int flags = r.divFlags;
    // Bit 0 disables the wave gain, bit 1 the End controls, bit 4 both gains;
    // bit 4 is applied last, so it alone decides the wave gain in the end.
    s.endEnabled = (flags & 2) == 0;
    s.imageGainEnabled = (flags & 16) == 0;
    s.waveGainEnabled = s.imageGainEnabled;

    // Frame 0 stands for "no mark". With 128 frames a mark at 127 stays, one at 128 is erased from
    // the geometry.
    if (g.personalMarkFrame == 0 || g.personalMarkFrame >= n) {
        g.personalMarkFrame = 0;
        s.personalMarkLabel = " ";
    } else {
        s.personalMarkLabel = text::FormatC("PM=%d frm", int(g.personalMarkFrame));
    }
    s.titleFontLabel = TitleFontLabel(r);
    return s;
}

void MakeNeutralRecord(RmInfoBlock& r, RmGeometry& g)
{
    // Resetting first gives the fields not named below their default values instead of leftovers
    // from an earlier measurement.
    r = RmInfoBlock{};
    r.cursorCount = 1;
    r.frameCursors = {1, -1, -1, -1, -1, -1, -1, -1};
    r.startFrame = 0;
    r.endFrame = 511;
    r.imageGain = 50;
    r.waveGain = 50;
    r.threshold = 20;
    r.monitorGain = 10;
    r.analogGain = 1;
    r.pseudoColor = 1;
    r.waveFilterTime = 1;
    r.spatialRadius = 1;
    r.filterMode = 2;
    r.regionFrame = -1;
    r.frameLine = 1;
    r.thresholdLine = 1;
    r.pointerLine = 1;
    g = RmGeometry{};
    g.frameCount = 128;
}

BarLimits LimitsOf(Bar bar)
{
    // Order: lower, upper, page up above, page down below. For the image gain, page down from 35
    // gives 45, but from 36 does nothing. The time constant's page limits, 11 and 0, cannot be met
    // by positions 1 to 10.
    switch (bar) {
    case Bar::MonitorGain: return {0, 55, 10, 45};
    case Bar::Threshold: return {0, 128, 10, 118};
    case Bar::ImageGain:
    case Bar::WaveGain: return {0, 46, 10, 36};
    case Bar::Spatial: return {0, 25, 10, 15};
    case Bar::TimeConstant: return {1, 10, 11, 0};
    case Bar::AnalogGain: return {0, 117, 10, 107};
    }
    return {0, 0, 0, 0};
}

int ScrollVertical(Bar bar, int p, ScrollCode code, int thumb)
{
    return ScrollWithin(LimitsOf(bar), p, code, thumb);
}

std::string ApplyVertical(Bar bar, int p, RmInfoBlock& r)
{
    // Each case reverses the matching formula of ShowDataSettings and builds the label from the
    // stored value, not from the position.
    switch (bar) {
    case Bar::MonitorGain:
        r.monitorGain = std::int16_t(GetMonitorGainForPos(p));
        return text::FormatC("%.1f", r.monitorGain / 10.0);
    case Bar::Threshold:
        r.threshold = 128 - p;
        return text::FormatC("%3d", r.threshold);
    case Bar::ImageGain:
        r.imageGain = GetWaveGainForPos(p);
        return text::FormatC("%3d", r.imageGain);
    case Bar::WaveGain:
        r.waveGain = GetWaveGainForPos(p);
        return text::FormatC("%3d", r.waveGain);
    case Bar::Spatial:
        r.spatialRadius = 25 - p;
        return SpatialLabel(r.spatialRadius, r.circle != 0);
    case Bar::TimeConstant:
        r.waveFilterTime = 11 - p;
        return text::FormatC("%3d", r.waveFilterTime);
    case Bar::AnalogGain:
        r.analogGain = std::int16_t(GetAnalogGainForPos(p));
        // "%g" drops a trailing zero: a stored 20 reads "2" here but "2.0" in ShowDataSettings.
        return text::FormatC("%g", r.analogGain / 10.0);
    }
    return {};
}

int ScrollFrame(int p, ScrollCode code, int thumb, int n)
{
    int q = p;
    switch (code) {
    case ScrollCode::LineUp: q = p > 0 ? p - 1 : p; break;
    // With 128 frames, line down goes from 125 to 126 and stops; page down last works from 116,
    // also to 126. Only the thumb reaches 127.
    case ScrollCode::LineDown: q = p < n - 2 ? p + 1 : p; break;
    case ScrollCode::PageUp: q = p > 10 ? p - 10 : p; break;
    case ScrollCode::PageDown: q = p < n - 11 ? p + 10 : p; break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: q = thumb; break;
    case ScrollCode::Other: break;
    }
    // The upper limit comes first: with no frames it gives -1, which the lower limit then lifts to
    // 0.
    if (q > n - 1)
        q = n - 1;
    return q < 0 ? 0 : q;
}

int ParseFrameEdit(const std::string& text, int n)
{
    long long v = 0;
    // The range is tested on the long long, before narrowing to int could wrap a large number into
    // a valid frame.
    if (!ReadInteger(text, v) || v < 0 || v >= n)
        return 0;
    return int(v);
}

int ParseUnsigned(const std::string& text)
{
    long long v = 0;
    if (!ReadInteger(text, v) || v < 0 || v > 0x7fffffff)
        return 0;
    return int(v);
}

int ParseOffset(const std::string& text, bool* ok)
{
    long long v = 0;
    const bool good = ReadInteger(text, v) && v >= INT32_MIN && v <= INT32_MAX;
    // Since 0 is also a valid offset, ok is the only way to tell a typed 0 from unreadable text.
    if (ok)
        *ok = good;
    return good ? int(v) : 0;
}

bool SetStart(RmInfoBlock& r, const RmGeometry& g, int start, bool fromBar)
{
    const std::uint16_t oldEnd = r.endFrame;
    r.startFrame = std::uint16_t(start);
    if (r.startFrame >= r.endFrame)
        r.endFrame = r.startFrame;
    // The fixed span overrides the end set above, and only for moves of the bar. Start 10, divTime
    // 20 and samplingTime 5 give 10 + 20 * 10 / 5 = 50.
    if (fromBar && (r.divFlags & 2) != 0) {
        const int n = g.frameCount;
        long long end = start;
        if (g.samplingTime > 0)
            end += TruncF(r.divTime * 10.0f / g.samplingTime);
        if (end > n - 1)
            end = n - 1;
        if (end < 0)
            end = 0;
        r.endFrame = std::uint16_t(end);
    }
    // Compared after all adjustments, so the caller learns whether the End controls need updating.
    return r.endFrame != oldEnd;
}

bool SetEnd(RmInfoBlock& r, int end)
{
    const std::uint16_t oldStart = r.startFrame;
    r.endFrame = std::uint16_t(end);
    if (r.startFrame >= r.endFrame)
        r.startFrame = r.endFrame;
    return r.startFrame != oldStart;
}

int StepOfItem(int item)
{
    // Reverse of stepItem in ShowDataSettings: items 0 to 9 are steps 1 to 10, item 10 is 100.
    return item >= 10 ? 100 : item + 1;
}

int ZoomOfItem(int item, int roiWidth, bool* warn)
{
    static constexpr int kItemZoom[8] = {1, 2, 3, 4, 6, 8, -2, -4};
    // The table must keep the order of kZoomValues, as both are indexed by the same combo item. No
    // selection (-1) gives x2.
    int z = item >= 0 && item < 8 ? kItemZoom[item] : 2;
    // The reductions -2 and -4 pass at any width. Item 3 (x4) stays 4 at width 299 but falls back
    // to 2 at 300.
    const bool w = z > 2 && roiWidth >= 300;
    if (w)
        z = 2;
    if (warn)
        *warn = w;
    return z;
}

int NextStepFrame(int f, const RmInfoBlock& r)
{
    int g = f + r.movieStep;
    // The overshoot is dropped: with end frame 10 and step 3, frame 8 goes to the start frame, not
    // to one past it.
    if (g > r.endFrame)
        g = r.startFrame;
    return g;
}

std::string StretchedCopyBase(const std::string& displayName)
{
    return displayName + "_modify";
}

}  // namespace view::control
