/*
 * Saves the Acquisition page's controls to text files, reads them back into the page, and appends
 * entries to an operation log. Writing goes through the filled records, so controls that do not
 * pass the fill produce no file, while reading puts the text into the controls without that test.
 * Scaled integers in the records become decimals in the files. Page start, page close and user
 * switch combine these readers and writers, and their order matters because a read overwrites the
 * controls a write would save. Between entries the log keeps just its path and an on flag, opening
 * the file anew for each entry.
 */
#include "acquisition/AcqSettingsFiles.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <cmath>
#include <cstdio>
#include <optional>

using text::FormatC;

namespace {

// The names in these five tables go into "#" lines only, which the reader skips. The number on the
// line before carries the setting, so a changed name does not affect a reload.
const char* const kTypeNames[3] = {"High Speed", "High Resolution", "ZQ_CMOS"};
const char* const kChannelNames[3] = {"camera1", "camera2", "dual"};
const char* const kMirrorNames[4] = {"none", "horizontal", "vertical", "rotate of 180"};
const char* const kTriggerNames[5] = {"Internal", "Start by", "Pre 25%", "Pre 50%", "Pre 75%"};
const char* const kPageModeNames[5] = {"Single", "Stim-NoStim", "Seq. Multi", "Random Multi", "NoStim-Stim"};
// Texts for the page's camera type entry. FillAqsSetup converts the entry back to a number, so
// each text has to keep its number in front.
const char* const kTypeEntries[3] = {" 0:High Speed", " 1:High Resolution", " 2:ZQ_CMOS"};

// N is deduced from the array, so the range test follows the table's size. A number outside it
// gives an empty name instead of a read past the end: mirror value 4 gives "#Camera Mirror = "
// with nothing after it.
template <std::size_t N>
const char* Name(const char* const (&names)[N], int i)
{
    return i >= 0 && i < int(N) ? names[i] : "";
}

std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// One number in the text (and nothing else that reads as one).
bool OneNumber(const std::string& v, int& out)
{
    // The "%c" after the blank catches whatever non-blank text follows the number: "1" and "1  "
    // convert one item and pass, "1 x" converts two and fails, "x" converts none. `out` may have
    // been set even when the result is false.
    char extra = 0;
    return std::sscanf(v.c_str(), "%d %c", &out, &extra) == 1;
}

}  // namespace

std::filesystem::path UserSettingsFile(const std::string& user, const std::string& suffix)
{
    // No separator is added, so the suffix brings its own: "lab" and "_acqini.txt" give
    // "lab_acqini.txt".
    return folders::IniFolder() / (user + suffix);
}

