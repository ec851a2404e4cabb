// The widget-free model of the Acquisition page: the control values, the
// camera size, active pixel and frame count tables, the effects of the
// page's handlers, the recording duration and the data-name header. The Qt
// page binds it; the acquisition window and the sequencer read the records
// it fills.
#pragma once

#include "acquisition/AcqRecords.h"
#include "acquisition/AcqSettingsFill.h"

#include <functional>
#include <string>
#include <vector>

// The image sizes offered for a camera type ("48 x 32", ...), empty for other types.
std::vector<std::string> CameraSizeTable(int cameraType);
// The active pixels shown for a size slot ("" when none).
std::string ActivePixelTable(int cameraType, int slot);
// The frame counts offered for a memory size, camera type and size slot.
std::vector<int> FrameCountTable(int memoryMb, int cameraType, int slot);

class AcqPageModel {
public:
    AcqPageModel();

    // ---- the master records ----
    AqsSetup masterSetup;
    AqsPulseInfo masterPulses;
    CardiacSetup cardiac;
    int cardiacUse = 0;
    AcqDataName masterName;

    // ---- control values ----
    AcqSetupControls setup;
    AcqPulseControls pulses;
    std::string header = "ANA";
    std::string nextNo = "1";
    int memoryMb = 512;
    std::vector<std::string> sizeList;  // entries of the size list
    int sizeSlot = 0;
    std::vector<int> frameList;         // entries of the FrameNum list
    std::string activePixels;
    std::string duration;               // text of 1016

    // ---- enabling ----
    bool hbinEnabled = true, x2GainEnabled = true;
    bool mirrorAEnabled = true, mirrorBEnabled = false;
    bool pagesEnabled = false, eachDataEnabled = true;
    bool seFieldsEnabled = false;
    bool triggerEnabled = true;

    // The page's operation log: the entries of the handlers that also run
    // outside a click (the size change's "camera_size = %d", which the
    // camera_type setter runs too). Empty: nothing is logged.
    std::function<void(const std::string&)> writeLog;

    // Initialises the controls from the master records (page initialisation,
    // without the files): user name decides the header.
    void InitFromMasters(const std::string& userName);

    // ---- handlers ----
    // The type list's choice: SelectCameraType, then "Hbin" and "x2 gain"
    // enabled for types 0 and 1, disabled for type 2.
    void OnCameraType(int cameraType);
    // The type selected with its sizes (slot 0 for type 2, slot 2 otherwise)
    // through the size handler, no other enabling (the camera_type setter).
    void SelectCameraType(int cameraType);
    // The size list's choice: its log entry, active pixels, the FrameNum
    // list refilled with the count limited to it, the duration.
    void OnSize(int slot);
    void OnChannel(int channel);
    void OnHbin(bool on);
    // SE mode box; `ask` answers the averages question (true: Yes).
    void OnSeMode(bool on, const std::function<bool(const std::string&)>& ask);
    void OnPageMode(int mode);
    void OnHeaderText(const std::string& text);
    void OnFrameNumSelected(int index);
    void OnSeIntervalOrSample();

    // ---- fills (the master copies stay) ----
    int GetAqsSetup(AqsSetup& out) const;
    int GetAqsPulseInfo(AqsPulseInfo& out) const;
    AcqDataName GetDataName() const;
    void SetNextNumber(int n);

    // The duration of the current controls: "%.2fms\r\n( %dmin %dsec )";
    // unchanged when the setup cannot be filled.
    void UpdateDuration();
    // The duration after an SE interval edit or a Sample choice: sampling x
    // frames x the whole-number factor interval / sample (1 without a
    // sample), whether or not SE mode is on.
    void UpdateDurationBySeFactor();
    static std::string FormatDuration(double ms);

private:
    void RefillFrameList();
    int AtoiType() const;
};

// The data-name header for a user: "ANA" for ZQ, else the first 4 characters.
std::string DefaultDataHeader(const std::string& userName);
// The header text without \ / < > * ? | : ; " characters.
std::string FilterHeaderText(const std::string& text);
