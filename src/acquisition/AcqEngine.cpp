/*
 * Drives camera monitoring and recording as a state machine in timerState: OnMonitor, OnStart and
 * OnAbort set a state and OnTimer acts on it. A recording goes from OnStart through StartPage and
 * PollPage, repeated for its pages and averages, to EndOfRecording, which processes the
 * measurements and gives them to the host. Until then dataSlots owns them, two slots per data
 * item, one for each camera. Monitoring repeats MonitorFrame with a count of ticks between frames.
 * The setup, counters and slots prepared by OnStart must be in place before a recording state
 * runs.
 */
#include "acquisition/AcqEngine.h"

#include "acquisition/AcqPageModel.h"
#include "acquisition/Hx02Camera.h"
#include "data/CRmData.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

using text::FormatC;

namespace {

// Gives the words per raw row that TransferRecording has to read. Widths 48 and 96 are read at
// double width and binned down, except 96 x 64, which is read as it is. The conditions must match
// the `binning` test in TransferRecording, or the raw and the binned sizes no longer fit together.
int RawWidthOf(const AqsSetup& s)
{
    if (s.width() == 48)
        return 96;
    if (s.width() == 96 && s.height() != 64)
        return 192;
    return s.width();
}

// Whether a file or folder of `folder` (the working folder when empty) has
// a name that starts with `prefix`: every file of a recording (camera
// letters, pages, averages, the dual combination) is named prefix + more.
bool NameInUse(const std::string& folder, const std::string& prefix)
{
    // With an error code the iterator does not throw: a folder that is missing or cannot be read
    // ends the loop and counts as having no such name.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0)
            return true;
    return false;
}

}  // namespace

// ---- dual parameters -------------------------------------------------------

std::vector<std::uint8_t> DualParams::Pack() const
{
    // The record is 56 bytes: the mode as 16 bits at 0, bytes 2 to 7 zero, then six doubles at 8,
    // 16 and so on up to 48. The order of `v` is the layout, and Unpack repeats it, so both must
    // change together.
    std::vector<std::uint8_t> b(56, 0);
    rec::Put<std::int16_t>(b, 0, mode);
    const double v[6] = {xShift, yShift, zoomX, rotation, gain, zoomY};
    for (int i = 0; i < 6; ++i) rec::Put<double>(b, 8 * std::size_t(i + 1), v[i]);
    return b;
}

DualParams DualParams::Unpack(const std::vector<std::uint8_t>& bytes, const DualParams& base)
{
    // The given bytes are laid over the packed `base`, so a short record keeps base values for
    // what it lacks: 24 bytes replace mode, xShift and yShift and leave the other four. Bytes
    // beyond 56 are ignored.
    std::vector<std::uint8_t> b = base.Pack();
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 56), b.begin());
    DualParams p;
    p.mode = rec::Get<std::int16_t>(b, 0);
    double* v[6] = {&p.xShift, &p.yShift, &p.zoomX, &p.rotation, &p.gain, &p.zoomY};
    for (int i = 0; i < 6; ++i) *v[i] = rec::Get<double>(b, 8 * std::size_t(i + 1));
    return p;
}

RmMergeParams DualParams::ToMerge() const
{
    RmMergeParams m;
    m.slot0.fill(0);
    // The mode goes in low byte first: 0x0102 becomes 2, 1.
    m.slot0[0] = std::uint8_t(mode & 0xFF);
    m.slot0[1] = std::uint8_t((mode >> 8) & 0xFF);
    m.xShift = xShift;
    m.yShift = yShift;
    m.zoomX = zoomX;
    m.rotation = rotation;
    m.gain = gain;
    m.zoomY = zoomY;
    return m;
}

// ---- engine ----------------------------------------------------------------

AcqEngine::AcqEngine(Hx02Camera& camera, AcqHost& host) : m_cam(camera), m_host(host)
{
    setup = DefaultAqsSetup();
    pulses = DefaultAqsPulseInfo();
    // Sized once to a full live frame, because OnStart copies kLiveFrameWords words into them
    // without resizing.
    reference[0].assign(kLiveFrameWords, 0);
    reference[1].assign(kLiveFrameWords, 0);
}

AcqEngine::~AcqEngine() = default;

// A measurement the engine still owns comes first; once HandOver has moved it to the host, `ref`
// still names it. The answer is null for an index out of range or an empty slot, so callers test
// it.
CRmData* AcqEngine::SlotData(int i) const
{
    if (i < 0 || i >= int(dataSlots.size()))
        return nullptr;
    return dataSlots[std::size_t(i)].owned ? dataSlots[std::size_t(i)].owned.get() : dataSlots[std::size_t(i)].ref;
}