bool SetupFileLines(AcqPageModel& page, std::vector<std::string>& lines)
{
    AqsSetup s;
    AqsPulseInfo p;
    // Both records are filled before the first line is built, so on a refusal `lines` stays as it
    // was and WriteSetupFile does not reach the file.
    if (!page.GetAqsSetup(s) || !page.GetAqsPulseInfo(p))
        return false;
    // Building the lines also changes the page: its stored name record is replaced here, and the
    // header, date and number below come from the new one.
    page.masterName = page.GetDataName();
    const int t = s.cameraType() & 0xFF;
    // "Camera Type" has to stay ahead of "Camera Size": ReadSetupFile looks the size up in the
    // table of the type it has read so far.
    lines = {
        FormatC("Camera Type =%d", t),
        FormatC("#Camera Type = %s", Name(kTypeNames, t)),
        FormatC("Camera Size =%d x %d", s.width(), s.height()),
        FormatC("Camera Channel =%d", s.channel()),
        FormatC("#Camera Channel = %s", Name(kChannelNames, s.channel())),
        FormatC("Camera Mirror =%d", s.mirror1()),
        FormatC("#Camera Mirror = %s", Name(kMirrorNames, s.mirror1())),
        FormatC("Camera_Mirror2 =%d", s.mirror2()),
        FormatC("#Camera Mirror2 = %s", Name(kMirrorNames, s.mirror2())),
        FormatC("FrameNum =%d", int(s.framesPerPage())),
        FormatC("Sampling =%.2f", s.sampling() / 100.0),
        FormatC("Trigger =%d", s.trigger()),
        FormatC("#Trigger =%s", Name(kTriggerNames, s.trigger())),
        FormatC("PageMode =%d", s.pageMode()),
        FormatC("#PageMode =%s", Name(kPageModeNames, s.pageMode())),
        FormatC("PageNum =%d", s.pageCount()),
        FormatC("Average =%d", s.averages()),
        FormatC("Get_each_data_in_Ave =%d", s.getEachData()),
        FormatC("Interval =%d", s.interval()),
    };
    for (int ch : {1, 2}) {
        // Delays and counts are written as they are, widths and pulse intervals are held in
        // tenths: a stored duration of 25 becomes "DGWidth1 =2.5", which FillAqsPulseInfo turns
        // back into 25.
        lines.push_back(FormatC("DGOut%d =%d", ch, int(p.delay(ch))));
        lines.push_back(FormatC("DGWidth%d =%.1f", ch, p.duration(ch) / 10.0));
        lines.push_back(FormatC("DGNumber%d =%d", ch, int(p.count(ch))));
        lines.push_back(FormatC("DGInterval%d =%.1f", ch, p.pulseInterval(ch) / 10.0));
    }
    // A stored unit of 3 stands for seconds, and any other value is written as "msec".
    lines.push_back(std::string("DGTimeStep =") + (p.timeUnit() == 3 ? "sec" : "msec"));
    // The record counts these from 0, the file from 2: slot 0 is "DGds2", slot 2 is "DGds4".
    for (int k = 0; k < 3; ++k) lines.push_back(FormatC("DGds%d =%.1f", k + 2, p.delayedStim(k) / 10.0));
    lines.push_back(FormatC("DG1_Use = %d", p.used(1)));
    lines.push_back(FormatC("DG2_Use = %d", p.used(2)));
    lines.push_back(FormatC("DG_Out_set_frm =%d", p.delayInFrames()));
    lines.push_back(FormatC("Shuterdly =%d", s.shutterDelay()));
    lines.push_back(FormatC("Hbin =%d", s.hbin()));
    lines.push_back(FormatC("x2 gain =%d", s.x2Gain()));
    // Without an SE sample the record's interval and delay are not written. The fixed "0,0,1"
    // makes the reader switch SE mode off and show interval 0 and delay 1.
    if (s.seSample() != 0)
        lines.push_back(FormatC("SE_mode =%d,%d,%d", s.seSample(), int(s.seInterval()), s.seDelay()));
    else
        lines.push_back("SE_mode =0,0,1");
    // The record holds this flag as "off", the file as "on": 0 in the record gives "ReferenceAve
    // =1". The reader sets average8 from it, and FillAqsSetup inverts it again to 0.
    lines.push_back(FormatC("ReferenceAve =%d", s.referenceAverageOff() == 0 ? 1 : 0));
    // The presence of the line is the setting. The reader sets cardiacUse without looking at the
    // value, so "off" is expressed by leaving the line out.
    if (page.cardiacUse)
        lines.push_back("CardiacMode =1");
    lines.push_back("// Default Acqs Data Name");
    lines.push_back("header=" + page.masterName.header);
    lines.push_back("last date=" + page.masterName.lastDate);
    lines.push_back(FormatC("next No=%d", page.masterName.nextNo));
    return true;
}

int WriteSetupFile(AcqPageModel& page, const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    if (!SetupFileLines(page, lines))
        return 0;
    if (!text::WriteLines(path, lines, text::LineEnd::CrCrLf)) {
        msg::Report("Error[AQS 0013]:cannnot save setup file: " + path.string());
        return 0;
    }
    return 1;
}

