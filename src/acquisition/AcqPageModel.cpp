/*
 * Turns the master records into control texts and the controls back into records, with tables for
 * the choices in between. InitFromMasters fills the controls; the handlers then change them, set
 * the enabling and recompute the duration where it can change. The fills combine the master copies
 * with the controls into a caller's record. The camera type entry and the size slot are shared
 * state from which the active pixels and the frame list follow, so type, size list, slot and frame
 * list have to be set in that order.
 */
#include "acquisition/AcqPageModel.h"

#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>

namespace {

// AtoiType reads the type number back from the start of the selected entry, so each entry must
// begin with its own number.
const char* const kTypeEntries[3] = {" 0:High Speed", " 1:High Resolution", " 2:ZQ_CMOS"};

}  // namespace

// The position of an entry is the slot that ActivePixelTable and FrameCountTable take, so the
// order must agree in all three tables.
std::vector<std::string> CameraSizeTable(int t)
{
    if (t == 0 || t == 1)
        return {"48 x 32", "96 x 64", "192 x 128", "384 x 256"};
    if (t == 2)
        return {"96 x 80", "192 x 160", "96 x 40", "96 x 24", "192 x 80"};
    return {};
}

std::string ActivePixelTable(int t, int slot)
{
    static const char* const t01[4] = {"40 x 28", "88 x 60", "184 x 124", "376 x 252"};
    static const char* const t2[5] = {"92 x 80", "188 x 160", "92 x 40", "92 x 24", ""};
    if ((t == 0 || t == 1) && slot >= 0 && slot < 4)
        return t01[slot];
    if (t == 2 && slot >= 0 && slot < 5)
        return t2[slot];
    return {};
}

// Each list must ascend, because OnSize takes its last entry as the greatest frame count allowed.
// An unknown type or slot gives an empty list, which sets no limit.
std::vector<int> FrameCountTable(int memoryMb, int t, int slot)
{
    const bool big = memoryMb >= 1024;
    if (t == 0 || t == 1) {
        if (slot == 0 || slot == 1)
            return big ? std::vector<int>{256, 512, 1024, 2048, 4096, 8192, 16384, 21840, 43680}
                       : std::vector<int>{256, 512, 1024, 2048, 4096, 8192, 16384, 21840};
        if (slot == 2)
            return big ? std::vector<int>{256, 512, 1024, 2048, 4096, 8192, 10920}
                       : std::vector<int>{256, 512, 1024, 2048, 4096, 5460};
        if (slot == 3)
            return big ? std::vector<int>{256, 512, 1024, 2048, 2730} : std::vector<int>{256, 512, 1024, 1364};
        return {};
    }
    if (t == 2) {
        // "192 x 80" (slot 4) reads the same raw frame as "96 x 80" (slot 2's row).
        if (slot == 1)
            return big ? std::vector<int>{256, 512, 1024, 2048, 4096, 8192, 8720}
                       : std::vector<int>{256, 512, 1024, 2048, 4096, 4360};
        if (slot >= 0 && slot <= 4)
            return big ? std::vector<int>{256, 512, 1024, 2048, 4096, 8192, 16384, 17440}
                       : std::vector<int>{256, 512, 1024, 2048, 4096, 8192, 8720};
    }
    return {};
}

std::string DefaultDataHeader(const std::string& userName)
{
    return userName == "ZQ" ? std::string("ANA") : userName.substr(0, 4);
}

std::string FilterHeaderText(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (std::string_view("\\/<>*?|:;\"").find(c) == std::string_view::npos)
            out += c;
    return out;
}

AcqPageModel::AcqPageModel()
{
    masterSetup = DefaultAqsSetup();
    masterPulses = DefaultAqsPulseInfo();
}

