// The Acquisition page's files: the setup file (the user's "_acqini.txt" and
// ".set" files), the cardiac file ("_cardini.txt" and ".cad") and the
// operation log. Lines end in CR CR LF (the log's in CR LF); numbers use the
// C locale; readers cut trailing CRs and skip "#" lines.
#pragma once

#include "acquisition/AcqPageModel.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// The user's file in the data root's "ini" folder: user name + suffix.
std::filesystem::path UserSettingsFile(const std::string& user, const std::string& suffix);

// The setup file's lines for the page's current controls; false (message
// shown) when a record cannot be filled.
bool SetupFileLines(AcqPageModel& page, std::vector<std::string>& lines);
// 1 written; 0 when a fill failed or after "Error[AQS 0013]:cannnot save setup file: ".
int WriteSetupFile(AcqPageModel& page, const std::filesystem::path& path);
// 1 read (today "%y%m%d": a new date restarts the numbering); 0 when the
// file cannot be opened (no message).
int ReadSetupFile(AcqPageModel& page, const std::filesystem::path& path, const std::string& today);
// A setup file taken over by the page (Load Setup, a sequence's load_setup at
// Test and at run time, a user switch): ReadSetupFile and the duration of the
// new values. No enabling changes with the file's channel or page mode.
int LoadSetupFile(AcqPageModel& page, const std::filesystem::path& path, const std::string& today);

int WriteCardiacFile(const std::filesystem::path& path, const CardiacSetup& setup);
int ReadCardiacFile(const std::filesystem::path& path, CardiacSetup& setup);

// Page start: the controls from the master records (header from the user,
// the pages edit enabled by the master page mode), then the user's
// "_acqini.txt" read and written back (and "_cardini.txt" when it set the
// cardiac mode), the mirror lists enabled by the channel shown; the cardiac
// use flag ends cleared.
void StartAcquisitionPage(AcqPageModel& page, const std::string& user, const std::string& today);
// Page close: the user's files written from the controls (nothing when a
// record cannot be filled).
void CloseAcquisitionPage(AcqPageModel& page, const std::string& user);
// User switch: the old user's file written, the new user's read (or, when
// there is none, header from the new name, number 1, and a fresh file).
void ChangeAcquisitionUser(AcqPageModel& page, const std::string& oldUser, const std::string& newUser,
                           const std::string& today);

// The page's edits whose loss of focus writes a log entry.
enum class AcqLogEdit {
    FrameNum, Sampling, PageNum, Average, Interval, ShutterDelay,
    Ch1Delay, Ch1Rep, Ch2Delay, Ch2Rep,
    Ch1Duration, Ch1Interval, Ch2Duration, Ch2Interval, Ds2, Ds3, Ds4,
    DataHeader, DataNextNo,
};
// The entry for an edit that lost focus holding this text, as the sequence
// commands spell it ("page_num = 4"); empty when the text does not qualify
// (a whole number where one is logged as such, a number for the rest).
std::string EditLogEntry(AcqLogEdit edit, const std::string& text);
// The SE entry: "SE_mode = sample, interval, delay" while SE mode is on (the
// sample 0 while none is selected), "SE_mode =0, 0, 1" while it is off.
std::string SeModeLogEntry(const AcqSetupControls& c);

// The operation log: one entry per line, text + ";" + CR LF, appended.
class AcqOperationLog {
public:
    bool IsOn() const { return m_on; }
    const std::filesystem::path& Path() const { return m_path; }
    // The log file name proposed for a start time: "%Y%m%d_%H%M%S.log".
    static std::string ProposedName(const std::tm& t);
    // "##" + name + " Log Start..." as the first entry; the log is on.
    void Start(const std::filesystem::path& path, const std::string& name);
    // "## Log End"; the log is off.
    void Stop();
    // Appends one entry while the log is on ("Error[AQS 0020]:cannnot open
    // Log file: " when it cannot).
    void Write(const std::string& text);
    void LogAcquisitionStart(int saving);
    void LogCardiacSetup(const CardiacSetup& c);

private:
    void Append(const std::string& text);
    bool m_on = false;
    std::filesystem::path m_path;
};