// Works as a patch on the page: a control whose line is absent keeps its present value, and for a
// repeated key the later line counts. Most values are taken over as text or number without a range
// check, which is left to the fill functions. The duration is not recomputed here; callers do that
// with UpdateDuration.
int ReadSetupFile(AcqPageModel& page, const std::filesystem::path& path, const std::string& today)
{
    const auto lines = text::ReadHeaderLines(path);
    if (!lines)
        return 0;
    // The blanks belong to the keys: "DG1_Use = " has one after the "=", as SetupFileLines writes
    // it, while most keys have none. The first key in this order that occurs in a line is taken,
    // and a key added here also needs its branch below.
    static const char* const keys[] = {
        "Camera Type =", "Camera Size =", "Camera Channel =", "Camera Mirror =", "Camera_Mirror2 =",
        "FrameNum =", "Sampling =", "Trigger =", "PageMode =", "PageNum =", "Average =",
        "Get_each_data_in_Ave =", "DGOut1 =", "DGWidth1 =", "DGNumber1 =", "DGInterval1 =", "DGOut2 =",
        "DGWidth2 =", "DGNumber2 =", "DGInterval2 =", "DGTimeStep =", "DGds2 =", "DGds3 =", "DGds4 =",
        "DG1_Use = ", "DG2_Use = ", "DG_Out_set_frm =", "Shuterdly =", "Hbin =", "x2 gain =",
        "SE_mode =", "ReferenceAve =", "Interval =", "CardiacMode =", "header=", "last date="};
    AcqSetupControls& c = page.setup;
    AcqPulseControls& p = page.pulses;
    // The type used for the size lookup. It stays 0 unless a valid "Camera Type =" line comes
    // before the size line.
    int type = 0;
    for (const std::string& raw : *lines) {
        if (!raw.empty() && raw[0] == '#')
            continue;
        std::string key, v;
        for (const char* k : keys) {
            const auto at = raw.find(k);
            // The key may stand anywhere in the line; text before it is dropped. The value is all
            // that follows, with its blanks kept.
            if (at != std::string::npos) {
                key = k;
                v = raw.substr(at + key.size());
                break;
            }
        }
        if (key.empty())
            continue;
        const int n = text::AtoiC(v);
        if (key == "Camera Type =") {
            // The list offers types 0 to 2 only; another value is ignored.
            if (n < 0 || n > 2)
                continue;
            type = n;
            c.cameraTypeEntry = kTypeEntries[n];
            // The size list depends on the type, and Hbin and x2 gain are enabled for types 0 and
            // 1 but not for 2.
            page.sizeList = CameraSizeTable(n);
            page.hbinEnabled = page.x2GainEnabled = n != 2;
        } else if (key == "Camera Size =") {
            int w = 0, h = 0;
            const std::vector<std::string> sizes = CameraSizeTable(type);
            page.sizeList = sizes;
            page.sizeSlot = -1;
            if (std::sscanf(v.c_str(), "%d x %d", &w, &h) == 2) {
                // The text is rebuilt from the two numbers before it is compared with the table,
                // so "100x100" and "100 x 100" find the same entry.
                const std::string want = FormatC("%d x %d", w, h);
                for (std::size_t i = 0; i < sizes.size(); ++i)
                    if (sizes[i] == want)
                        page.sizeSlot = int(i);
            }
            if (page.sizeSlot >= 0) {
                c.sizeEntry = sizes[std::size_t(page.sizeSlot)];
                page.activePixels = ActivePixelTable(type, page.sizeSlot);
                page.frameList = FrameCountTable(page.memoryMb, type, page.sizeSlot);
            } else {
                // An unknown size leaves the slot at -1 and the entry empty, which FillAqsSetup
                // refuses as a pixel size error. The frame list keeps its former contents.
                c.sizeEntry.clear();
                page.activePixels = "  ";
            }
        } else if (key == "Camera Channel =") {
            c.channel = n;
        } else if (key == "Camera Mirror =") {
            c.mirror1 = n;
        } else if (key == "Camera_Mirror2 =") {
            c.mirror2 = n;
        } else if (key == "FrameNum =") {
            c.frameNum = TrimRight(v);
        } else if (key == "Sampling =") {
            c.sampling = TrimRight(v);
        } else if (key == "Trigger =") {
            c.trigger = n;
        } else if (key == "PageMode =") {
            c.pageMode = n;
        } else if (key == "PageNum =") {
            c.pageNum = v;
        } else if (key == "Average =") {
            c.average = v;
        } else if (key == "Get_each_data_in_Ave =") {
            c.eachData = n != 0;
        } else if (key == "DGOut1 =") {
            p.ch1Delay = v;
        } else if (key == "DGWidth1 =") {
            p.ch1Width = v;
        } else if (key == "DGNumber1 =") {
            p.ch1Number = v;
        } else if (key == "DGInterval1 =") {
            p.ch1Interval = v;
        } else if (key == "DGOut2 =") {
            p.ch2Delay = v;
        } else if (key == "DGWidth2 =") {
            p.ch2Width = v;
        } else if (key == "DGNumber2 =") {
            p.ch2Number = v;
        } else if (key == "DGInterval2 =") {
            p.ch2Interval = v;
        } else if (key == "DGTimeStep =") {
            // Seconds need exactly "sec"; any other text, even "sec" with a blank after it,
            // selects msec.
            p.unitSec = v == "sec";
        } else if (key == "DGds2 =") {
            p.ds2 = v;
        } else if (key == "DGds3 =") {
            p.ds3 = v;
        } else if (key == "DGds4 =") {
            p.ds4 = v;
        } else if (key == "DG1_Use = " || key == "DG2_Use = ") {
            int u = 0;
            // Unlike the flags taken from `n`, a text that is not exactly one number leaves the
            // control as it was. The same holds for "DG_Out_set_frm".
            if (OneNumber(v, u))
                (key == "DG1_Use = " ? p.ch1Use : p.ch2Use) = u != 0;
        } else if (key == "DG_Out_set_frm =") {
            int u = 0;
            if (OneNumber(v, u))
                p.delayInFrames = u != 0;
        } else if (key == "Shuterdly =") {
            c.shutterDelay = v;
        } else if (key == "Hbin =") {
            c.hbin = n != 0;
        } else if (key == "x2 gain =") {
            c.x2Gain = n != 0;
        } else if (key == "SE_mode =") {
            // The zeros give a short line defined values: "4" alone means interval 0 and delay 0.
            // For "4,10,2" the loop finds index 2, as SeSampleOf(2) is 4. A sample such as 3
            // matches no index and leaves -1, nothing selected, with SE mode still on.
            int sample = 0, interval = 0, delay = 0;
            std::sscanf(v.c_str(), "%d,%d,%d", &sample, &interval, &delay);
            if (sample != 0) {
                c.seMode = true;
                c.seSampleIndex = -1;
                for (int i = 0; i < 4; ++i)
                    if (SeSampleOf(i) == sample)
                        c.seSampleIndex = i;
                page.seFieldsEnabled = true;
            } else {
                c.seMode = false;
                c.seSampleIndex = 0;
                page.seFieldsEnabled = false;
            }
            c.seInterval = std::to_string(interval);
            c.seDelay = std::to_string(delay);
        } else if (key == "ReferenceAve =") {
            c.average8 = n != 0;
        } else if (key == "Interval =") {
            c.interval = v;
        } else if (key == "CardiacMode =") {
            page.cardiacUse = 1;
        } else if (key == "header=") {
            // Seven characters at most, the limit FillDataName applies as well.
            page.masterName.header = v.substr(0, 7);
            page.header = page.masterName.header;
        } else if (key == "last date=") {
            page.masterName.lastDate = v.substr(0, 7);
        }
    }
    // Tested after the loop so that a date in the file counts; if the file has none, the date
    // already on the page is compared.
    if (today != page.masterName.lastDate) {
        page.masterName.lastDate = today;
        page.masterName.nextNo = 1;
    }
    return 1;
}

