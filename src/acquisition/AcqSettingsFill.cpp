/*
 * Turns the texts and choices of the Acquisition page's controls into the setup, pulse and data
 * name records. Numbers are read leniently or tested first, then scaled and narrowed to the width
 * of their field. The two fills that can fail show a message at the first bad control and return
 * 0; the output record is then only partly filled and must not be used.
 */
#include "acquisition/AcqSettingsFill.h"

#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// An edit's number as a dialog reads it: leading blanks, an optional sign
// (signed only), digits; anything else ends it (0 when there are none).
long DlgInt(const std::string& t, bool isSigned)
{
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool neg = false;
    // In an unsigned edit the sign is not skipped, so "-5" stops at once and gives 0.
    if (isSigned && i < t.size() && (t[i] == '-' || t[i] == '+'))
        neg = t[i++] == '-';
    long v = 0;
    // The cap keeps a long row of digits from growing further. Callers narrow the result
    // afterwards.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = std::min(v * 10 + (t[i] - '0'), 0xFFFFFFFFL);
    return neg ? -v : v;
}

// value x 10 truncated toward zero, kept in 16 bits.
std::uint16_t Tenths(const std::string& t)
{
    const double v = text::AtofC(t) * 10;
    if (!std::isfinite(v))
        return 0;
    // The fmod by 2^32 brings large values into the range of long long without changing their low
    // 16 bits. "2.5" gives 25; "6600" gives 66000, which wraps to 464.
    return std::uint16_t(static_cast<long long>(std::trunc(std::fmod(v, 65536.0 * 65536.0))) & 0xFFFF);
}

}  // namespace

// 0 means no selection, for index -1 as for any other index outside the table.
int SeSampleOf(int index)
{
    static const int kSamples[4] = {1, 2, 4, 8};
    return index >= 0 && index < 4 ? kSamples[index] : 0;
}

int FillAqsSetup(const AqsSetup& master, const AcqSetupControls& c, AqsSetup& out)
{
    // Starts from the master so that fields without a control keep its values.
    out = master;
    // The number in front of the entry is what counts: " 2:ZQ_CMOS" gives 2.
    out.setCameraType(std::int16_t(text::AtoiC(c.cameraTypeEntry)));
    int w = 0, h = 0;
    if (std::sscanf(c.sizeEntry.c_str(), "%d x %d", &w, &h) != 2) {
        msg::Report("Error[AQS 0002]: pixel size error!");
        return 0;
    }
    out.setWidth(std::int16_t(w));
    out.setHeight(std::int16_t(h));
    out.setChannel(std::uint8_t(c.channel));
    out.setMirror1(std::uint8_t(c.mirror1));
    out.setMirror2(std::uint8_t(c.mirror2));
    out.setHbin(c.hbin ? 1 : 0);
    out.setX2Gain(c.x2Gain ? 1 : 0);
    out.setFramesPerPage(std::uint16_t(DlgInt(c.frameNum, false)));
    const std::string sampling = c.sampling.substr(0, 64);
    if (!IsNumericText(sampling)) {
        msg::Report("Error[AQS 0003]: sampling time should be numeric value(msec).\nError on AqsSetup");
        return 0;
    }
    const double s = std::trunc(text::AtofC(sampling) * 100);
    // Hundredths in 16 bits: "1.50" becomes 150. Negative values and those above 327.67 are set to
    // 32760, so "400" ends as 327.60.
    out.setSampling(std::int16_t(s >= 0 && s <= 32767 ? s : 32760));
    out.setTrigger(std::int16_t(c.trigger));
    out.setPageMode(std::int16_t(c.pageMode));
    // An empty edit reads as 0 and is raised to the minimum, 2 for the interval and 1 for the
    // averages.
    out.setInterval(std::int16_t(std::max<long>(DlgInt(c.interval, true), 2)));
    out.setAverages(std::int16_t(std::max<long>(DlgInt(c.average, true), 1)));
    out.setPageCount(std::int16_t(DlgInt(c.pageNum, false)));
    out.setShutterDelay(std::int16_t(DlgInt(c.shutterDelay, true)));
    // Page modes 2 and 3 force this off, whatever the check box shows.
    out.setGetEachData(c.pageMode == 2 || c.pageMode == 3 ? 0 : (c.eachData ? 1 : 0));
    if (c.seMode) {
        // With nothing selected the sample copied from the master stays.
        if (const int sample = SeSampleOf(c.seSampleIndex))
            out.setSeSample(std::uint8_t(sample));
        out.setSeInterval(std::uint16_t(DlgInt(c.seInterval, false)));
    } else {
        out.setSeSample(0);
        out.setSeInterval(0);
    }
    out.setSeDelay(std::uint8_t(DlgInt(c.seDelay, false)));
    out.setReferenceAverageOff(c.average8 ? 0 : 1);
    return 1;
}

