/*
 * Checks, expands, stores and runs acquisition sequences, which are texts with one "keyword=value"
 * command per line. Text is first cut into lines; a test then applies each line to the page and
 * reports the first one that cannot be taken. Expansion writes the loops out into a flat command
 * list, which the runner takes over and works through one command per call. One keyword table
 * drives both test and run, and both send page settings through ApplyAcquisitionSetting and
 * cardiac values through CardiacLine, so a line is read alike in both.
 */
#include "acquisition/AcqSequence.h"

#include "acquisition/AcqDaqCheck.h"
#include "acquisition/AcqEngine.h"
#include "acquisition/AcqPageModel.h"
#include "acquisition/AcqPageSetters.h"
#include "acquisition/AcqSettingsFiles.h"
#include "acquisition/AcqWindowModel.h"
#include "platform/Folders.h"
#include "platform/OpenRecordings.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

struct Keyword {
    const char* name;
    const char* message;  // refusal message ("" : none)
};

// Test and run go through the whole table and do not stop at a match. No keyword here is the
// beginning of another, so a line matches at most one entry; a new keyword has to keep to that, or
// one line would be handled twice.
const std::vector<Keyword>& Table()
{
    static const std::vector<Keyword> t = {
        {"load_setup", "Error[AQS 0042]: cannnot read file! "},
        {"acqs", ""},
        {"save_data", "Error[AQS 0043]: not floder name! "},
        {"camera_type", "Error[AQS 0044]: Check camera type parameter! "},
        {"camera_size", "Error[AQS 0045]: Check camera size parameter! "},
        {"camera_channel", "Error[AQS 0046]: Check camera channel parameter! "},
        {"framenum", "Error[AQS 0047]: Check FrameNum parameter! "},
        {"sampling", "Error[AQS 0048]: Check Sampling parameter! "},
        {"trigger", "Error[AQS 0049]: Check Trigger parameter! "},
        {"page_mode", "Error[AQS 0050]: Check Page Mode parameter! "},
        {"page_num", "Error[AQS 0051]: Check Page_Num parameter! "},
        {"average", "Error[AQS 0052]: Check Average parameter! "},
        {"interval", "Error[AQS 0053]: Check Interval parameter! "},
        {"ch1_delay", "Error[AQS 0054]: Check ch1 delay parameter! "},
        {"ch1_duration", "Error[AQS 0055]: Check ch1 duration parameter! "},
        {"ch1_rep", "Error[AQS 0056]: Check ch1 Rep parameter! "},
        {"ch1_interval", "Error[AQS 0057]: Check ch1 Interval parameter! "},
        {"ch2_delay", "Error[AQS 0058]: Check ch2 delay parameter! "},
        {"ch2_duration", "Error[AQS 0059]: Check ch2 duration parameter! "},
        {"ch2_rep", "Error[AQS 0060]: Check ch2 Rep parameter! "},
        {"ch2_interval", "Error[AQS 0061]: Check ch2 Interval parameter! "},
        {"shutter_delay", "Error[AQS 0062]: Check shutter delay parameter! "},
        {"save_setup", "Error[AQS 0063]: not floder name! "},
        {"hbin", "Error[AQS 0064]: Check Hbin parameter! "},
        {"x2gain", "Error[AQS 0065]: Check x2gain parameter! "},
        {"se_mode", "Error[AQS 0066]: Check SE_mode parameter! "},
        {"reference_ave", "Error[AQS 0067]: Check refernce_ave parameter! "},
        {"time_step", "Error[AQS 0068]: Check time-step parameter! "},
        {"ds2", "Error[AQS 0069]: Check ds2 parameter! "},
        {"ds3", "Error[AQS 0070]: Check ds3 parameter! "},
        {"ds4", "Error[AQS 0071]: Check ds4 parameter! "},
        {"use_cardiac_mode", "Error[AQS 0072]: Check use_cardiac_mode parameter! "},
        {"cardiac_pulse_width", "Error[AQS 0073]: Check cardiac_pulse_width parameter! "},
        {"cardiac_s1_s2_s3_s4", "Error[AQS 0074]: Check cardiac_s1_s2_s3_s4 parameter! "},
        {"cardiac_s1_num", "Error[AQS 0076]: Check cardiac_s1_num parameter! "},
        {"cardiac_pause", "Error[AQS 0077]: Check cardiac_pause parameter! "},
        {"cardiac_continue_mode", "Error[AQS 0078]: Check cardiac_continue_mode parameter! "},
        {"cardiac_trigger_src", "Error[AQS 0079]: Check cardiac_trigger_src parameter! "},
        {"cardiac_trigger_sel", "Error[AQS 0080]: Check cardiac_trigger_sel parameter! "},
        {"cardiac_trigger_ofset", "Error[AQS 0081]: Check cardiac_trigger_ofset parameter! "},
        {"loop_start", "Error[AQS 0082]: Check loop_start parameter! "},
        {"loop_end", ""},
        {"wait", "Error[AQS 0083]: Check wait parameter! "},
        {"camera_mirror", "Error[AQS 0045]: Check camera Mirror parameter! "},
        {"ch1_use", "Error[AQS 0045]: Check ch1_use parameter! "},
        {"ch2_use", "Error[AQS 0045]: Check ch2_use parameter! "},
        {"data_header", "Error[AQS 0045]: Check data_header parameter! "},
        {"data_nextno", "Error[AQS 0045]: Check data_nextno parameter! "},
        {"pls_delay_set_frm", "Error[AQS 0045]: Check pls_delay_set_frm parameter! "},
        {"get_each_data", "Error[AQS 0045]: Check get_each_data parameter! "},
    };
    return t;
}