int WriteCardiacFile(const std::filesystem::path& path, const CardiacSetup& s)
{
    // The record holds whole numbers: plsWidth in hundredths, s1 to s4, autoDecStep and trgOffset
    // in tenths. These divisors must match the scales in ReadCardiacFile: an s1 of 1500 is written
    // as "S1 =150.0" and read back as 1500.
    const std::vector<std::string> lines = {
        FormatC("PlsWidth =%.2f", s.plsWidth / 100.0), FormatC("S1 =%.1f", s.s1 / 10.0),
        FormatC("S1ON =%d", s.s1On),                   FormatC("S2 =%.1f", s.s2 / 10.0),
        FormatC("S2ON =%d", s.s2On),                   FormatC("S3 =%.1f", s.s3 / 10.0),
        FormatC("S3ON =%d", s.s3On),                   FormatC("S4 =%.1f", s.s4 / 10.0),
        FormatC("S4ON =%d", s.s4On),                   FormatC("NumS1 =%d", s.numS1),
        FormatC("ContMode =%d", s.contMode),           FormatC("AutoDecOn =%d", s.autoDecOn),
        FormatC("AutoDecStep =%.1f", s.autoDecStep / 10.0), FormatC("AutoDecRep =%d", s.autoDecRep),
        FormatC("Pause =%d", s.pause),                 FormatC("TrgSrc =%d", s.trgSrc),
        FormatC("TrgSel =%d", s.trgSel),               FormatC("TrgOffset =%.1f", s.trgOffset / 10.0)};
    if (!text::WriteLines(path, lines, text::LineEnd::CrCrLf)) {
        msg::Report("Error[AQS 0015]:cannnot save Cardiac file: " + path.string());
        return 0;
    }
    return 1;
}

