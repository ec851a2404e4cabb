// The acquisition engine of the acquisition window: the live monitor, the
// recording of pages with averaging, the transfer of recorded frames into new
// measurements, their post-processing, naming and saving, the dual-camera
// combination and the hand-over to the canvas. Widget-free: one state machine
// advanced by OnTimer, with the window, the settings page, the canvas view
// and the clock behind AcqHost.
#pragma once

#include "acquisition/AcqFrames.h"
#include "acquisition/AcqRecords.h"
#include "acquisition/MonitorImage.h"
#include "data/RmRecords.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRmData;
class Hx02Camera;

// Control ids of the acquisition window the engine enables, disables or
// labels.
enum AcqControl : int {
    ACQ_STATUS = 10012,
    ACQ_START = 10013,
    ACQ_MONITOR = 10014,
    ACQ_ABORT = 10101,
    ACQ_PAUSE = 1425,
    ACQ_CHANNEL = 1210,
    ACQ_X2GAIN = 1047,
    ACQ_IMAGE_SAVE = 1055,
    ACQ_NTSC = 1260,
    ACQ_SPEED = 1641,
    ACQ_SIZE_TEXT = 1235,
};

// The acquisition window's own title, shown again when a sequencer wait ends.
inline constexpr const char* kAcquisitionTitle = "Acquisition";

// The status line after the camera did not answer within a monitor frame's
// waits; the monitor is stopped then.
inline constexpr const char* kMonitorTimeOutText = "Camera time-out: monitor stopped";
// The status line after the camera stopped answering during a recording;
// the recording is ended as by Abort.
inline constexpr const char* kRecordingTimeOutText = "Camera time-out: recording stopped";

// What the engine needs of the window, the settings page, the canvas view,
// the application and the clock. Defaults do nothing.
class AcqHost {
public:
    virtual ~AcqHost() = default;
    // ---- settings page ----
    virtual int GetAqsSetup(AqsSetup& out) = 0;          // 1 filled, 0 refused
    virtual int GetAqsPulseInfo(AqsPulseInfo& out) = 0;  // 1 filled, 0 refused
    virtual AcqDataName GetDataName() = 0;
    virtual void SetNextNumber(int) {}
    virtual void LogAcquisitionStart(int /*autoSave*/) {}
    virtual int CardiacUse() { return 0; }
    // ---- window ----
    virtual void SetStatus(const std::string&) {}
    virtual void SetTitle(const std::string&) {}
    virtual void EnableControl(int /*id*/, bool) {}
    virtual void SetControlText(int /*id*/, const std::string&) {}
    virtual void InvalidateImage() {}
    virtual void ProcessEvents() {}
    virtual void RestartTimer(int /*ms*/) {}
    virtual void RearrangeAndRedraw() {}
    virtual void OnMonitorFrame() {}  // ROI monitor text, continuous auto gain
    // The window's offset of a camera (0 or 1, its offset bar) that goes to
    // the camera when monitoring starts and before each monitor frame; by
    // default the offset the settings gave (`given`).
    virtual int CameraOffset(int /*camera*/, int given) { return given; }
    // The special preview of a page recorded with show preview2: opened for
    // the page's first measurement of camera 0 when it is not open, then
    // updated for the page slot and the average index. It may dispatch
    // window messages (an Abort among them).
    virtual void UpdateSpecialPreview(CRmData& /*data*/, int /*pageSlot*/, int /*averageIndex*/) {}
    // Closes the special preview; it lets go of its measurement at once.
    virtual void CloseSpecialPreview() {}
    // The dual calculation window as a recording starts: whether it is open,
    // its mode and its fitting flag. By default the engine's own values
    // (dualWindowOpen, dualWindowMode, dualWindowFitting) stay.
    virtual void ReadDualWindow(bool& /*open*/, int& /*mode*/, int& /*fitting*/) {}
    // ---- canvas view and application ----
    virtual void AddData(std::unique_ptr<CRmData> data) = 0;
    virtual void RemoveSavedData() {}
    virtual bool DataExists(const CRmData*) { return false; }
    virtual int CountDataWithTitle(const std::string&) { return 0; }
    // The shared-store name of a new measurement of this path and title:
    // the title itself (its whole name, a counter included), numbered
    // further only where another measurement or section holds it.
    virtual std::string MakeUniqueMappingName(const std::string& /*path*/, const std::string& title)
    {
        return title;
    }
    virtual void RefreshMemoryList() {}
    virtual void SetStatusBarText(const std::string&) {}
    virtual std::string UserDataFolder() { return {}; }
    virtual bool DataFullMode() { return false; }
    virtual int Hx02MemSizeMb() { return 512; }
    virtual int AnalogInputCount() { return 2; }
    // Gains of the view's current measurement (false: there is none).
    virtual bool CurrentDataGains(std::int32_t& /*image*/, std::int32_t& /*wave*/,
                                  std::int16_t& /*monitor*/)
    {
        return false;
    }
    virtual std::int64_t NowMs() = 0;
    virtual std::tm LocalTime() = 0;
    // ---- sequencer ----
    virtual int RunSequenceStep() { return 0; }
    virtual bool SequenceHidesData() { return false; }
};