// Changes the letters A to Z and leaves other bytes alone, whatever the locale.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The key must be in lower case already. A line shorter than the key compares unequal, and what
// follows the key is not looked at.
bool BeginsWith(const std::string& line, const std::string& key)
{
    return Lower(line.substr(0, key.size())) == key;
}

std::string SkipLeading(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    return s.substr(i);
}

long Whole(const std::string& v) { return text::AtoiC(v); }

// A whole number into a cardiac field (int32); false when the field cannot
// hold it (or it is not a number).
bool ToField(double x, std::int32_t& out)
{
    // Written as a negated range test so that NaN, which fails each comparison, is refused too.
    // Converting a double outside the int32 range would be undefined.
    if (!(x >= double(INT32_MIN) && x <= double(INT32_MAX)))
        return false;
    out = std::int32_t(x);
    return true;
}

// A cardiac field's value: the number x scale truncated, or the leading
// whole number (scale 0); false when the field cannot hold it.
bool FieldValue(const std::string& v, double scale, std::int32_t& out)
{
    // Scaled values are stored as whole numbers with the rest cut off: "1.257" at scale 100 is
    // stored as 125. With scale 0 the whole number is taken as it is, and 0 where none can be
    // read.
    return ToField(scale > 0 ? std::trunc(text::AtofC(v) * scale) : double(text::ParseLongC(v).value_or(0)),
                   out);
}