// Fields whose key does not occur keep the value `s` came with, and a failed open leaves all of
// `s` alone. StartAcquisitionPage relies on this when it writes the same record back after a read
// that may have failed.
int ReadCardiacFile(const std::filesystem::path& path, CardiacSetup& s)
{
    const auto lines = text::ReadHeaderLines(path);
    if (!lines) {
        msg::Report("Error[AQS 0016]:cannnot open Cardiac file: " + path.string());
        return 0;
    }
    // Each row ties a key to its field through a member pointer, so a new setting takes one row
    // here and one line in WriteCardiacFile. A scale above 0 marks a decimal text that is
    // multiplied before it is stored.
    struct Key {
        const char* key;
        std::int32_t CardiacSetup::*field;
        double scale;  // 0: integer
    } keys[] = {{"PlsWidth =", &CardiacSetup::plsWidth, 100}, {"S1 =", &CardiacSetup::s1, 10},
                {"S1ON =", &CardiacSetup::s1On, 0},         {"S2 =", &CardiacSetup::s2, 10},
                {"S2ON =", &CardiacSetup::s2On, 0},         {"S3 =", &CardiacSetup::s3, 10},
                {"S3ON =", &CardiacSetup::s3On, 0},         {"S4 =", &CardiacSetup::s4, 10},
                {"S4ON =", &CardiacSetup::s4On, 0},         {"NumS1 =", &CardiacSetup::numS1, 0},
                {"ContMode =", &CardiacSetup::contMode, 0}, {"AutoDecOn =", &CardiacSetup::autoDecOn, 0},
                {"AutoDecStep =", &CardiacSetup::autoDecStep, 10},
                {"AutoDecRep =", &CardiacSetup::autoDecRep, 0}, {"Pause =", &CardiacSetup::pause, 0},
                {"TrgSrc =", &CardiacSetup::trgSrc, 0},     {"TrgSel =", &CardiacSetup::trgSel, 0},
                {"TrgOffset =", &CardiacSetup::trgOffset, 10}};
    for (std::string line : *lines) {
        if (!line.empty() && line[0] == '#')
            continue;
        // Blanks are cut because a key has to stand at the very start here, unlike in
        // ReadSetupFile. The blank before "=" keeps "S1 =" from matching an "S1ON =" line.
        line = TrimRight(line);
        const auto b = line.find_first_not_of(" \t");
        line = b == std::string::npos ? std::string() : line.substr(b);
        for (const Key& k : keys) {
            const std::string key = k.key;
            if (line.compare(0, key.size(), key) != 0)
                continue;
            const std::string v = line.substr(key.size());
            if (k.scale > 0) {
                // "12.5" with scale 10 is stored as 125. A result that is not finite or reaches
                // 2e9 in size becomes 0, since converting a double beyond the 32-bit range is
                // undefined.
                const double x = std::trunc(text::AtofC(v) * k.scale);
                s.*k.field = std::isfinite(x) && std::fabs(x) < 2e9 ? std::int32_t(x) : 0;
            } else {
                s.*k.field = text::AtoiC(v);
            }
            break;
        }
    }
    return 1;
}

// Does not look at m_on, which lets Start and Stop write their own lines; other entries come
// through Write, which does.
void AcqOperationLog::Append(const std::string& t)
{
    // Added to the end in place, through the one writer: a read-only log or
    // a file of an open recording is not written.
    platform::AtomicFile out(m_path, platform::WriteRules{true, {}});
    const std::string line = t + ";\r\n";
    // A failure drops this entry but leaves the log on, so the next entry tries to open the file
    // again.
    if (!out.Ok()) {
        msg::Report("Error[AQS 0020]:cannnot open Log file: " + m_path.string());
        return;
    }
    out.Write(line.data(), line.size());
    out.Commit();
}

std::string AcqOperationLog::ProposedName(const std::tm& t)
{
    // std::tm counts years from 1900 and months from 0, hence the two additions. The fixed widths
    // make the names sort by time.
    return FormatC("%04d%02d%02d_%02d%02d%02d.log", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                   t.tm_min, t.tm_sec);
}