// Gives 19 characters with zero-padded fields; tm counts years from 1900 and months from 0, hence
// the additions. EndOfRecording stores the text as the acquisition date.
std::string AcqEngine::DateText()
{
    const std::tm t = m_host.LocalTime();
    return FormatC("%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                   t.tm_hour, t.tm_min, t.tm_sec);
}

// Answers 1 when the sampling time can be used, and 0 after reporting why not. The unit is 1/100
// msec, so the highest accepted value, 20470, is 204.70 msec. The lower limit is read from the
// camera object at the time of the call; both callers run ApplyReadoutSetup first.
int AcqEngine::CheckSamplingTime(const AqsSetup& s)
{
    if (s.sampling() < m_cam.ReadoutMinSampling) {
        msg::Report(FormatC("Error[AQS 0029]:A maximum speed is limited to %.2f msec in this "
                            "mode.\r\n Please correct sampling time.",
                            m_cam.ReadoutMinSampling / 100.0));
        return 0;
    }
    if (s.sampling() >= 20471) {
        msg::Report("Error[AQS 0001]:A min speed is limited 204msec");
        return 0;
    }
    return 1;
}

void AcqEngine::RenderLive()
{
    if (setup.channel() == 2)
        image.RenderLiveDual(setup);
    else
        image.RenderLiveSingle(setup);
}

void AcqEngine::StartNtscOutput()
{
    const bool type1 = (setup.cameraType() & 0xFF) == 1;
    m_cam.WriteSensorRegister(0, type1 ? 0x5001 : 0x5002);
    m_cam.WriteSensorTiming(255, type1 ? 508 : 254, 0, 167, 0, 0);
    // The channel is added from bit 4 up: channel 2 sends 0x7720.
    m_cam.WriteCommandWord(std::uint16_t(0x7700 + 16 * setup.channel()));
    m_cam.WriteCommandWord(0x2702);
}

// One set of values ends the output for both camera types. OnMonitor and OnStart call it before
// they program the camera for their own use.
void AcqEngine::StopNtscOutput()
{
    m_cam.WriteSensorRegister(0, 0x5000);
    m_cam.WriteSensorTiming(255, 508, 0, 100, 0, 0);
    m_cam.WriteCommandWord(0x2700);
}

// Toggles the monitor. Stopping changes the buttons and sets state 3, and OnTimer then stops the
// camera. Starting reads the window's setup, programs the camera and sets state 1; a refused setup
// leaves the monitor button and timerState as they were.
void AcqEngine::OnMonitor()
{
    if (ntscOutput) {
        m_host.SetControlText(ACQ_NTSC, "NTSC Monitor");
        m_host.EnableControl(ACQ_NTSC, false);
        ntscOutput = 0;
        StopNtscOutput();
    }
    m_cam.SetSeMode(0, 0, 0);
    if (monitoring) {
        m_host.SetControlText(ACQ_MONITOR, "Monitor(F2)");
        m_host.EnableControl(ACQ_START, true);
        m_host.EnableControl(ACQ_IMAGE_SAVE, true);
        monitoring = 0;
        timerState = 3;
        m_host.InvalidateImage();
        noImage = 0;
        return;
    }
    if (!m_host.GetAqsSetup(setup) || !m_host.GetAqsPulseInfo(pulses))
        return;
    m_host.RearrangeAndRedraw();
    ApplyWindowOffsets();
    const int readout = m_cam.ApplyReadoutSetup(setup);
    m_cam.WriteStimulatorTimeline(setup, pulses);
    m_cam.ApplyOffsets(setup);
    if (readout != 0 || !CheckSamplingTime(setup))
        return;
    if (setup.width() != roiWidth || setup.height() != roiHeight) {
        roiWidth = setup.width();
        roiHeight = setup.height();
    }
    // Type 2 cameras first take a fixed pattern. fpnState 1 makes MonitorFrame capture it, 2 makes
    // the following frame rewrite register 0 first, and 0 is plain monitoring.
    if ((setup.cameraType() & 0xFF) == 2) {
        m_cam.WriteSensorRegister(0, 0xD005);
        fpnState = 1;
    }
    m_host.SetControlText(ACQ_MONITOR, "Stop(F2)");
    m_host.EnableControl(ACQ_START, false);
    m_host.EnableControl(ACQ_IMAGE_SAVE, false);
    monitoring = 1;
    // Ticks from one frame to the next. From sampling 15001 on, the timer period itself follows
    // the sampling time (20000 gives 200) and one tick per frame is enough.
    monitorInterval = 4;
    if (setup.sampling() >= 15001) {
        m_host.RestartTimer(setup.sampling() / 100);
        monitorInterval = 1;
        m_host.EnableControl(ACQ_SPEED, false);
    } else {
        m_host.EnableControl(ACQ_SPEED, true);
    }
    timerState = 1;
    monitorCounter = 1;
    noImage = 0;
}

// Tests what can refuse the recording before the recording buttons change: name, setup, memory,
// page count, sampling time and slots. The returns on the way leave timerState as it is. Only at
// the end, with counters and reference frames ready, does state 2 let OnTimer call StartPage.
void AcqEngine::OnStart()
{
    if (ntscOutput) {
        m_host.SetControlText(ACQ_NTSC, "NTSC Monitor");
        m_host.EnableControl(ACQ_NTSC, false);
        ntscOutput = 0;
        StopNtscOutput();
    }
    const AcqDataName name = m_host.GetDataName();
    // The number is printed with three digits, so 999 is the last one.
    if (name.nextNo >= 1000) {
        msg::Report("Error[AQS 0023]: too many data");
        return;
    }
    // A name from a sequence becomes part of file names: no folder or
    // reserved characters, no "..".
    std::string seqName = FilterHeaderText(sequenceDataName);
    // The search starts again after each cut, so no pair stays: "...." goes entirely and "..."
    // leaves one dot.
    for (auto at = seqName.find(".."); at != std::string::npos; at = seqName.find(".."))
        seqName.erase(at, 2);
    const std::tm t = m_host.LocalTime();
    auto prefixOf = [&](int no) {
        if (sequenceRunning && !seqName.empty())
            return FormatC("%s%03d", seqName.c_str(), no);
        return FormatC("%s%02d%02d%02d%03d", name.header.c_str(), t.tm_year % 100, t.tm_mon + 1, t.tm_mday, no);
    };
    // The recording's names never name a file that exists: the data number
    // goes on to the first one no file of the data folder starts with (the
    // number starts at 1 again whenever the setup's date is not today's),
    // nor one of the folders a running sequence saves it into.
    std::vector<std::string> searched{m_host.UserDataFolder()};
    if (sequenceRunning)
        searched.insert(searched.end(), sequenceSaveFolders.begin(), sequenceSaveFolders.end());
    const auto inUse = [&](const std::string& p) {
        return std::any_of(searched.begin(), searched.end(),
                           [&](const std::string& folder) { return NameInUse(folder, p); });
    };
    int dataNo = name.nextNo;
    std::string prefix = prefixOf(dataNo);
    while (inUse(prefix)) {
        if (++dataNo >= 1000) {
            msg::Report("Error[AQS 0023]: too many data");
            return;
        }
        prefix = prefixOf(dataNo);
    }
    if (!m_host.GetAqsSetup(setup)) {
        msg::Report("Error[AQS 0024]: GetAqsSetup");
        return;
    }
    m_host.RearrangeAndRedraw();
    const long long m = m_host.Hx02MemSizeMb() / 2;
    // A frame takes two bytes per pixel, and the page must stay below half of the size the host
    // gives. With 256 MB the limit is 134217728 bytes: at 96 x 64 a frame has 12288 bytes, so
    // 10922 frames pass and 10923 are refused. The cast keeps the product from overflowing int.
    const long long bytes = (long long)setup.height() * setup.width() * setup.framesPerPage() * 2;
    if (bytes >= m * 1048576) {
        msg::Report(FormatC("Error[AQS 0024]: The number of frames is too large. \nIt has exceeded "
                            "the limitation of the memory(%dM).",
                            int(m)));
        return;
    }
    if (!m_host.GetAqsPulseInfo(pulses)) {
        msg::Report("Error[AQS 0025]: GetAqsPlsInfo");
        return;
    }
    const int mode = setup.pageMode();
    const bool multi = mode == 2 || mode == 3;
    // The page order table holds 64 averages of 64 pages.
    if (multi && (setup.pageCount() < 1 || setup.pageCount() > 64 ||
                  (mode == 3 && setup.averages() > 64))) {
        msg::Report("Error[AQS 0028]: GetNewAqsData");
        return;
    }
    setup.setReserved6(0);
    const int readout = m_cam.ApplyReadoutSetup(setup);
    m_cam.WriteStimulatorTimeline(setup, pulses);
    if (readout != 0 || !CheckSamplingTime(setup)) {
        msg::Report("Error[AQS 0026]: CheckSampleTime");
        return;
    }
    // At least 1, since it divides below.
    const int sampling = std::max<int>(setup.sampling(), 1);
    // The second count is the shutter delay in frames: a delay of 10 at sampling 200 gives 1000 /
    // 200 = 5. A negative delay counts as 0.
    m_cam.SetRecordCounts(setup.framesPerPage(), unsigned(std::max(setup.shutterDelay() * 100 / sampling, 0)));
    if (setup.seSample() != 0)
        m_cam.SetRecordCounts(setup.framesPerPage(), 0);
    m_cam.SetSeMode(setup.seSample(), setup.seInterval(), setup.seDelay());
    camerasPerPage = setup.channel() == 2 ? 2 : 1;
    // Data items per page: one, or, when single averages are kept, the averaged item followed by
    // one for each average, so 4 averages give 5. PollPage and EndOfRecording compute their slot
    // indexes from this number.
    dataPerPage = setup.getEachData() && setup.averages() > 1 ? setup.averages() + 1 : 1;
    const int pages = multi ? setup.pageCount() : 1;
    if (!CreateAcquisitionData(m_host.UserDataFolder(), prefix, pages, camerasPerPage)) {
        msg::Report(multi ? "Error[AQS 0028]: GetNewAqsData" : "Error[AQS 0027]: GetNewAqsData");
        return;
    }
    // The table is read as [average][page]. A randomSeed of 0 means none is set, and the clock
    // supplies one.
    if (mode == 3)
        MakeRandomPageOrder(randomOrder, setup.averages(), setup.pageCount(),
                            randomSeed ? randomSeed : unsigned(m_host.NowMs()));
    // Cleared first, because dual calculation and fitting apply only to a two-camera recording
    // with the dual window open. EndOfRecording acts on these two values, taken at the start.
    dualMode = 0;
    fitting = 0;
    // What the dual window shows now: the mode or fitting may have changed
    // since the window opened.
    m_host.ReadDualWindow(dualWindowOpen, dualWindowMode, dualWindowFitting);
    if (setup.channel() == 2 && dualWindowOpen) {
        dualMode = dualWindowMode;
        fitting = dualWindowFitting;
    }
    m_cam.SetIntervalRegister(2);
    for (int id : {ACQ_START, ACQ_MONITOR, ACQ_CHANNEL, ACQ_X2GAIN, ACQ_IMAGE_SAVE})
        m_host.EnableControl(id, false);
    m_host.EnableControl(ACQ_ABORT, true);
    // OnTimer holds a pause only in state 4, after the pages of an average are done.
    m_host.EnableControl(ACQ_PAUSE, mode == 1 || mode == 4 || setup.averages() > 1);
    m_host.SetControlText(ACQ_PAUSE, "Pause");
    paused = 0;
    m_host.SetNextNumber(dataNo + 1);
    if (setup.sampling() > 15000)
        m_host.RestartTimer(setup.sampling() / 100);
    const std::size_t n = kLiveFrameWords;
    const int type = setup.cameraType() & 0xFF;
    // The fixed patterns are mirrored as the recorded pictures will be, so that TransferRecording
    // can subtract them pixel by pixel. A single camera uses reference[0] whatever its channel,
    // but with its own mirror setting: channel 1 takes mirror2.
    if (setup.channel() == 0 || setup.channel() == 2) {
        std::copy_n(image.fpn[0].begin(), n, reference[0].begin());
        MirrorFrame16(reference[0].data(), setup.width(), setup.height(), type, setup.mirror1());
    }
    if (setup.channel() == 1) {
        std::copy_n(image.fpn[0].begin(), n, reference[0].begin());
        MirrorFrame16(reference[0].data(), setup.width(), setup.height(), type, setup.mirror2());
    }
    if (setup.channel() == 2) {
        std::copy_n(image.fpn[1].begin(), n, reference[1].begin());
        MirrorFrame16(reference[1].data(), setup.width(), setup.height(), type, setup.mirror2());
    }
    timerState = 2;
    // pageIndex counts pages in recording order, while pageSlot says where their data go. The two
    // differ in random order.
    pageIndex = averageIndex = intervalArmed = pageSlot = 0;
    noImage = 0;
    m_host.LogAcquisitionStart(autoSave ? 1 : 0);
}

// Frees the measurements still owned and sets state 3, on which OnTimer stops the camera. It can
// run inside PollPage while that dispatches events, so PollPage looks at timerState again before
// it goes on with a slot.
void AcqEngine::OnAbort()
{
    m_host.EnableControl(ACQ_START, true);
    m_host.EnableControl(ACQ_MONITOR, true);
    m_host.EnableControl(ACQ_IMAGE_SAVE, true);
    m_host.EnableControl(ACQ_ABORT, false);
    m_host.SetStatus("Aborted / Stoped");
    timerState = 3;
    // The preview lets go of its measurement before the measurements go.
    m_host.CloseSpecialPreview();
    for (Slot& s : dataSlots)
        if (s.owned) {
            s.owned.reset();
            // Cleared because it would dangle after the reset. A slot whose measurement went to
            // the host is passed over and keeps its `ref`.
            s.ref = nullptr;
        }
    dualResult.owned.reset();
}

// Flips only the flag and the button text. OnTimer looks at `paused` once the pages of an average
// are done, so a page being recorded runs to its end.
void AcqEngine::OnPause()
{
    if (!paused) {
        m_host.SetControlText(ACQ_PAUSE, "Restart");
        paused = 1;
    } else {
        m_host.SetControlText(ACQ_PAUSE, "Pause");
        paused = 0;
    }
}

void AcqEngine::ResetButtons()
{
    m_host.EnableControl(ACQ_PAUSE, false);
    m_host.SetControlText(ACQ_PAUSE, "Pause");
    paused = 0;
}

void AcqEngine::ApplyWindowOffsets()
{
    // The camera offsets of the window's bars (not the display offsets,
    // which only shift the picture on the screen).
    setup.setOffset1(std::uint8_t(m_host.CameraOffset(0, setup.offset1())));
    setup.setOffset2(std::uint8_t(m_host.CameraOffset(1, setup.offset2())));
}

// Takes one monitor frame, waiting for the camera within the tick, and ends in state 100, from
// which OnTimer counts the ticks to the next frame. A camera that does not answer ends the monitor
// through MonitorTimedOut.
void AcqEngine::MonitorFrame()
{
    ApplyWindowOffsets();
    m_cam.ApplyOffsets(setup);
    const bool type2 = (setup.cameraType() & 0xFF) == 2;
    // The frame before this one was the pattern frame: 0xD001 must replace the 0xD005 from
    // OnMonitor before a picture is recorded.
    if (fpnState == 2 && type2) {
        m_cam.WriteSensorRegister(0, 0xD001);
        fpnState = 0;
    }
    m_cam.StopRecording();
    if (m_cam.WaitStatusEdge(setup.sampling()) != 0) {
        MonitorTimedOut();
        return;
    }
    const int sampling = std::max<int>(setup.sampling(), 1);
    // 5000 is 50 msec in sampling units: sampling 200 gives 25, and from 5001 on the floor of 1
    // applies.
    const unsigned second = unsigned(std::max(5000 / sampling, 1));
    m_cam.SetRecordCounts(fpnState == 1 && type2 ? 15 : 2, second);
    m_cam.SetStimulatorOutput(0);
    m_cam.StartInternalRecording(0, 1);
    // Waits edge by edge until bit 0x04 of status B is clear. The 1000th pass counts as a time-out
    // even if its edge came, so a bit that stays set cannot hold the tick for ever.
    for (int pass = 0;; ++pass) {
        if (m_cam.WaitStatusEdge(setup.sampling()) != 0 || pass + 1 >= 1000) {
            MonitorTimedOut();
            return;
        }
        if (!(m_cam.ReadStatusB() & 0x04))
            break;
    }
    m_cam.StopRecording();
    if (fpnState == 1 && type2) {
        if (image.CaptureFixedPattern(m_cam, setup) != 0)
            m_host.SetStatus("Error FPN Transfer!");
        image.RenderFixedPattern(setup);
        fpnState = 2;
        m_host.InvalidateImage();
        m_host.SetStatus(FormatC("captrue FPN data: %d", monitorCounter));
    } else {
        // A failed transfer shows only in the status line; the monitor goes on to its next frame.
        const int r = image.TransferLiveFrame(m_cam, setup, 1);
        RenderLive();
        m_host.InvalidateImage();
        m_host.OnMonitorFrame();
        m_host.SetStatus(r != 0 ? std::string("Error Data Transfer!")
                         : setup.channel() == 2
                             ? FormatC("cam1: green, cam2: red, monitoring: %d", monitorCounter)
                             : FormatC("monitoring: %d", monitorCounter));
    }
    m_host.SetControlText(ACQ_SIZE_TEXT, FormatC("size: %d x %d", setup.width(), setup.height()));
    timerState = 100;
}

void AcqEngine::MonitorTimedOut()
{
    // The monitor ends visibly: a silent idle would leave "Stop(F2)" on a
    // blank image.
    m_cam.StopRecording();
    monitoring = 0;
    // State 0 is set directly, since the camera is already stopped here. By way of state 3,
    // OnTimer would write its own status text over the reason given below.
    timerState = 0;
    m_host.SetControlText(ACQ_MONITOR, "Monitor(F2)");
    m_host.EnableControl(ACQ_START, true);
    m_host.EnableControl(ACQ_IMAGE_SAVE, true);
    m_host.SetStatus(kMonitorTimeOutText);
}

// Starts one page and goes on to state 10 without waiting for the page to end. A start that fails,
// or a negative first poll, ends the whole recording.
void AcqEngine::StartPage()
{
    m_host.SetControlText(ACQ_SIZE_TEXT, FormatC("size: %d x %d", setup.width(), setup.height()));
    const int mode = setup.pageMode();
    // The masks keep the indexes inside the 64 x 64 table: modes other than 3 may have more
    // averages, and they do not use the entry.
    const int randomEntry = randomOrder[std::size_t(averageIndex & 63)][std::size_t(pageIndex & 63)];
    m_cam.SelectMemoryPage(mode == 0 ? 0 : mode == 3 ? randomEntry : pageIndex);
    if (mode == 3) {
        m_host.SetTitle(FormatC("Randam order  Page %3d Average %3d ", randomEntry, averageIndex + 1));
        // Sets the slot for the first random page only; PollPage chooses it for later pages and
        // OnTimer for later averages.
        if (pageIndex == 0 && averageIndex == 0)
            pageSlot = randomOrder[0][0];
    } else {
        m_host.SetTitle(FormatC("Acquire   Page %3d Average %3d", pageIndex, averageIndex + 1));
    }
    int stim = 1;
    // Modes 1 and 4 record a pair of pages, one with output 1 and one with 0. Mode 1 has the 1 on
    // its first page, mode 4 on its second.
    if (mode == 1)
        stim = pageIndex == 0 ? 1 : 0;
    else if (mode == 4)
        stim = pageIndex == 0 ? 0 : 1;
    m_cam.SetStimulatorOutput(stim);
    m_cam.WaitStatusEdge(setup.sampling());
    const int interval2 = 2 * setup.interval();
    int started = 0;
    switch (setup.trigger()) {
    case 0:
        // intervalArmed is still 0 for the recording's first page and 1 for those after it.
        started = m_cam.StartInternalRecording(intervalArmed, interval2);
        intervalArmed = 1;
        break;
    case 1:
        m_cam.SetIntervalRegister(interval2);
        started = m_cam.StartTriggeredRecording();
        break;
    default: {
        m_cam.SetIntervalRegister(interval2);
        const int f = setup.framesPerPage();
        const int t = setup.trigger();
        // Triggers 2, 3 and the rest pass three quarters, a half and a quarter of the frames: 300,
        // 200 or 100 of 400.
        started = m_cam.StartPreTriggerRecording(t == 2 ? f * 3 / 4 : t == 3 ? f / 2 : f / 4);
        break;
    }
    }
    if (started != 0) {
        RecordingTimedOut();
        return;
    }
    if (m_host.CardiacUse()) {
        m_cam.WriteCommandWord(0xA102);
        m_cam.WriteCommandWord(0xA100);
    }
    timerState = 10;
    std::string text;
    if (m_cam.PollRecordingStatus(text, setup) < 0) {
        RecordingTimedOut();
        return;
    }
    m_host.SetStatus(text);
}

void AcqEngine::RecordingTimedOut()
{
    // Ended as an abort ends a recording (its measurements go, the buttons
    // come back, a sequence stops), with the reason in the status line:
    // polling a camera that no longer answers would block every tick for
    // the whole of its waits, for ever.
    OnAbort();
    m_cam.StopRecording();
    // OnAbort has just set state 3; 0 keeps OnTimer from its own clean-up, which would replace the
    // reason in the status line. The steps of that clean-up are therefore done here.
    timerState = 0;
    sequenceRunning = 0;
    ResetButtons();
    m_host.SetStatus(kRecordingTimeOutText);
}

// Polls the page being recorded. A negative answer ends the recording, and one other than 1 leaves
// state 19 for the next tick. At 1 the page is copied into its slots and previewed, and the next
// state is chosen: 2 for another page, 4 when the average is complete.
void AcqEngine::PollPage()
{
    std::string text;
    const int st = m_cam.PollRecordingStatus(text, setup);
    if (st < 0) {
        RecordingTimedOut();
        return;
    }
    m_lastStatus = text;
    if (st != 1) {
        m_host.SetStatus(text);
        return;
    }
    m_host.EnableControl(ACQ_ABORT, false);
    m_host.SetStatus("Finished recording");
    const int frames = setup.framesPerPage();
    int g = 0;
    // A pre-triggered page can begin in the middle of the frame memory. A position beyond the
    // frame count is reduced by one round, so 650 with 400 frames becomes 250, and
    // TransferRecording starts reading there.
    if (setup.trigger() >= 2 && setup.trigger() <= 4) {
        g = m_cam.ReadTriggerPosition(setup);
        if (g > frames)
            g -= frames;
    }
    m_host.SetStatus("Transfering Data");
    // TransferRecording reads this flag: when it is 1, the background is passed along as the
    // frames are placed.
    setup.setReserved26(setup.reserved32() > 1 ? 1 : 0);
    const int mode = setup.pageMode();
    // First data item of the page. With 5 items per page, page slot 2 starts at 10; the third
    // average's own item is then 13, in slots 26 and 27.
    const int l = pageSlot * dataPerPage;
    bool failed = false;
    auto transfer = [&](int dataIndex, int tmode) {
        for (int c = 0; c < camerasPerPage; ++c) {
            CRmData* d = SlotData(2 * dataIndex + c);
            // With one camera `c` is 0, so the channel has to name the camera.
            const int camera = camerasPerPage == 2 ? c : setup.channel();
            if (d && TransferRecording(*d, camera, tmode, g) < 0)
                failed = true;
        }
    };
    if (mode == 1 || mode == 4) {
        // Both pages of the pair go to one item: 0 is the first page of the first average, 1 the
        // first page of a later average, 2 the second page. A single average's own item starts
        // afresh, so its first page passes 0.
        const int t = pageIndex == 0 ? (averageIndex == 0 ? 0 : 1) : 2;
        transfer(l, t);
        if (dataPerPage > 1)
            transfer(l + averageIndex + 1, pageIndex == 0 ? 0 : 2);
    } else {
        transfer(l, averageIndex == 0 ? 0 : 1);
        if (dataPerPage > 1)
            transfer(l + averageIndex + 1, 0);
    }
    if (failed)
        msg::Report("Error[AQS 0100]: Data Transfer Error!");
    if (setup.referenceAverageOff() == 0) {
        m_host.SetStatus("Processing Data");
        m_host.SetStatus("preparing");
        // Covers the averaged item and the single ones of this page. EndOfRecording subtracts the
        // reference under the same setting.
        for (int i = l; i < l + dataPerPage; ++i)
            for (int c = 0; c < camerasPerPage; ++c)
                if (CRmData* d = SlotData(2 * i + c))
                    AverageFirstFrames(*d, 8);
    }
    if (showPreview && !showPreview2) {
        // Shows every fifth frame among the first 250: 400 frames give 0 to 245, which is 50
        // pictures. The measurement has to be looked up again after each dispatch of events.
        for (int f = 0; f < frames - 1 && f < 250; f += 5) {
            m_host.ProcessEvents();
            // An Abort dispatched above deleted the measurements.
            CRmData* d = timerState == 19 ? SlotData(2 * l) : nullptr;
            if (!d)
                break;
            ShowRecordedFrame(*d, f, averageIndex + 1);
            m_host.InvalidateImage();
            m_host.SetStatus(FormatC("frame= %5d", f));
        }
    }
    if (showPreview2 && timerState == 19)
        if (CRmData* d = SlotData(2 * l))
            m_host.UpdateSpecialPreview(*d, pageSlot, averageIndex);
    if (timerState != 19)
        return;  // aborted while the preview dispatched messages
    ++pageIndex;
    if (mode == 2 || mode == 3) {
        if (pageIndex < setup.pageCount()) {
            // Random order takes the slot from the table, so the data land by page and not by the
            // order of recording; otherwise the slots fill in sequence.
            pageSlot = mode == 3 ? randomOrder[std::size_t(averageIndex & 63)][std::size_t(pageIndex & 63)]
                                 : pageSlot + 1;
            timerState = 2;
            m_host.EnableControl(ACQ_ABORT, true);
        } else {
            timerState = 4;
        }
    } else if (mode == 1 || mode == 4) {
        // pageIndex is 1 after the first page of the pair, and the second is still to come.
        timerState = pageIndex == 1 ? 2 : 4;
    } else {
        timerState = 4;
    }
    // Puts the camera's own text back over the progress messages.
    m_host.SetStatus(m_lastStatus);
}

// Runs one tick. The order of the tests decides what can follow in the same tick: a finished page
// in state 19 can go through 4 and 5 to the end at once, while a state 2 set by PollPage waits for
// the next tick, because its test has already passed.
void AcqEngine::OnTimer()
{
    // PollPage dispatches events, and a timer event among them would start a second tick inside
    // this one. TickEnd clears the flag on each way out, the early return of a pause included.
    if (m_inTick)
        return;
    m_inTick = true;
    struct TickEnd {
        bool& flag;
        ~TickEnd() { flag = false; }
    } tickEnd{m_inTick};
    // Acts once, at the change to idle. The NTSC button stays disabled for camera type 2.
    if (timerState == 0 && previousTimerState != 0)
        m_host.EnableControl(ACQ_NTSC, (setup.cameraType() & 0xFF) != 2);
    previousTimerState = timerState;

    // Steps run one after the other while they answer more than 0; a later idle tick goes on from
    // there.
    if (timerState == 0 && sequenceRunning)
        while (m_host.RunSequenceStep() > 0) {
        }
    // A timed wait that blocks nothing: the title shows the time elapsed, and after waitSeconds
    // the state returns to idle.
    if (timerState == 500) {
        const std::int64_t elapsed = m_host.NowMs() - waitStart;
        if (elapsed < std::int64_t(waitSeconds) * 1000) {
            m_host.SetTitle(FormatC("wait ---- %.3f sec", elapsed / 1000.0));
        } else {
            timerState = 0;
            m_host.SetTitle(kAcquisitionTitle);
        }
    }
    if (timerState == 1)
        MonitorFrame();
    // With monitorInterval 4, the tick of a frame goes from 100 to 101, and the third tick after
    // it reaches 104, which becomes 1, so the next frame comes at the fourth. With 1, state 1 is
    // back within the same tick.
    if (timerState >= 100 && timerState < 100 + monitorInterval) {
        ++timerState;
        if (timerState >= 100 + monitorInterval)
            timerState = 1;
    }
    // State 10 below goes to 17 when both bits of 0x180 in status A are clear. The count then
    // passes 18 and reaches 19, so the first poll comes two ticks later; with a bit set it comes
    // at once.
    if (timerState >= 11 && timerState <= 18)
        ++timerState;
    if (timerState == 10) {
        // Hundreds of frame times without a handshake: the camera no longer
        // answers, and waiting again at every tick would never end.
        if (m_cam.WaitStatusEdge(setup.sampling()) != 0)
            RecordingTimedOut();
        else
            timerState = (m_cam.ReadStatusA() & 0x180) ? 19 : 17;
    }
    if (timerState == 2)
        StartPage();
    if (timerState == 19)
        PollPage();
    // The state stays 4 until OnPause clears the flag or an abort sets state 3.
    if (timerState == 4 && paused) {
        m_host.SetStatus("Paused ... ");
        ++monitorCounter;
        return;
    }
    if (timerState == 4) {
        // The next average records all its pages again. In random order its first slot comes from
        // its own row of the table.
        ++averageIndex;
        if (averageIndex < setup.averages()) {
            timerState = 2;
            pageSlot = pageIndex = 0;
            m_host.EnableControl(ACQ_ABORT, true);
            if (setup.pageMode() == 3)
                pageSlot = randomOrder[std::size_t(averageIndex & 63)][0];
        } else {
            timerState = 5;
        }
    }
    if (timerState == 5)
        EndOfRecording();
    // The common end of a stopped monitor and an aborted recording; a running sequence ends with
    // it.
    if (timerState == 3) {
        m_host.SetStatus("Aborted / Stoped");
        m_host.CloseSpecialPreview();
        m_cam.StopRecording();
        timerState = 0;
        sequenceRunning = 0;
        m_host.EnableControl(ACQ_START, true);
        m_host.EnableControl(ACQ_MONITOR, true);
        m_host.EnableControl(ACQ_IMAGE_SAVE, true);
        m_host.EnableControl(ACQ_ABORT, false);
        ResetButtons();
    }
    ++monitorCounter;
}

// Moves the measurement to the host, or keeps it here when it is not to be shown; an empty slot is
// left alone. `ref` lets SlotData find it after the move, and the save after AddData relies on the
// host keeping it alive.
void AcqEngine::HandOver(Slot& slot, bool show)
{
    if (!slot.owned)
        return;
    CRmData* d = slot.owned.get();
    if (show) {
        m_host.SetStatus("add new data .....");
        slot.ref = d;
        m_host.AddData(std::move(slot.owned));
        if (autoSave)
            AutoSaveData(*d);
    } else if (autoSave) {
        // Not shown: the engine keeps it for a later save.
        AutoSaveData(*d);
    }
}

// Takes ownership of `replacement`. Without the test, resetting to the pointer already owned would
// delete the object and leave the slot dangling.
void AcqEngine::ReplaceSlot(Slot& slot, CRmData* replacement)
{
    if (replacement != slot.owned.get()) {
        slot.owned.reset(replacement);
        slot.ref = replacement;
    }
}

// Processes the measurements of all slots in a first pass and hands them over in a second, then
// gives the buttons back and shows the last live frame.
void AcqEngine::EndOfRecording()
{
    const std::string date = DateText();
    timerState = 0;
    // The measurements are about to be replaced or handed over: the preview
    // closes first, so that it never shows one that went.
    m_host.CloseSpecialPreview();
    const bool show = !(sequenceRunning && m_host.SequenceHidesData());
    if (displayOnlyLast && autoSave)
        m_host.RemoveSavedData();
    const int mode = setup.pageMode();
    const int dataCount = (mode == 2 || mode == 3) ? setup.pageCount() * dataPerPage : dataPerPage;
    for (int l = 0; l < dataCount; ++l)
        for (int c = 0; c < camerasPerPage; ++c) {
            Slot& slot = dataSlots[std::size_t(2 * l + c)];
            if (!slot.owned)
                continue;
            m_host.SetStatus("set analog data.....");
            ExtractAnalogChannels(*slot.owned);
            slot.owned->m_geometry.acquisitionDate = date.substr(0, 19);
            if (setup.referenceAverageOff() == 0) {
                m_host.SetStatus("set diff data.....");
                SubtractReferenceFrame(*slot.owned);
            }
            // Ownership leaves the slot while the steps run, because they take a raw pointer and
            // answer with the one to keep, which may be another object. The slot takes the final
            // one back below.
            CRmData* d = slot.owned.release();
            if (c == 1 && fitting)
                d = FitSecondCameraData(d, dual);
            if (image.vertical)
                d = RotateAcquiredData(d);
            if (resizeHr)
                d = ResizeHrData(d);
            slot.owned.reset(d);
            slot.ref = d;
        }
    if (!dualMode) {
        for (int l = 0; l < dataCount; ++l)
            for (int c = 0; c < camerasPerPage; ++c) {
                Slot& slot = dataSlots[std::size_t(2 * l + c)];
                // A single camera on channel 1 gets the second camera's gains, although its slot
                // has `c` = 0.
                if (slot.owned)
                    slot.owned->ApplyCameraDefaultGains(c == 1 || setup.channel() == 1 ? 1 : 0);
                HandOver(slot, show);
            }
    } else {
        m_host.SetStatus("dual calculation .....");
        for (int l = 0; l < dataCount; ++l) {
            Slot& a = dataSlots[std::size_t(2 * l)];
            Slot& b = dataSlots[std::size_t(2 * l + 1)];
            if (a.owned)
                a.owned->ApplyCameraDefaultGains(0);
            if (b.owned)
                b.owned->ApplyCameraDefaultGains(1);
            // Must come before the hand-over, which can empty both slots, and after the gains.
            const int ok = CreateDualResult(l);
            if (ok)
                m_host.SetStatus("add new data .....");
            HandOver(a, show);
            HandOver(b, show);
            if (ok)
                HandOver(dualResult, show);
        }
    }
    for (int id : {ACQ_START, ACQ_MONITOR, ACQ_CHANNEL, ACQ_X2GAIN, ACQ_IMAGE_SAVE})
        m_host.EnableControl(id, true);
    m_host.EnableControl(ACQ_ABORT, false);
    ResetButtons();
    // The window shows the recording's last frame as the monitor shows a
    // frame (the recorded-frame preview scales the frames' differences and
    // may leave a blank picture), and Image Save writes that picture.
    RenderLive();
    m_host.InvalidateImage();
    std::string t = setup.text();
    // Cuts at the first dot, so the status shows the name without its extension.
    if (const auto dot = t.find('.'); dot != std::string::npos)
        t.resize(dot);
    m_host.SetStatus(FormatC("acquired %s", t.c_str()));
}

// Copies one page from the camera into `data`, in time order, with raw frame `g` first. Answers
// `g`, or -1 when a read failed or the buffers do not fit. A failed read does not end the loop:
// its image words count as 0 and the remaining frames are still read.
int AcqEngine::TransferRecording(CRmData& data, int camera, int mode, int g)
{
    const int w = setup.width(), h = setup.height();
    const int rawW = RawWidthOf(setup);
    const int type = setup.cameraType() & 0xFF;
    const int header = type == 2 ? 5 : 3;
    const int frames = setup.framesPerPage();
    const std::size_t frameSize = std::size_t(w) * std::size_t(h);
    const std::size_t rawWords = std::size_t(rawW) * std::size_t(h);
    // Each camera's own live frame: camera B of Dual reads into the second.
    const int liveIndex = setup.channel() == 2 && camera == 1 ? 1 : 0;
    std::vector<std::int16_t>& buf = image.live[liveIndex];
    const int mirror = camera == 0 ? setup.mirror1() : setup.mirror2();
    int result = g;

    // The image words of raw frame `frame`: read into `buf`, they start after
    // the header (words the camera did not deliver are 0); the double-width
    // sizes are binned into `binned`. The answer points at the image.
    std::vector<std::int16_t> binned(frameSize);
    const bool binning = w == 48 || (w == 96 && h != 64);
    auto readRaw = [&](int frame, int& status) -> const std::int16_t* {
        const int got = m_cam.ReadFrame(buf.data(), std::uint16_t(frame), camera);
        // For example, 6000 words received with a header of 3 hold 5997 image words. At 96 x 64
        // the buffer is then cleared from word 6000 to 6146, so that nothing of the frame before
        // stays in the picture.
        const std::size_t have = got > header ? std::size_t(got - header) : 0;
        const std::size_t n = std::min(have, rawWords);
        std::fill(buf.begin() + long(header + n), buf.begin() + long(header + std::max(n, rawWords)), std::int16_t(0));
        status = got < 0 ? -1 : 0;
        const std::int16_t* words = buf.data() + header;
        if (w == 48)
            BinRawRows48(words, binned.data(), h, type);
        else if (binning)
            BinRawRows96(words, binned.data(), h);
        // The pointer leads into `buf` or `binned`, so its contents hold only until the next call.
        return binning ? binned.data() : words;
    };
    // The live frame afterwards holds the last frame's image words (binned,
    // unmirrored) from its start, as a monitor frame would: the window shows
    // it once the recording has ended.
    const std::int16_t* last = nullptr;
    auto leaveLastFrame = [&] {
        // Without binning, source and target overlap in the same buffer, which memcpy does not
        // allow.
        if (last)
            std::memmove(buf.data(), last, frameSize * sizeof(std::int16_t));
        if (type == 2)
            image.SubtractFixedPattern(liveIndex, frameSize);
    };

    m_cam.StopRecording();
    m_cam.WaitStatusEdge(10000);
    // A frame larger than the live buffer cannot be taken.
    if (!data.m_background || !data.m_frames || std::size_t(header) + rawWords > buf.size())
        return -1;
    std::int16_t* bg = data.m_background;
    int status = 0;
    // The first frame in time serves as the background, so it is placed with mode 0 and no
    // background of its own.
    PlaceRecordedFrame(readRaw(g, status), w, h, type, mirror, nullptr, 0, bg);
    if (status != 0)
        result = -1;
    // The analog columns are no image.
    for (int y = 0; y < h; ++y) std::fill_n(bg + std::size_t(y) * std::size_t(w), std::min(4, w), std::int16_t(0));
    const bool diff = setup.reserved26() != 0;
    for (int i = 0; i < frames; ++i) {
        // Wraps at the end of the frame memory: with `g` = 250 and 400 frames, `i` = 149 reads raw
        // frame 399 and `i` = 150 raw frame 0.
        int f = g + i;
        if (f >= frames)
            f -= frames;
        const std::int16_t* raw = readRaw(f, status);
        last = raw;
        if (status != 0)
            result = -1;
        PlaceRecordedFrame(raw, w, h, type, mirror, diff ? bg : nullptr, mode,
                           data.m_frames + std::size_t(i) * frameSize);
    }
    leaveLastFrame();
    if (type == 2 && image.fpnOn) {
        const bool second = camera == 1 && setup.channel() == 2;
        // The background was placed with the mirror setting, so a mirrored one needs the mirrored
        // pattern that OnStart prepared.
        const std::int16_t* ref = mirror != 0 ? reference[second ? 1 : 0].data()
                                              : image.fpn[second ? 1 : 0].data();
        // The 200 keeps small differences above the floor: 1500 - 1400 + 200 gives 300, while 100
        // - 400 + 200 is negative and becomes 0.
        for (std::size_t p = 0; p < frameSize; ++p) bg[p] = std::int16_t(std::max(0, bg[p] - ref[p] + 200));
    }
    return result;
}

// Paints one recorded frame into the shared bitmap in gray, with `n` the number of averages taken
// so far. Nothing is painted without frames or with an `n` that cannot divide.
void AcqEngine::ShowRecordedFrame(const CRmData& data, int frame, int n)
{
    if (setup.averages() == 0 || !data.m_frames || n <= 0)
        return;
    const int w = setup.width(), h = setup.height();
    image.bitmap.Resize(w, h);
    const std::int16_t* f = data.m_frames + std::size_t(frame) * std::size_t(w) * std::size_t(h);
    // Data rows 0 and h - 1 are left out, and the rows are turned upside down: row 1 goes to
    // bitmap row h - 2.
    for (int k = 1; k <= h - 2; ++k) {
        const int y = h - 1 - k;
        for (int x = 0; x < w; ++x) {
            const long long v = f[std::size_t(k) * std::size_t(w) + std::size_t(x)];
            // A value of 0 is mid gray, 127. With gain 1, a value of 10 gives 10 * 64 / 32 + 127 =
            // 147 for `n` = 1 and 137 for `n` = 2; -100 gives -73 for `n` = 1 and is clamped to 0.
            const int l = int(std::clamp<long long>(v * 64 * image.gain[0] / (n * 32) + 127, 0, 255));
            std::uint8_t* p = image.bitmap.Pixel(x, y);
            p[0] = p[1] = p[2] = std::uint8_t(l);
        }
    }
}