// The cardiac values a sequence line sets (run time and Test alike). A value
// that is not a number (Test only) or that its field cannot hold (both)
// changes nothing; false when the value cannot be taken (Test reports it).
bool CardiacLine(const std::string& key, const std::string& v, CardiacSetup& c, int& use, bool testing)
{
    if (key == "use_cardiac_mode") {
        if (v == "1" || v == "0")
            use = v == "1";
        else if (testing)
            return false;
    } else if (key == "cardiac_pulse_width") {
        if (testing && !IsNumericText(v))
            return false;
        // The result is false only in a test. In a run a value that does not fit leaves the field
        // as it was, and the sequence goes on.
        return FieldValue(v, 100, c.plsWidth) || !testing;
    } else if (key == "cardiac_s1_s2_s3_s4") {
        float s[4] = {0, 0, 0, 0};
        // A test insists on four numbers. A run takes what it gets and leaves the others 0:
        // "110,80" gives S1 1100 and S2 800, with S3 and S4 at 0 and switched off below.
        if (std::sscanf(v.c_str(), "%f,%f,%f, %f", &s[0], &s[1], &s[2], &s[3]) != 4 && testing)
            return false;
        std::int32_t vals[4] = {};
        // All four values are converted before the first is stored, so one that does not fit
        // leaves the whole set unchanged.
        for (int i = 0; i < 4; ++i)
            if (!ToField(std::trunc(s[i] * 10), vals[i]))
                return !testing;
        std::int32_t* fields[4] = {&c.s1, &c.s2, &c.s3, &c.s4};
        std::int32_t* ons[4] = {&c.s1On, &c.s2On, &c.s3On, &c.s4On};
        // S1 is switched on whatever its value. The others are on from a stored 1, which is 0.1 as
        // typed; 0.05 is cut to 0 and switches its stimulus off.
        for (int i = 0; i < 4; ++i) {
            *fields[i] = vals[i];
            *ons[i] = i == 0 ? 1 : (vals[i] >= 1 ? 1 : 0);
        }
    } else if (key == "cardiac_s1_num" || key == "cardiac_pause") {
        if (testing && !IsNumericText(v))
            return false;
        return FieldValue(v, 0, key == "cardiac_s1_num" ? c.numS1 : c.pause) || !testing;
    } else if (key == "cardiac_continue_mode") {
        if (v == "1" || v == "0")
            c.contMode = v == "1";
        else if (testing)
            return false;
    } else if (key == "cardiac_trigger_src") {
        if (v == "1" || v == "2")
            c.trgSrc = v == "1" ? 1 : 2;
        else if (testing)
            return false;
    } else if (key == "cardiac_trigger_sel") {
        // The length is checked first, so "10" is refused and not read as 1.
        if (v.size() == 1 && v[0] >= '0' && v[0] <= '5')
            c.trgSel = v[0] - '0';
        else if (testing)
            return false;
    } else if (key == "cardiac_trigger_ofset") {
        if (testing && !IsSignedNumericText(v))
            return false;
        return FieldValue(v, 10, c.trgOffset) || !testing;
    }
    return true;
}

// Declared ahead because TestSequence runs the expansion for its bounds check.
bool ExpandInto(const std::vector<std::string>& lines, std::vector<std::string>& list);

}  // namespace

// Cuts a text into command lines without their line ends, each at most 255 characters long. The
// first empty line ends the sequence, and text below it is dropped.
std::vector<std::string> SequenceLines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    // After a final line feed, at equals the text size and the next line comes out empty, so
    // "acqs\n" gives one line and no empty second one.
    while (at <= text.size()) {
        const std::size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty())
            break;
        out.push_back(line.substr(0, 255));
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
    return out;
}

const std::vector<std::string>& SequenceKeywords()
{
    // Built on the first call and kept, in the order of the table.
    static const std::vector<std::string> k = [] {
        std::vector<std::string> v;
        for (const Keyword& w : Table()) v.push_back(w.name);
        return v;
    }();
    return k;
}

// Strips CR and LF from the end of the value, since the checks compare whole texts such as "1" and
// a line end left on would make them fail.
std::string SequenceValue(const std::string& line)
{
    std::string v = ParseCommandValue(line);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.pop_back();
    return v;
}