void AcqOperationLog::Start(const std::filesystem::path& path, const std::string& name)
{
    // The path has to be set before Append, which writes to it. The log counts as on even if this
    // first entry could not be written.
    m_on = true;
    m_path = path;
    Append("##" + name + " Log Start...");
}

void AcqOperationLog::Stop()
{
    // The path is kept afterwards, so Path() still names the last log.
    Append("## Log End");
    m_on = false;
}

namespace {

// A whole number and nothing else (blanks around it allowed).
std::optional<long> WholeNumber(const std::string& text)
{
    const std::string_view t = text::Trim(text);
    std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    // Refuses an empty text and a lone sign, which have no digit, and anything longer than ten
    // characters, the sign included.
    if (i >= t.size() || t.size() > 10)
        return std::nullopt;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
    return text::ParseLongC(t);
}

}  // namespace

std::string EditLogEntry(AcqLogEdit edit, const std::string& value)
{
    // Text is logged unchanged, Whole as an integer, Number with one decimal. "2.5" for
    // Ch1Duration gives "ch1_duration = 2.5", while "4.5" for PageNum fails at the point and gives
    // the empty string.
    enum Kind { Whole, Number, Text };
    struct Entry {
        AcqLogEdit edit;
        const char* key;
        Kind kind;
    };
    static const Entry kEntries[] = {
        {AcqLogEdit::FrameNum, "frameNum = ", Text},         {AcqLogEdit::Sampling, "sampling = ", Number},
        {AcqLogEdit::PageNum, "page_num = ", Whole},         {AcqLogEdit::Average, "average = ", Whole},
        {AcqLogEdit::Interval, "Interval = ", Whole},        {AcqLogEdit::ShutterDelay, "shutter_Delay = ", Whole},
        {AcqLogEdit::Ch1Delay, "ch1_delay = ", Whole},       {AcqLogEdit::Ch1Rep, "ch1_rep = ", Whole},
        {AcqLogEdit::Ch2Delay, "ch2_delay = ", Whole},       {AcqLogEdit::Ch2Rep, "ch2_rep = ", Whole},
        {AcqLogEdit::Ch1Duration, "ch1_duration = ", Number}, {AcqLogEdit::Ch1Interval, "ch1_Interval = ", Number},
        {AcqLogEdit::Ch2Duration, "ch2_duration = ", Number}, {AcqLogEdit::Ch2Interval, "ch2_Interval = ", Number},
        {AcqLogEdit::Ds2, "ds2 = ", Number},                 {AcqLogEdit::Ds3, "ds3 = ", Number},
        {AcqLogEdit::Ds4, "ds4 = ", Number},                 {AcqLogEdit::DataHeader, "data_header = ", Text},
        {AcqLogEdit::DataNextNo, "data_nextno = ", Whole},
    };
    for (const Entry& e : kEntries) {
        if (e.edit != edit)
            continue;
        if (e.kind == Text)
            return e.key + value;
        if (e.kind == Whole) {
            const std::optional<long> n = WholeNumber(value);
            return n ? e.key + std::to_string(*n) : std::string();
        }
        const std::optional<double> v = text::ParseDoubleC(value);
        if (!v || !std::isfinite(*v))
            return {};
        return e.key + FormatC("%.1f", *v);
    }
    return {};
}

std::string SeModeLogEntry(const AcqSetupControls& c)
{
    if (!c.seMode)
        return "SE_mode =0, 0, 1";
    // Built from the controls as they stand, not from a filled record. The list index is turned
    // into its sample, so index 2 is logged as 4.
    return FormatC("SE_mode = %d, %d, %d", SeSampleOf(c.seSampleIndex), text::AtoiC(c.seInterval), text::AtoiC(c.seDelay));
}

void AcqOperationLog::Write(const std::string& t)
{
    if (m_on)
        Append(t);
}

void AcqOperationLog::LogAcquisitionStart(int saving)
{
    Write("acqs");
    if (saving)
        Write("save_data");
}

