/*
 * Applies settings given as keyword and value text to the page model. A table built on first use
 * maps each keyword to a setter, which checks the text and returns 1 when it is accepted or 0 when
 * it is refused, leaving the model as it was. ApplyAcquisitionSetting looks the keyword up and
 * passes that result on. Many setters write the control value directly instead of calling the
 * page's handler, so the handler's side effects, such as enabling or master updates, do not
 * happen.
 */
#include "acquisition/AcqPageSetters.h"

#include "platform/TextFile.h"

#include <cstdio>
#include <functional>
#include <map>

namespace {

// The leading decimal number of a value text (0 when there is none).
long Whole(const std::string& v)
{
    std::size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    bool neg = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        neg = v[i++] == '-';
    long n = 0;
    // Reading stops at the first character that is not a digit, so "-12.5" gives -12. The limit on
    // n stops it after nine significant digits, which keeps the result within a 32-bit long.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9' && n < 100000000; ++i) n = n * 10 + (v[i] - '0');
    return neg ? -n : n;
}

bool NumericIn(const std::string& v, long lo, long hi)
{
    // Needed before the range test, because Whole reads a text without a number as 0, which would
    // pass wherever lo is 0.
    if (!IsNumericText(v))
        return false;
    const long n = Whole(v);
    return n >= lo && n <= hi;
}

using Setter = std::function<int(AcqPageModel&, const std::string&)>;

const std::map<std::string, Setter>& Setters()
{
    // Built once and then shared by all calls. The setters hold no model, only field pointers and
    // limits, so one table serves any AcqPageModel.
    static const std::map<std::string, Setter> table = [] {
        std::map<std::string, Setter> t;
        t["camera_type"] = [](AcqPageModel& m, const std::string& v) {
            const long n = Whole(v);
            if (n < 0 || n > 2)
                return 0;
            // The type's sizes through the size handler (its log entry, the
            // clamped frame count); "Hbin" and "x2 gain" keep their enabling.
            m.SelectCameraType(int(n));
            return 1;
        };
        t["camera_size"] = [](AcqPageModel& m, const std::string& v) {
            const int type = text::AtoiC(m.setup.cameraTypeEntry);
            const long n = Whole(v);
            // Must come before sizeList is indexed with n. For type 2 only slots 0 and 1 are
            // accepted here, although its size table has five entries.
            if (type < 0 || type > 2 || n < 0 || n > (type == 2 ? 1 : 3))
                return 0;
            // The frame count is kept as it is (not limited to the new list).
            const std::string frames = m.setup.frameNum;
            // Sets the fields OnSize would set, but without its log entry, frame limit and
            // duration update, so the duration text stays as it was.
            m.sizeList = CameraSizeTable(type);
            m.sizeSlot = int(n);
            m.setup.sizeEntry = m.sizeList[std::size_t(n)];
            m.activePixels = ActivePixelTable(type, int(n));
            m.frameList = FrameCountTable(m.memoryMb, type, int(n));
            m.setup.frameNum = frames;
            return 1;
        };
        t["camera_channel"] = [](AcqPageModel& m, const std::string& v) {
            const long n = Whole(v);
            if (n < 0 || n > 2)
                return 0;
            // Only the selection: the mirror lists keep their enabling.
            m.setup.channel = int(n);
            return 1;
        };
        t["camera_mirror"] = [](AcqPageModel& m, const std::string& v) {
            const long n = Whole(v);
            if (n < 0 || n > 3)
                return 0;
            m.setup.mirror1 = int(n);
            return 1;
        };
        t["framenum"] = [](AcqPageModel& m, const std::string& v) {
            if (!IsNumericText(v) || Whole(v) <= 0)
                return 0;
            // The text is stored as given and is not limited to the entries of the frame list.
            m.setup.frameNum = v;
            m.UpdateDuration();
            return 1;
        };
        t["sampling"] = [](AcqPageModel& m, const std::string& v) {
            // Read as a decimal, since Whole would turn "0.5" into 0 and refuse it. The negated
            // test also refuses a value that is not a number.
            if (!IsNumericText(v) || !(text::AtofC(v) > 0))
                return 0;
            m.setup.sampling = v;
            m.UpdateDuration();
            return 1;
        };
        t["trigger"] = [](AcqPageModel& m, const std::string& v) {
            // While cardiac is in use the trigger is left alone, yet the setting counts as
            // accepted, even with a value that would otherwise be refused.
            if (m.cardiacUse)
                return 1;
            if (!NumericIn(v, 0, 4))
                return 0;
            m.setup.trigger = int(Whole(v));
            return 1;
        };
        t["page_mode"] = [](AcqPageModel& m, const std::string& v) {
            if (!NumericIn(v, 0, 4))
                return 0;
            // Only the selection: the enabling of the pages edit and "+each
            // data" and the master page mode stay as they were.
            m.setup.pageMode = int(Whole(v));
            return 1;
        };
        auto numberEdit = [](std::string AcqSetupControls::*field, long lo, long hi) {
            // The field pointer and limits are captured by value because the setter outlives this
            // call. Storing the number instead of the text normalises it, so "007" becomes "7".
            return [field, lo, hi](AcqPageModel& m, const std::string& v) {
                if (!NumericIn(v, lo, hi))
                    return 0;
                m.setup.*field = std::to_string(Whole(v));
                return 1;
            };
        };
        // 64 is also the most pages MakeRandomPageOrder takes.
        t["page_num"] = numberEdit(&AcqSetupControls::pageNum, 1, 64);
        t["average"] = numberEdit(&AcqSetupControls::average, 1, 256);
        // The lower limit matches the least interval InitFromMasters allows.
        t["interval"] = numberEdit(&AcqSetupControls::interval, 2, 60);
        t["shutter_delay"] = [](AcqPageModel& m, const std::string& v) {
            if (!IsNumericText(v))
                return 0;
            m.setup.shutterDelay = std::to_string(Whole(v));
            return 1;
        };
        t["get_each_data"] = [](AcqPageModel& m, const std::string& v) {
            if (!NumericIn(v, 0, 1))
                return 0;
            m.setup.eachData = Whole(v) != 0;
            return 1;
        };
        auto pulseText = [](std::string AcqPulseControls::*field, bool whole) {
            return [field, whole](AcqPageModel& m, const std::string& v) {
                if (!IsNumericText(v))
                    return 0;
                // Delays and counts are cut to whole numbers; widths, intervals and the ds fields
                // keep their text and so their decimals.
                m.pulses.*field = whole ? std::to_string(Whole(v)) : v;
                return 1;
            };
        };
        t["ch1_delay"] = pulseText(&AcqPulseControls::ch1Delay, true);
        t["ch1_duration"] = pulseText(&AcqPulseControls::ch1Width, false);
        t["ch1_rep"] = pulseText(&AcqPulseControls::ch1Number, true);
        t["ch1_interval"] = pulseText(&AcqPulseControls::ch1Interval, false);
        t["ch2_delay"] = pulseText(&AcqPulseControls::ch2Delay, true);
        t["ch2_duration"] = pulseText(&AcqPulseControls::ch2Width, false);
        t["ch2_rep"] = pulseText(&AcqPulseControls::ch2Number, true);
        t["ch2_interval"] = pulseText(&AcqPulseControls::ch2Interval, false);
        t["ds2"] = pulseText(&AcqPulseControls::ds2, false);
        t["ds3"] = pulseText(&AcqPulseControls::ds3, false);
        t["ds4"] = pulseText(&AcqPulseControls::ds4, false);
        auto use = [](bool AcqPulseControls::*field) {
            return [field](AcqPageModel& m, const std::string& v) {
                const long n = Whole(v);
                // Stricter than the box setters below: 2 is refused here, while there every number
                // but 0 ticks the box.
                if (n != 0 && n != 1)
                    return 0;
                m.pulses.*field = n != 0;
                return 1;
            };
        };
        t["ch1_use"] = use(&AcqPulseControls::ch1Use);
        t["ch2_use"] = use(&AcqPulseControls::ch2Use);
        t["time_step"] = [](AcqPageModel& m, const std::string& v) {
            if (!IsNumericText(v))
                return 0;
            // Here 1 selects seconds, whereas the pulse record uses 3 for it (see
            // InitFromMasters); every other number clears the flag.
            m.pulses.unitSec = Whole(v) == 1;
            return 1;
        };
        t["pls_delay_set_frm"] = [](AcqPageModel& m, const std::string& v) {
            if (!IsNumericText(v))
                return 0;
            m.pulses.delayInFrames = Whole(v) != 0;
            // The master record is written as well and keeps the number itself, where the control
            // keeps only whether it is 0.
            m.masterPulses.setDelayInFrames(std::int16_t(Whole(v)));
            return 1;
        };
        auto box = [](bool AcqSetupControls::*field) {
            return [field](AcqPageModel& m, const std::string& v) {
                if (!IsNumericText(v))
                    return 0;
                m.setup.*field = Whole(v) != 0;
                return 1;
            };
        };
        // Unlike OnHbin, this neither ticks nor locks x2 gain, and the master's hbin stays as it
        // was.
        t["hbin"] = box(&AcqSetupControls::hbin);
        t["x2gain"] = box(&AcqSetupControls::x2Gain);
        t["reference_ave"] = box(&AcqSetupControls::average8);
        t["se_mode"] = [](AcqPageModel& m, const std::string& v) {
            int sample = 0, interval = 0, delay = 0;
            // All three numbers, sample, interval and delay, must be present; with fewer nothing
            // is changed.
            if (std::sscanf(v.c_str(), "%d,%d,%d", &sample, &interval, &delay) != 3)
                return 0;
            int index = -1;
            for (int i = 0; i < 4; ++i)
                if (SeSampleOf(i) == sample)
                    index = i;
            // A sample of 0 means SE mode off and needs no match; any other must be one of the
            // four SeSampleOf offers.
            if (sample != 0 && index < 0)
                return 0;
            // OnSeMode is not called, so the averages question is not asked and the master's
            // sample and interval are not cleared when the mode goes off.
            m.setup.seMode = sample != 0;
            m.seFieldsEnabled = sample != 0;
            m.setup.seSampleIndex = sample != 0 ? index : 0;
            m.setup.seInterval = std::to_string(interval);
            m.setup.seDelay = std::to_string(delay);
            // Must come last, as it fills a setup from the controls written above.
            m.UpdateDuration();
            return 1;
        };
        t["data_header"] = [](AcqPageModel& m, const std::string& v) {
            if (v.empty())
                return 0;
            m.OnHeaderText(v);
            return 1;
        };
        t["data_nextno"] = [](AcqPageModel& m, const std::string& v) {
            if (!IsNumericText(v))
                return 0;
            m.nextNo = std::to_string(Whole(v));
            return 1;
        };
        return t;
    }();
    return table;
}

}  // namespace

int ApplyAcquisitionSetting(AcqPageModel& page, const std::string& keyword, const std::string& value)
{
    const auto& t = Setters();
    const auto it = t.find(keyword);
    // -1 tells an unknown keyword apart from a known one whose value was refused (0).
    if (it == t.end())
        return -1;
    return it->second(page, value);
}

const std::vector<std::string>& AcquisitionSettingKeywords()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        // Taken from the setter table, so a new keyword there is listed here without further work;
        // the map's order makes the list sorted by name.
        for (const auto& [name, setter] : Setters()) k.push_back(name);
        return k;
    }();
    return keys;
}