// Returns true when each line is accepted and the resulting setup passes as a whole. Settings go
// into the page as their lines are read, so after a refusal the page keeps what the earlier lines
// set. Cardiac values go into out and not into the runner.
bool TestSequence(const std::vector<std::string>& lines, AcqPageModel& page, bool noDisplay,
                  const std::string& today, SequenceTest& out, const std::string& dataFolder)
{
    // Clears the counts and cardiac values of an earlier test, which would otherwise add to this
    // one.
    out = SequenceTest{};
    for (const std::string& raw : lines) {
        // A comment needs its # in the first column. The test comes before leading blanks are
        // skipped, and ExpandInto does the same.
        if (!raw.empty() && raw[0] == '#')
            continue;
        const std::string line = SkipLeading(raw);
        const std::string value = SequenceValue(line);
        bool matched = false;
        for (const Keyword& k : Table()) {
            const std::string key = k.name;
            if (!BeginsWith(line, key))
                continue;
            matched = true;
            bool ok = true;
            std::string shown = value;
            if (key == "load_setup") {
                // The reader of a run's load_setup, so that Test leaves the page as a run does.
                ok = LoadSetupFile(page, folders::TypedPathIn(value, dataFolder), today) == 1;
            } else if (key == "acqs") {
                ++out.acqs;
            } else if (key == "save_data") {
                ++out.saves;
                // An empty value is accepted; a folder that is named must already exist.
                ok = value.empty() || std::filesystem::is_directory(folders::TypedPathIn(value, dataFolder));
            } else if (key == "save_setup") {
                // The value is a file path, of which only the folder is checked and shown in the
                // message: "setups/a" checks "setups". A name without a separator is refused.
                const auto cut = value.find_last_of("\\/");
                shown = cut == std::string::npos ? std::string() : value.substr(0, cut);
                ok = cut != std::string::npos &&
                     std::filesystem::is_directory(folders::TypedPathIn(shown, dataFolder));
            } else if (key == "loop_start") {
                ok = IsNumericText(value) && Whole(value) <= kMaxSequenceLoops;
                if (ok)
                    ++out.loopDepth;
            } else if (key == "loop_end") {
                // The balance of starts and ends is checked after the last line.
                --out.loopDepth;
            } else if (key == "wait") {
                ok = IsNumericText(value);
            } else if (key.rfind("cardiac_", 0) == 0 || key == "use_cardiac_mode") {
                ok = CardiacLine(key, value, out.cardiac, out.cardiacUse, true);
                // S1 is compared as stored, x 10, so an interval below 0.1 is refused. It has its
                // own message number, apart from the one for an unreadable line.
                if (ok && key == "cardiac_s1_s2_s3_s4" && out.cardiac.s1 < 1) {
                    msg::Report("Error[AQS 0075]: Check cardiac_s1_s2_s3_s4 parameter! " + value);
                    msg::Report("Error[AQS 0084]:Sequence Error! " + raw);
                    return false;
                }
            } else {
                // Both 0, a rejected value, and -1, no setting, end the test.
                ok = ApplyAcquisitionSetting(page, key, value) == 1;
            }
            if (!ok) {
                msg::Report(std::string(k.message) + shown);
                msg::Report("Error[AQS 0084]:Sequence Error! " + raw);
                return false;
            }
        }
        if (!matched) {
            msg::Report("Error[AQS 0084]:Sequence Error! " + raw);
            return false;
        }
    }
    if (out.loopDepth != 0) {
        msg::Report("Error[AQS 0085]: Sequence Error! loop start ---- loop end");
        return false;
    }
    // The expanded list is thrown away; the call is made for its bounds, and it reports its own
    // error.
    if (std::vector<std::string> expanded; !ExpandInto(lines, expanded))
        return false;
    // Without a display each acquisition needs a save. The counts are of the lines as written, so
    // two acqs lines with one save_data line are refused.
    if (noDisplay && out.saves < out.acqs) {
        msg::Report("Error[AQS 0085]: Sequence Error! you must save_data after acqs");
        return false;
    }
    AqsSetup s;
    // Read after all the lines have been applied, so this checks the settings in combination, as
    // the sequence leaves them.
    if (!page.GetAqsSetup(s)) {
        msg::Report("Error[AQS 0085]:Sequence Error! ");
        return false;
    }
    AqsPulseInfo p;
    if (!page.GetAqsPulseInfo(p)) {
        msg::Report("Error[AQS 0086]:Sequence Error! ");
        return false;
    }
    if (out.cardiacUse) {
        const CardiacSetup& c = out.cardiac;
        // Undoes the x 10 of the record: a stored S1 of 1100 goes in as 110.0. The S1 count and
        // the pause are stored unscaled.
        DaqInput in;
        in.s1 = c.s1 / 10.0;
        in.s2 = c.s2 / 10.0;
        in.s3 = c.s3 / 10.0;
        in.s4 = c.s4 / 10.0;
        in.n = c.numS1;
        in.pause = c.pause;
        in.select = c.trgSel;
        in.offset = c.trgOffset / 10.0;
        in.sampling = s.sampling();
        in.shutterDelay = s.shutterDelay();
        // The sampling value times the frames per page; the default 100 and 512 give 51200.
        in.total = long(s.sampling()) * s.framesPerPage();
        const DaqOutcome r = CheckDaq(in);
        if (r.result == DaqResult::Error) {
            msg::Report("Error[AQS 0087]:Cardiac Mode Sequence Error!(DAQ: Error) ");
            out.status = "DAQ: Error( too eraly )";
            return false;
        }
        out.status = r.result == DaqResult::StartBy ? "DAQ: Start by mode" : "DAQ: Pre-post trigger mode";
        return true;
    }
    out.status = std::string(25, ' ');
    return true;
}