// Not a pure read: x2 gain, averages and interval are also corrected in masterSetup where they
// break a rule, so the master record and the controls agree afterwards.
void AcqPageModel::InitFromMasters(const std::string& userName)
{
    const int t = masterSetup.cameraType() & 0xFF;
    setup.cameraTypeEntry = t >= 0 && t <= 2 ? kTypeEntries[t] : kTypeEntries[0];
    sizeList = CameraSizeTable(t);
    const std::string want = text::FormatC("%d x %d", masterSetup.width(), masterSetup.height());
    // The master size is matched by its text, such as "96 x 64"; without a match slot 0 is taken,
    // and the size entry shows that slot's size.
    sizeSlot = 0;
    for (std::size_t i = 0; i < sizeList.size(); ++i)
        if (sizeList[i] == want)
            sizeSlot = int(i);
    setup.sizeEntry = sizeList.empty() ? want : sizeList[std::size_t(sizeSlot)];
    activePixels = ActivePixelTable(t, sizeSlot);
    setup.channel = masterSetup.channel();
    setup.mirror1 = masterSetup.mirror1();
    setup.mirror2 = masterSetup.mirror2();
    setup.hbin = masterSetup.hbin() != 0;
    if (t == 2) {
        hbinEnabled = x2GainEnabled = false;
    } else if (setup.hbin) {
        // Hbin implies x2 gain. The master is set before the x2 gain control is read from it
        // below, so the box shows ticked and locked.
        masterSetup.setX2Gain(1);
        x2GainEnabled = false;
    }
    setup.x2Gain = masterSetup.x2Gain() != 0;
    RefillFrameList();
    setup.frameNum = std::to_string(masterSetup.framesPerPage());
    setup.trigger = masterSetup.trigger();
    setup.pageMode = masterSetup.pageMode();
    setup.seInterval = std::to_string(masterSetup.seInterval());
    setup.seDelay = std::to_string(masterSetup.seDelay());
    setup.seMode = masterSetup.seSample() != 0;
    seFieldsEnabled = setup.seMode;
    // No sample is selected at first, even when the master record has SE mode on.
    setup.seSampleIndex = -1;
    for (int ch : {1, 2}) {
        const bool use = masterPulses.used(ch) != 0;
        (ch == 1 ? pulses.ch1Use : pulses.ch2Use) = use;
        (ch == 1 ? pulses.ch1Delay : pulses.ch2Delay) = std::to_string(masterPulses.delay(ch));
        (ch == 1 ? pulses.ch1Width : pulses.ch2Width) = text::FormatC("%.1f", masterPulses.duration(ch) / 10.0);
        (ch == 1 ? pulses.ch1Interval : pulses.ch2Interval) =
            text::FormatC("%.1f", masterPulses.pulseInterval(ch) / 10.0);
        (ch == 1 ? pulses.ch1Number : pulses.ch2Number) = std::to_string(masterPulses.count(ch));
    }
    pulses.unitSec = masterPulses.timeUnit() == 3;
    pulses.delayInFrames = masterPulses.delayInFrames() != 0;
    pulses.ds2 = text::FormatC("%.1f", masterPulses.delayedStim(0) / 10.0);
    pulses.ds3 = text::FormatC("%.1f", masterPulses.delayedStim(1) / 10.0);
    pulses.ds4 = text::FormatC("%.1f", masterPulses.delayedStim(2) / 10.0);
    setup.eachData = masterSetup.getEachData() != 0;
    setup.pageNum = std::to_string(masterSetup.pageCount());
    if (masterSetup.averages() < 1)
        masterSetup.setAverages(1);
    setup.average = std::to_string(masterSetup.averages());
    if (masterSetup.interval() < 2)
        masterSetup.setInterval(2);
    setup.interval = std::to_string(masterSetup.interval());
    setup.shutterDelay = std::to_string(masterSetup.shutterDelay());
    // Only the pages edit follows the page mode here ("+each data" keeps its
    // state until the page mode list is chosen).
    pagesEnabled = (setup.pageMode == 2 || setup.pageMode == 3) && masterSetup.seSample() == 0;
    // The record holds the "off" flag, so the box is ticked when the flag is 0.
    setup.average8 = masterSetup.referenceAverageOff() == 0;
    masterName.header = DefaultDataHeader(userName);
    header = masterName.header;
    nextNo = std::to_string(masterName.nextNo);
    // The sampling text comes only from the user's settings file: without
    // one it stays empty (and the file written at start holds 0.00).
    setup.sampling.clear();
    OnChannel(setup.channel);
}

void AcqPageModel::RefillFrameList()
{
    frameList = FrameCountTable(memoryMb, AtoiType(), sizeSlot);
}

int AcqPageModel::AtoiType() const { return text::AtoiC(setup.cameraTypeEntry); }

void AcqPageModel::OnCameraType(int t)
{
    SelectCameraType(t);
    hbinEnabled = x2GainEnabled = t != 2;
}

void AcqPageModel::SelectCameraType(int t)
{
    setup.cameraTypeEntry = t >= 0 && t <= 2 ? kTypeEntries[t] : setup.cameraTypeEntry;
    sizeList = CameraSizeTable(t);
    // The size list must be filled by now, since OnSize checks the slot against it and returns
    // without any change for an unknown type.
    OnSize(t == 2 ? 0 : 2);
}

void AcqPageModel::OnSize(int slot)
{
    const int t = AtoiType();
    if (slot < 0 || slot >= int(sizeList.size()))
        return;
    if (writeLog)
        writeLog(text::FormatC("camera_size = %d", slot));
    sizeSlot = slot;
    setup.sizeEntry = sizeList[std::size_t(slot)];
    activePixels = ActivePixelTable(t, slot);
    const long previous = text::AtoiC(setup.frameNum);
    RefillFrameList();
    // The count is only ever lowered: with 512 MB, type 1 and slot 3 the list ends at 1364, so
    // 2048 becomes 1364 while 1000 stays, although it is not an entry.
    if (!frameList.empty())
        setup.frameNum = std::to_string(std::min<long>(frameList.back(), previous));
    UpdateDuration();
}

