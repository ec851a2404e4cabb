// CRmData: the stimulus pulse record from the stimulus lines of a header text.
#include "data/CRmData.h"
#include "data/StimulusLines.h"

#include <cmath>
#include <cstdint>

namespace {

// Float to int truncating toward zero, saturating beyond int32.
std::int32_t Trunc(float v)
{
    if (!(v == v))
        return 0;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return std::int32_t(v);
}

// 16-bit field of a number read as float, the product taken in single
// precision and truncated.
std::uint16_t Field(float v) { return std::uint16_t(Trunc(v)); }

// The number text of a key found at k, and for the CH lines the unit.
std::string NumberText(const std::string& line, std::size_t k, std::size_t keyLength,
                       bool unitPart, bool readUnit, AqsPulseInfo& out)
{
    const std::size_t start = k + keyLength;
    if (unitPart) {
        const std::size_t p = line.find('(');
        if (p != std::string::npos && p > k) {
            if (readUnit) {
                std::string unit = line.substr(p);
                const std::size_t a = unit.find_first_not_of('(');
                unit = a == std::string::npos ? std::string() : unit.substr(a);
                const std::size_t b = unit.find_last_not_of(')');
                unit = b == std::string::npos ? std::string() : unit.substr(0, b + 1);
                if (unit == "msec")
                    out.setTimeUnit(0);
                else if (unit == "sec")
                    out.setTimeUnit(3);
            }
            // The length is the position of "(" in the line, so the text may
            // still reach into the unit part; the last number stops there.
            return start <= line.size() ? line.substr(start, p) : std::string();
        }
    }
    return start <= line.size() ? line.substr(start) : std::string();
}

}  // namespace

StimulusLines ParseStimulusLines(const std::vector<std::string>& lines, bool markUsed)
{
    StimulusLines r;
    for (const std::string& line : lines) {
        for (int ch = 1; ch <= 2; ++ch) {
            const std::size_t k = line.find(ch == 1 ? "CH1:" : "CH2:");
            if (k == std::string::npos)
                continue;
            (ch == 1 ? r.ch1Line : r.ch2Line) = line;
            const std::string numbers = NumberText(line, k, 4, true, true, r.info);
            float v[4] = {0, 0, 0, 0};
            const std::int32_t n = CRmData::ParseNumberList(numbers, v);
            if (n != 4) {
                (ch == 1 ? r.ch1Valid : r.ch2Valid) = false;
                r.stopped = true;
                return r;
            }
            r.info.setDelay(ch, Field(v[0]));
            r.info.setDuration(ch, Field(v[1] * 10.0f));
            r.info.setCount(ch, Field(v[2]));
            r.info.setPulseInterval(ch, Field(v[3] * 10.0f));
            if (markUsed)
                r.info.setUsed(ch, 1);
            (ch == 1 ? r.ch1Valid : r.ch2Valid) = true;
        }
        {
            const std::size_t k = line.find("Delayed stimulation:");
            if (k != std::string::npos) {
                r.delayedLine = line;
                const std::string numbers = NumberText(line, k, 20, true, false, r.info);
                float v[4] = {0, 0, 0, 0};
                const bool three = CRmData::ParseNumberList(numbers, v) == 3;
                for (int i = 0; i < 3; ++i)
                    r.info.setDelayedStim(i, three ? Field(v[i] * 10.0f) : 0);
            }
        }
        {
            const std::size_t k = line.find("Delay set frm:");
            if (k != std::string::npos) {
                r.delayFramesLine = line;
                const std::string numbers = NumberText(line, k, 14, false, false, r.info);
                float v[4] = {0, 0, 0, 0};
                const bool one = CRmData::ParseNumberList(numbers, v) == 1;
                r.info.setDelayInFrames(one ? std::int16_t(Trunc(v[0])) : 0);
            }
        }
    }
    return r;
}

std::int32_t CRmData::ParsePulseInfo(const std::vector<std::string>& lines, AqsPulseInfo& out)
{
    out = ParseStimulusLines(lines, true).info;
    return 1;
}