namespace {

// The expansion; false (after the message) when it would pass the bounds.
bool ExpandInto(const std::vector<std::string>& lines, std::vector<std::string>& list)
{
    // Holds the body of one loop at a time; loop_start empties it.
    std::vector<std::string> loop;
    bool collecting = false;
    long count = 0;
    std::string countText;
    for (const std::string& raw : lines) {
        if (!raw.empty() && raw[0] == '#')
            continue;
        std::string line = SkipLeading(raw);
        // Paths keep their case (the file system tells cases apart).
        const std::string lower = Lower(line);
        const bool path = lower.rfind("load_setup", 0) == 0 || lower.rfind("save_setup", 0) == 0 ||
                          lower.rfind("save_data", 0) == 0;
        const auto eq = line.find('=');
        // The keyword is lowered and the rest kept as typed: "Save_Data=RunA" becomes
        // "save_data=RunA". Lines without a path are lowered as a whole.
        if (path && eq != std::string::npos)
            line = lower.substr(0, eq) + line.substr(eq);
        else
            line = lower;
        if (line.rfind("loop_start", 0) == 0) {
            loop.clear();
            countText = SequenceValue(line);
            count = Whole(countText);
            collecting = true;
        } else if (line.rfind("loop_end", 0) == 0) {
            // The first pass is already in the list, since body lines are added there as they are
            // read, so count - 1 copies are still to come. A count of 3 over 2 lines adds 4 and
            // makes 6 in all. A count of 0 or 1 adds nothing.
            const std::size_t more = count >= 2 ? std::size_t(count - 1) * loop.size() : 0;
            // The room left is found by subtracting, which cannot wrap below zero because the list
            // is never let grow past kMaxSequenceCommands. The bound is tested before any copy is
            // made.
            if (count > kMaxSequenceLoops || more > kMaxSequenceCommands - list.size()) {
                msg::Report("Error[AQS 0082]: Check loop_start parameter! " + countText);
                return false;
            }
            for (long i = 1; i < count && count >= 2; ++i) list.insert(list.end(), loop.begin(), loop.end());
            collecting = false;
        } else {
            // Holds plain lines to the same bound, which the subtraction at loop_end depends on.
            if (list.size() >= kMaxSequenceCommands) {
                msg::Report("Error[AQS 0082]: Check loop_start parameter! " + countText);
                return false;
            }
            list.push_back(line);
            if (collecting)
                loop.push_back(line);
        }
    }
    return true;
}

}  // namespace

// Gives the flat command list for the runner, without comments and loop lines. When the bounds are
// passed the list comes back empty, not cut short.
std::vector<std::string> ExpandSequence(const std::vector<std::string>& lines)
{
    std::vector<std::string> list;
    if (!ExpandInto(lines, list))
        list.clear();
    return list;
}

bool WriteSequenceFile(const std::filesystem::path& path, const std::string& text)
{
    // The text goes through SequenceLines, so the file holds what a run would see: nothing below
    // the first empty line and no line over 255 characters.
    if (!text::WriteLines(path, SequenceLines(text), text::LineEnd::CrCrLf)) {
        msg::Report("Error[AQS 0041]: cananot save sequence file");
        return false;
    }
    return true;
}