void AcqPageModel::OnChannel(int channel)
{
    setup.channel = channel;
    mirrorAEnabled = channel == 0 || channel == 2;
    mirrorBEnabled = channel == 1 || channel == 2;
}

void AcqPageModel::OnHbin(bool on)
{
    setup.hbin = on;
    masterSetup.setHbin(on ? 1 : 0);
    // Switching Hbin off leaves x2 gain ticked and only unlocks it.
    if (on)
        setup.x2Gain = true;
    x2GainEnabled = !on;
}

void AcqPageModel::OnSeMode(bool on, const std::function<bool(const std::string&)>& ask)
{
    setup.seMode = on;
    seFieldsEnabled = on;
    // Asked only when averaging is in use. Any answer but Yes, or no `ask` at all, keeps the
    // averages, and SE mode stays on either way.
    if (on && (text::AtoiC(setup.average) != 1 || setup.average8)) {
        if (ask && ask("[Average number] is set to '1',\n[Average 8 frames] for [Reference] is Off.")) {
            setup.average = "1";
            setup.average8 = false;
        }
    }
    if (!on) {
        // The master's sample and interval are cleared, but the interval text in the control stays
        // for the next time the mode is switched on.
        masterSetup.setSeSample(0);
        masterSetup.setSeInterval(0);
    }
    UpdateDuration();
}

void AcqPageModel::OnPageMode(int mode)
{
    setup.pageMode = mode;
    masterSetup.setPageMode(std::int16_t(mode));
    // The pages edit and "+each data" exclude each other: no mode enables both.
    pagesEnabled = mode == 2 || mode == 3;
    eachDataEnabled = mode == 0 || mode == 1 || mode == 4;
}

void AcqPageModel::OnHeaderText(const std::string& text) { header = FilterHeaderText(text); }

void AcqPageModel::OnFrameNumSelected(int index)
{
    if (index >= 0 && index < int(frameList.size()))
        setup.frameNum = std::to_string(frameList[std::size_t(index)]);
    UpdateDuration();
}

void AcqPageModel::OnSeIntervalOrSample() { UpdateDuration(); }

int AcqPageModel::GetAqsSetup(AqsSetup& out) const { return FillAqsSetup(masterSetup, setup, out); }

int AcqPageModel::GetAqsPulseInfo(AqsPulseInfo& out) const
{
    // Starts from the master copy, so FillAqsPulseInfo works on a full record and masterPulses
    // itself is not touched.
    out = masterPulses;
    return FillAqsPulseInfo(pulses, out);
}

AcqDataName AcqPageModel::GetDataName() const { return FillDataName(header, nextNo); }

void AcqPageModel::SetNextNumber(int n) { nextNo = std::to_string(n); }

std::string AcqPageModel::FormatDuration(double ms)
{
    // Fractions of a second are dropped here and show only in the ms part: 125900 ms reads "2min
    // 5sec".
    const long seconds = long(ms / 1000);
    return text::FormatC("%.2fms\r\n( %dmin %dsec )", ms, int(seconds / 60), int(seconds % 60));
}

void AcqPageModel::UpdateDuration()
{
    AqsSetup s;
    if (!GetAqsSetup(s))
        return;
    // Sampling is in hundredths of a millisecond: 150 with 2048 frames gives 150 x 2048 / 100 =
    // 3072 ms.
    double ms = double(s.sampling()) * s.framesPerPage() / 100;
    // The test also keeps the division from a zero sample. The ratio keeps its fraction and only
    // the product is cut: interval 50 over sample 20 makes 3072 ms into 7680 ms.
    if (s.seSample() != 0)
        ms = std::trunc(float(s.seInterval()) / float(s.seSample()) * ms);
    duration = FormatDuration(ms);
}

void AcqPageModel::UpdateDurationBySeFactor()
{
    AqsSetup s;
    if (!GetAqsSetup(s))
        return;
    const int sample = SeSampleOf(setup.seSampleIndex);
    // Whole-number division, unlike UpdateDuration: interval 50 over sample 20 counts as 2, not
    // 2.5. The sample comes from the control's index instead of the filled record, so the SE mode
    // box has no say here.
    const long factor = sample > 0 ? long(text::AtoiC(setup.seInterval)) / sample : 1;
    duration = FormatDuration(s.sampling() / 100.0 * s.framesPerPage() * double(factor));
}
