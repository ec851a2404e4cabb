/*
 * Converts between a record's display fields and the texts and switches of an option window.
 * ShowOptions formats the fields; the setters parse a text, check or limit its value and write it
 * back. The threshold row goes through PercentScale in both directions, so the two formulas must
 * stay inverse to each other.
 */
#include "view/DisplayOptions.h"

#include "data/RmRecords.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace view::options {

namespace {

// A number in the C locale at the start of the text ("%f"); finite only.
bool ReadNumber(const std::string& text, double& out)
{
    // A private C locale keeps the decimal sign a point, whatever locale the process runs in.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c)
        return false;
    char* end = nullptr;
    const double v = strtod_l(text.c_str(), &end, c);
    freelocale(c);
    // No digits leave end at the start, v == v fails for NaN, and the limits stop infinity. Text
    // after the number is ignored, so "2.5 ms" reads as 2.5.
    if (end == text.c_str() || !(v == v) || v > 1e300 || v < -1e300)
        return false;
    out = v;
    return true;
}

// Indexed by bit number; entry 2 is only a filler, since Flag has no bit 2.
constexpr std::int16_t kClearMask[5] = {0x1E, 0x1D, 0, 0x17, 0x0F};

}  // namespace

void SetDisplayFlag(RmInfoBlock& r, Flag bit, bool on)
{
    if (on)
        r.divFlags = std::int16_t(r.divFlags | (1 << bit));
    else
        r.divFlags = std::int16_t(r.divFlags & kClearMask[bit]);
}

void SetValueBit(RmInfoBlock& r, int bit, bool on)
{
    if (on)
        r.dispVal = std::int16_t(r.dispVal | (1 << bit));
    else
        r.dispVal = std::int16_t(r.dispVal & (bit == 0 ? 0x1E : 0x1D));
}

double PercentScale(const RmInfoBlock& r)
{
    if (r.fmax == 0 || r.imageGain == 0)
        return 0;
    // Fmax 100 and image gain 800 give e = 1, so a threshold of 50 shows as 50 x 1 / 25 = 2.00.
    return 80000.0 / (double(r.fmax) * double(r.imageGain));
}

OptionTexts ShowOptions(const RmInfoBlock& r)
{
    OptionTexts t;
    t.yUnit = text::FormatC("%.3f", double(r.divValue));
    t.timeSpan = text::FormatC("%.2f", double(r.divTime));
    const double e = PercentScale(r);
    t.percentRows = e != 0;
    if (t.percentRows) {
        t.threshold = text::FormatC("%.2f", r.threshold * e / 25.0);
        t.tableTop = text::FormatC("%.2f", (4096.0 / r.imageGain) * 100.0 / r.fmax);
        t.tableRow = (r.divFlags & 16) != 0;
    }
    return t;
}

bool SetTimeSpan(RmInfoBlock& r, const RmGeometry& g, const std::string& text)
{
    double v = 0;
    if (!ReadNumber(text, v))
        return false;
    // The span is held between one sampling interval and the whole recording: 1000 frames at 0.5
    // allow at most 500.
    const double whole = double(g.frameCount) * double(g.samplingTime);
    if (v <= 0)
        v = g.samplingTime;
    else if (v > whole)
        v = whole;
    r.divTime = float(v);
    return true;
}

bool SetYUnit(RmInfoBlock& r, const std::string& text)
{
    double v = 0;
    if (!ReadNumber(text, v))
        return false;
    if (v <= 0)
        v = 0.001;
    else if (v >= 100)
        v = 99.999;
    r.divValue = float(v);
    return true;
}

bool SetThresholdPercent(RmInfoBlock& r, const std::string& text)
{
    const double e = PercentScale(r);
    double p = 0;
    if (e == 0 || !ReadNumber(text, p))
        return false;
    const double t = p * 25.0 / e;
    // The range is cut before the conversion, so a huge percentage never reaches TruncD.
    r.threshold = t >= 128 ? 128 : (t <= 0 ? 0 : TruncD(t));
    return true;
}

bool SetTableTopPercent(RmInfoBlock& r, const std::string& text)
{
    double p = 0;
    if (r.fmax == 0 || !ReadNumber(text, p) || p <= 0)
        return false;
    // The 0.5 is there for rounding to the nearest gain: Fmax 100 and 50 percent give 81.92 + 0.5
    // = 82.42.
    const double gain = 4096.0 / (double(r.fmax) * p / 100.0) + 0.5;
    // A tiny percentage can give a gain beyond 32 bits; it is refused before anything is written.
    if (!(gain < 2147483647.0) || gain < -2147483647.0)
        return false;
    r.imageGain = TruncD(gain);
    r.waveGain = std::int32_t(std::int64_t(r.imageGain) * 100 / 128);  // x 100 in 64 bits
    return true;
}

void SetZeroAtBottom(RmInfoBlock& r, bool on)
{
    r.unsignedDisplay = on ? 1 : 0;
    r.displayBase = on ? 0 : 128;
}

}  // namespace view::options