int FillAqsPulseInfo(const AcqPulseControls& c, AqsPulseInfo& out)
{
    out.setUsed(1, c.ch1Use ? 1 : 0);
    out.setUsed(2, c.ch2Use ? 1 : 0);
    struct Channel {
        int ch;
        const std::string &delay, &width, &interval, &number;
        const char *delayMsg, *widthMsg, *intervalMsg;
    } channels[2] = {
        {1, c.ch1Delay, c.ch1Width, c.ch1Interval, c.ch1Number,
         "Error[AQS 0004]: ch1 delay time should be more 1.\nError on AqsSetup",
         "Error[AQS 0005]: ch1 duration time should be numeric value(msec).\nError on AqsSetup",
         "Error[AQS 0006]: ch1 interval time should be numeric value(msec).\nError on AqsSetup"},
        {2, c.ch2Delay, c.ch2Width, c.ch2Interval, c.ch2Number,
         "Error[AQS 0007]: ch2 delay time should be more 1 .\nError on AqsSetup",
         "Error[AQS 0008]: ch2 duration time should be numeric value(msec).\nError on AqsSetup",
         "Error[AQS 0009]: ch2 interval time should be numeric value(msec).\nError on AqsSetup"},
    };
    // Both channels are tested even when their use flag is off, so a bad text in an unused channel
    // also fails the fill.
    for (const Channel& k : channels) {
        const std::uint16_t delay = std::uint16_t(DlgInt(k.delay, false) & 0xFFFF);
        out.setDelay(k.ch, delay);
        // Tested after the cut to 16 bits, so "65536" is refused like "0", and so is an empty
        // text.
        if (delay == 0) {
            msg::Report(k.delayMsg);
            return 0;
        }
        if (!IsNumericText(k.width)) {
            msg::Report(k.widthMsg);
            return 0;
        }
        out.setDuration(k.ch, Tenths(k.width));
        if (!IsNumericText(k.interval)) {
            msg::Report(k.intervalMsg);
            return 0;
        }
        out.setPulseInterval(k.ch, Tenths(k.interval));
        out.setCount(k.ch, std::uint16_t(DlgInt(k.number, false) & 0xFFFF));
        // Zero is raised to the smallest step: a width of "0.04" truncates to 0 and is stored as
        // 1, one tenth. The count gets at least 1 in the same way.
        if (out.duration(k.ch) == 0)
            out.setDuration(k.ch, 1);
        if (out.pulseInterval(k.ch) == 0)
            out.setPulseInterval(k.ch, 1);
        if (out.count(k.ch) == 0)
            out.setCount(k.ch, 1);
    }
    out.setTimeUnit(c.unitSec ? 3 : 0);
    const std::string* ds[3] = {&c.ds2, &c.ds3, &c.ds4};
    const char* dsMsg[3] = {"Error[AQS 0010]: ds2 \nError on AqsSetup", "Error[AQS 0011]: ds3 \nError on AqsSetup",
                            "Error[AQS 0012]: ds4 \nError on AqsSetup"};
    for (int k = 0; k < 3; ++k) {
        if (!IsNumericText(*ds[k])) {
            msg::Report(dsMsg[k]);
            return 0;
        }
        // Unlike the widths and intervals above, 0 is kept here.
        out.setDelayedStim(k, Tenths(*ds[k]));
    }
    out.setDelayInFrames(c.delayInFrames ? 1 : 0);
    return 1;
}

AcqDataName FillDataName(const std::string& header, const std::string& nextNo)
{
    AcqDataName n;
    n.header = header.substr(0, 7);
    // The date is left empty for the caller to supply.
    n.lastDate.clear();
    n.nextNo = std::int16_t(DlgInt(nextNo, true));
    return n;
}