// Creators of derived measurements the post-processing and the dual
// combination use; each returns 1 or 0. Empty: the operation fails.
struct AcqDerivedOps {
    std::function<int(CRmData& out, CRmData& src, int direction)> createRotated;
    std::function<int(CRmData& out, CRmData& src, const RmMergeParams& p)> createFitted;
    std::function<int(CRmData& out, CRmData& src, double fx, double fy)> resampleFrom;
    std::function<int(CRmData& out, double gain, CRmData& a, CRmData& b, double xs, double ys,
                      double rot, double zx, double zy)>
        createAddSub;
    std::function<int(CRmData& out, double gain, CRmData& a, CRmData& b, double xs, double ys,
                      double rot, double zx, double zy)>
        createDivision;
};

// The seven values of the dual adjustment (56 bytes as a file).
struct DualParams {
    std::int16_t mode = 0;
    double xShift = 0, yShift = 0, zoomX = 1, rotation = 0, gain = 1, zoomY = 1;
    std::vector<std::uint8_t> Pack() const;
    // Up to 56 bytes over the block base (a shorter run changes only its first bytes).
    static DualParams Unpack(const std::vector<std::uint8_t>& bytes, const DualParams& base);
    RmMergeParams ToMerge() const;
};

class AcqEngine {
public:
    AcqEngine(Hx02Camera& camera, AcqHost& host);
    ~AcqEngine();
    AcqEngine(const AcqEngine&) = delete;
    AcqEngine& operator=(const AcqEngine&) = delete;

    // ---- buttons and the timer ----
    void OnMonitor();
    void OnStart();
    void OnAbort();
    void OnPause();
    void OnTimer();
    // The camera's video output: the sensor and readout for it, then the
    // channel and the output switched on; and off again.
    void StartNtscOutput();
    void StopNtscOutput();
    // 1, or 0 after "Error[AQS 0029]..." or "Error[AQS 0001]...".
    int CheckSamplingTime(const AqsSetup& s);
    // Renders the live frames (the last monitor frame, or the last frame of
    // the last recording) for the setup's channel into the window's bitmap.
    void RenderLive();
    std::int64_t NowMs() { return m_host.NowMs(); }
    // The user's data folder, where recordings are made: file and folder
    // names a sequence gives without a folder lie there.
    std::string DataFolder() { return m_host.UserDataFolder(); }