bool ReadSequenceFile(const std::filesystem::path& path, std::string& out)
{
    const auto lines = std::filesystem::is_regular_file(path) ? text::ReadHeaderLines(path) : std::nullopt;
    // Returns before out is touched, so a failed load leaves the caller's text as it was.
    if (!lines) {
        msg::Report("Error[AQS 0040]: cananot load sequence file");
        return false;
    }
    out.clear();
    for (const std::string& l : *lines) out += l + "\r\n";
    return true;
}

// Takes over the list and marks the engine as running a sequence. No command is carried out until
// RunStep is called, and the cardiac values of the runner stay as they are.
void AcqSequenceRunner::Start(std::vector<std::string> list, AcqEngine& engine)
{
    commands = std::move(list);
    next = 0;
    engine.sequenceRunning = 1;
}

// Carries out one command. Returns -1 at the end of the list, 0 after acqs, save_data or wait, and
// 1 after other commands, including a line that matches no keyword. Bad values do not stop a run;
// finding them is left to TestSequence.
int AcqSequenceRunner::RunStep(AcqEngine& engine, AcqPageModel& page, const std::string& today)
{
    if (next >= commands.size()) {
        // Cleared before onEnd is called, so the callback finds the engine no longer running a
        // sequence.
        engine.sequenceRunning = 0;
        if (onEnd)
            onEnd();
        return -1;
    }
    // next moves on before the command is carried out, so the search for save folders below begins
    // at the command after this one.
    const std::string line = commands[next++].substr(0, 255);
    const std::string value = ParseCommandValue(line);
    for (const Keyword& k : Table()) {
        const std::string key = k.name;
        if (!BeginsWith(line, key))
            continue;
        if (key == "load_setup") {
            LoadSetupFile(page, folders::TypedPathIn(value, engine.DataFolder()), today);
        } else if (key == "acqs") {
            // Starts nothing while the engine's timer state is not 0, yet the command counts as
            // done and the result is still 0.
            if (engine.timerState == 0) {
                engine.sequenceDataName = value;
                engine.sequenceSaveFolders.clear();
                // Gathers the save folders that belong to this acquisition, up to the next acqs,
                // and does so before OnStart so that the engine has them from the beginning. In
                // acqs, save_data=a, acqs, save_data=b the first acqs gets a alone. Empty values
                // name no folder and are left out.
                for (std::size_t i = next; i < commands.size() && !BeginsWith(commands[i], "acqs"); ++i)
                    if (BeginsWith(commands[i], "save_data"))
                        if (const std::string folder = ParseCommandValue(commands[i].substr(0, 255)); !folder.empty())
                            engine.sequenceSaveFolders.push_back(
                                folders::TypedPathIn(folder, engine.DataFolder()));
                engine.OnStart();
            }
            return 0;
        } else if (key == "save_data") {
            engine.SaveAcquiredData(value);
            return 0;
        } else if (key == "wait") {
            engine.waitSeconds = text::AtoiC(value);
            // The length and start of the wait are set before the timer state that goes with them.
            engine.waitStart = engine.NowMs();
            engine.timerState = 500;
            return 0;
        } else if (key == "save_setup") {
            const std::string setupPath = folders::TypedPathIn(value, engine.DataFolder());
            // A refused path is passed over without ending the run.
            if (!recordings::Refused(setupPath))
                WriteSetupFile(page, setupPath);
        } else if (key.rfind("cardiac_", 0) == 0 || key == "use_cardiac_mode") {
            // Changes the runner's own cardiac values. With testing off, a value that cannot be
            // taken leaves them as they are.
            CardiacLine(key, value, cardiac, cardiacUse, false);
        } else if (key != "loop_start" && key != "loop_end") {
            // Loop lines do nothing here, because the repeats have already been written out in the
            // list.
            ApplyAcquisitionSetting(page, key, value);
        }
    }
    return 1;
}