void AcqOperationLog::LogCardiacSetup(const CardiacSetup& c)
{
    Write(FormatC("cardiac_pulse_width = %.2f", c.plsWidth / 100.0));
    // A value is listed only when all stimuli before it are on too, so the position in the list
    // tells which one it is. With s2On and s4On set but s3On clear, just S1 and S2 are logged.
    if (c.s2On && c.s3On && c.s4On)
        Write(FormatC("cardiac_s1_s2_s3_s4 = %.1f, %.1f, %.1f, %.1f", c.s1 / 10.0, c.s2 / 10.0, c.s3 / 10.0,
                      c.s4 / 10.0));
    else if (c.s2On && c.s3On)
        Write(FormatC("cardiac_s1_s2_s3_s4 = %.1f, %.1f, %.1f", c.s1 / 10.0, c.s2 / 10.0, c.s3 / 10.0));
    else if (c.s2On)
        Write(FormatC("cardiac_s1_s2_s3_s4 = %.1f, %.1f", c.s1 / 10.0, c.s2 / 10.0));
    else
        Write(FormatC("cardiac_s1_s2_s3_s4 = %.1f", c.s1 / 10.0));
    Write(FormatC("cardiac_s1_num =%d", c.numS1));
    Write(FormatC("cardiac_pause = %d", c.pause));
    Write(FormatC("cardiac_continue_mode =%d", c.contMode));
    Write(FormatC("cardiac_trigger_src = %d", c.trgSrc));
    Write(FormatC("cardiac_trigger_sel = %d", c.trgSel));
    Write(FormatC("cardiac_trigger_ofset = %.1f", c.trgOffset / 10.0));
}

int LoadSetupFile(AcqPageModel& page, const std::filesystem::path& path, const std::string& today)
{
    // The file's channel and page mode are selected only: the mirror lists,
    // the pages edit, "+each data" and the master page mode stay as they were.
    if (!ReadSetupFile(page, path, today))
        return 0;
    page.UpdateDuration();
    return 1;
}

// The order carries the result: the master records fill the controls first, then the user's file
// overrides what it names. If that file is absent the master values stay, and the write that
// follows creates it from them.
void StartAcquisitionPage(AcqPageModel& page, const std::string& user, const std::string& today)
{
    folders::EnsureFolder(folders::IniFolder());
    // The pages edit is enabled here, before the file, by the master page
    // mode and SE sample; the file's page mode changes no enabling.
    page.InitFromMasters(user);
    ReadSetupFile(page, UserSettingsFile(user, "_acqini.txt"), today);
    page.UpdateDuration();
    WriteSetupFile(page, UserSettingsFile(user, "_acqini.txt"));
    // The mirror lists by the channel the page shows now.
    if (page.setup.channel >= 0 && page.setup.channel <= 2)
        page.OnChannel(page.setup.channel);
    if (page.cardiacUse) {
        // Read and written back: a user without the file gets one holding the
        // settings the page starts with.
        const auto cad = UserSettingsFile(user, "_cardini.txt");
        ReadCardiacFile(cad, page.cardiac);
        WriteCardiacFile(cad, page.cardiac);
    }
    // Cleared only after the write above, so "CardiacMode =1" stays in the user's file. Setup
    // files written later carry the line only if the flag has been set again.
    page.cardiacUse = 0;
}

void CloseAcquisitionPage(AcqPageModel& page, const std::string& user)
{
    AqsSetup s;
    AqsPulseInfo p;
    // The records are filled here just as a test and then dropped. WriteSetupFile would refuse by
    // itself, but the cardiac file would still be written without this return.
    if (!page.GetAqsSetup(s) || !page.GetAqsPulseInfo(p))
        return;
    folders::EnsureFolder(folders::IniFolder());
    WriteSetupFile(page, UserSettingsFile(user, "_acqini.txt"));
    if (page.cardiacUse == 1)
        WriteCardiacFile(UserSettingsFile(user, "_cardini.txt"), page.cardiac);
}

void ChangeAcquisitionUser(AcqPageModel& page, const std::string& oldUser, const std::string& newUser,
                           const std::string& today)
{
    folders::EnsureFolder(folders::IniFolder());
    // Must come before the load, which overwrites the controls that belong to the old user.
    WriteSetupFile(page, UserSettingsFile(oldUser, "_acqini.txt"));
    if (!LoadSetupFile(page, UserSettingsFile(newUser, "_acqini.txt"), today)) {
        // Reached when the new user's file cannot be opened. Apart from the name fields the
        // controls keep the old user's values, which go into the new file. The header is the first
        // four characters: "labuser" gives "labu".
        page.header = newUser.substr(0, 4);
        page.masterName.header = page.header;
        page.nextNo = "1";
        WriteSetupFile(page, UserSettingsFile(newUser, "_acqini.txt"));
    }
}