    // ---- acquired data ----
    int CreateAcquisitionData(const std::string& folder, const std::string& prefix, int pages,
                              int cameras);
    CRmData* RotateAcquiredData(CRmData* data);
    CRmData* FitSecondCameraData(CRmData* data, const DualParams& params);
    CRmData* ResizeHrData(CRmData* data);
    int AutoSaveData(CRmData& data);
    void SaveAcquiredData(const std::string& folder);
    int SaveMonitorImageBmp(const std::string& path, int boxWidth, int boxHeight);
    int SaveMonitorImageGsd(const std::string& path);
    int SaveMonitorImagesGsdDual(const std::string& pathA, const std::string& pathB);
    // Image Save after the file dialog: by the extension, compared exactly.
    void SaveMonitorImage(const std::string& path, int boxWidth, int boxHeight);
    int CreateDualResult(int dataIndex);
    int TransferRecording(CRmData& data, int camera, int mode, int start);
    void ShowRecordedFrame(const CRmData& data, int frame, int n);

    // The names of a recording in creation order (page, data, camera).
    static std::vector<std::string> AcquisitionNames(const std::string& prefix, int channel,
                                                     int pages, int dataPerPage);

    // ---- state ----
    AqsSetup setup;
    AqsPulseInfo pulses;
    int timerState = 0;
    int previousTimerState = 0;
    int monitoring = 0;
    int ntscOutput = 0;
    int paused = 0;
    int monitorCounter = 0;
    int monitorInterval = 4;
    int pageIndex = 0, averageIndex = 0, pageSlot = 0, intervalArmed = 0;
    RandomPageOrder randomOrder{};
    int camerasPerPage = 1;
    int dataPerPage = 1;
    int fpnState = 0;
    int noImage = 0;
    int sequenceRunning = 0;
    std::string sequenceDataName;
    // The folders the sequence's save_data lines after the running acqs
    // save its recording into: its number is free in them too.
    std::vector<std::string> sequenceSaveFolders;
    std::int64_t waitStart = 0;
    int waitSeconds = 0;
    unsigned randomSeed = 0;  // 0: the current time

    // Window switches.
    bool autoSave = false;
    bool readOnly = false;
    bool displayOnlyLast = false;
    bool resizeHr = false;
    bool showPreview = false;
    bool showPreview2 = false;
    bool continuousAutoGain = false;
    bool dualWindowOpen = false;
    int dualWindowMode = 0;     // the dual window's mode and fitting flag, read
    int dualWindowFitting = 1;  // from the host (ReadDualWindow) at each Start
    DualParams dual;            // the window's block
    int dualMode = 0, fitting = 0;  // of the running recording
    int roiWidth = 0, roiHeight = 0;  // size of the last ROI set-up

    MonitorImage image;
    std::vector<std::int16_t> reference[2];
    AcqDerivedOps ops;

    // The measurements of the last recording: slot 2 l + c; each owned here
    // until handed to the view (then only referenced).
    struct Slot {
        std::unique_ptr<CRmData> owned;
        CRmData* ref = nullptr;
    };
    std::vector<Slot> dataSlots;
    Slot dualResult;
    CRmData* SlotData(int i) const;

private:
    void EndOfRecording();
    void StartPage();
    void PollPage();
    void MonitorFrame();
    // offset1 and offset2 of the setup := the window's offsets (AcqHost::CameraOffset).
    void ApplyWindowOffsets();
    void MonitorTimedOut();
    void RecordingTimedOut();
    void ResetButtons();
    void HandOver(Slot& slot, bool show);
    void ReplaceSlot(Slot& slot, CRmData* replacement);
    void FillNewData(CRmData& d, const std::string& folder, const std::string& name, int camera,
                     int dataIndexInPage);
    std::string DateText();

    Hx02Camera& m_cam;
    AcqHost& m_host;
    std::string m_lastStatus;
    bool m_inTick = false;  // a tick that dispatches messages is not entered again
};

// The dual adjustment file (".set", 56 bytes). Save: false after
// "Error[AQS 0090]: can not file open! " and the path. Load: up to 56 bytes
// over the parameters as they stand (a shorter file changes only its first
// bytes); false after the same message when the file cannot be read or is
// longer than 56 bytes, the parameters then unchanged.
bool SaveDualAdjustFile(const std::string& path, const DualParams& params);
bool LoadDualAdjustFile(const std::string& path, DualParams& params);
