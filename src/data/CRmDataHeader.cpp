// CRmData: the header text of every format, the SE-mode values of a .gsh and
// the number lists of the stimulus lines.
#include "data/CRmData.h"
#include "data/ReaderRegistry.h"

#include "data/AviSource.h"
#include "data/GsdReader.h"
#include "data/HolvexReader.h"
#include "data/ZiziruzeReader.h"
#include "data/HeaderTextParts.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <array>
#include <cstdio>
#include <filesystem>

namespace {

using Lines = std::vector<std::string>;
using headertext::NameOf;
using text::FormatC;

// ---- name tables -------------------------------------------------------------

constexpr std::array<const char*, 8> kSarnexSampleModes = {"Normal", "CDS", "FPN",  "DIF",
                                                           "AC",     "AC",  "SFPN", "SDIF"};
// The position in the table is the code held at offset 24 of the acquisition record, so the order
// must stay as it is: code 3 gives "HoldOff", code 5 gives "Din0".
constexpr std::array<const char*, 8> kSarnexTriggerSources = {
    "Auto", "Manual(MT)", "External", "HoldOff", "Ain2", "Din0", "Din1", "Din2"};
// Copies a header text file's lines into the list (emptied first), as far as
// a header text is read (text::kHeaderTextMax). False, with the list
// unchanged, when the file does not open.
bool CopyTextLines(const std::filesystem::path& path, Lines& lines)
{
    std::error_code ec;
    // A folder is refused before the read is tried. The error_code form does not throw for a
    // missing path; it answers false, and the read below then decides.
    if (std::filesystem::is_directory(path, ec))
        return false;
    auto read = text::ReadHeaderLines(path);
    if (!read)
        return false;
    // The caller's list is replaced only after the read has succeeded, so an earlier return leaves
    // it as it was.
    lines = std::move(*read);
    return true;
}

}  // namespace

// ---- dispatch ------------------------------------------------------------------

std::int32_t CRmData::GetHeaderText(std::vector<std::string>& lines)
{
    // Load sets the extension before it reads. A measurement that never went through Load gets it
    // from its path here, and the value is kept for later calls.
    if (m_extension.empty())
        m_extension = folders::LowerExtension(m_path);
    const DataReader* reader = DataReaders().Find(m_extension);
    // A format may be registered without a header function. It then falls through to the empty
    // list below, which still counts as success.
    if (reader && reader->headerText)
        return reader->headerText(*this, lines);
    lines.clear();  // TIFF, LSM and any other format: no header text
    return 1;
}

// The file a measurement's header comes from: the source of derived data.
static std::string HeaderSourcePath(const CRmData& d)
{
    // Derived data can have a path of its own that is not the file it was computed from, so the
    // header is looked up under the source path.
    return d.m_state == DATA_STATE_DERIVED ? d.m_sourcePath : d.m_path;
}

// ---- Sarnex ----------------------------------------------------------------------

std::int32_t CRmData::GetRshHeaderText(std::vector<std::string>& lines)
{
    // Only data in the NEW state has its text built from the record in memory; in every other
    // state the header file is read again at each call.
    if (m_state != DATA_STATE_NEW) {
        const std::string path = HeaderSourcePath(*this);
        if (!CopyTextLines(folders::MapWindowsPath(path), lines)) {
            msg::Report("Error[RM 0302]:Sarnex Data File(.rsh) can not open! " + path);
            return 0;
        }
        return 1;
    }
    // Received through the Sarnex pipe: built from the acquisition record.
    const SarnexAcqInfo& a = m_sarnexAcqInfo;
    // These times are stored as whole tenths, so a stored 15 is written as 1.5.
    auto tenths = [&](std::size_t off) { return double(a.Int(off)) / 10.0; };
    lines.clear();
    lines.push_back("//SarnexData Received");
    lines.push_back("acquisition_date=" + a.acquisitionDate());
    lines.push_back(FormatC("page_frames=%d", a.Int(16)));
    lines.push_back(FormatC("page_number=%d", a.Int(12)));
    lines.push_back(FormatC("sample_time=%5.1fmsec", tenths(0)));
    lines.push_back("sample_mode=" + NameOf(kSarnexSampleModes, a.Int(4)));
    lines.push_back(FormatC("reset_mode=%d", a.Int(8)));
    lines.push_back(FormatC("gain_mode=%d", a.Int(88)));
    lines.push_back(FormatC("average=%d", a.Int(20)));
    lines.push_back("trigger_src=" + NameOf(kSarnexTriggerSources, a.Int(24)));
    // Zero means the trigger has no frames before it and is written as a word; any other value is
    // written as a number, so 20 gives "trigger_pos=20pre".
    lines.push_back(a.Int(28) == 0 ? std::string("trigger_pos=post_trg")
                                   : FormatC("trigger_pos=%dpre", a.Int(28)));
    lines.push_back(FormatC("interval=%3.1fsec", tenths(32)));
    // The four lines of the first pulse appear only when its flag at offset 684 is set. The second
    // pulse has its own flag at 688, so either block can be present without the other.
    if (a.Int(684) != 0) {
        lines.push_back(FormatC("pls_delay=%5.1fmsec", tenths(40)));
        lines.push_back(FormatC("pls_width=%5.1fmsec", tenths(44)));
        lines.push_back(FormatC("pls_interval=%5.1fmsec", tenths(48)));
        lines.push_back(FormatC("pls_number=%d", a.Int(52)));
    }
    if (a.Int(688) != 0) {
        lines.push_back(FormatC("pls2_delay=%5.1fmsec", tenths(56)));
        lines.push_back(FormatC("pls2_width=%5.1fmsec", tenths(60)));
        lines.push_back(FormatC("pls2_interval=%5.1fmsec", tenths(64)));
        lines.push_back(FormatC("pls2_number=%d", a.Int(68)));
    }
    lines.push_back(FormatC("stim_mode=%d", a.Int(72)));
    lines.push_back(FormatC("dout_value=%d", a.Int(76)));
    lines.push_back(FormatC("sync_mode=%d", a.Int(80)));
    lines.push_back(FormatC("dual_cam=%d", a.Int(84)));
    lines.push_back("plsfile=" + a.pulseFile());
    lines.push_back("name=" + a.name());
    lines.push_back("cmnt=" + a.comment());
    lines.push_back(FormatC("multi_sample=%d", a.Int(676)));
    lines.push_back(FormatC("led_drive=%d", a.Int(680)));
    return 1;
}

// ---- own measurement file and HX05 pipe data -------------------------------------

std::int32_t CRmData::GetGsdHeaderText(std::vector<std::string>& lines)
{
    if (m_state == DATA_STATE_NEW)
        return GetAcquisitionHeaderText(lines);
    // The source path wins whenever it names a .gsd, whatever the state is. With any other source
    // the header beside the measurement's own path is used.
    const std::string source = folders::LowerExtension(m_sourcePath) == ".gsd" ? m_sourcePath : m_path;
    const std::string gsh = gsd::HeaderFilePath(source);
    if (!CopyTextLines(folders::MapWindowsPath(gsh), lines)) {
        // No message is shown here. The list gets one line naming the file that was not found, so
        // a caller that ignores the result, as WriteGsdPair does, still has a text to use.
        lines.assign(1, "File Not Found : " + gsh);
        return 0;
    }
    return 1;
}

// Builds the text from the two header records in memory, for data that has no file yet. Offsets
// count bytes and step by 4, one 32-bit integer per value, and the order of the calls is the order
// of the lines.
std::int32_t CRmData::GetAcquisitionHeaderText(std::vector<std::string>& lines)
{
    const Hx05AcqHeader& a = m_hx05AcqHeader;
    const Hx05PulseHeader& p = m_hx05PulseHeader;
    auto integer = [&](const char* key, std::int32_t v) {
        lines.push_back(FormatC("%s%d", key, v));
    };
    // The pulse times are stored as integers and divided by 1000, so 1500 is written as 1.500.
    auto thousandths = [&](const char* key, std::int32_t v) {
        lines.push_back(FormatC("%s%.3f", key, double(v) / 1000.0));
    };
    lines.clear();
    lines.push_back("Date= " + a.dateText());
    integer("ext_sync=", a.Int(0));
    // Unlike the pulse times, the sample time is stored in hundredths of a millisecond: 250
    // becomes "2.50 msec".
    lines.push_back(FormatC("%s%.2f msec", "sample_time=", double(a.Int(4)) / 100.0));
    // Each key is written exactly as it stands here, including the blank in "dual_cam =", and is
    // paired with the offset of its value.
    const std::pair<const char*, std::size_t> acq[] = {
        {"dual_cam =", 8},    {"frame_number=", 12}, {"average=", 16},     {"interval=", 20},
        {"shutter_dly=", 24}, {"shutter_ctrl=", 28}, {"shutter_inv=", 32}, {"trigger_src=", 36},
        {"trigger_pos=", 40}, {"analog_level=", 44}};
    for (const auto& [key, off] : acq) integer(key, a.Int(off));
    integer("pls_use=", p.Int(0));
    thousandths("pls_delay=", p.Int(4));
    thousandths("pls_width=", p.Int(8));
    thousandths("pls_interval=", p.Int(12));
    integer("pls_number=", p.Int(16));
    integer("pls2_use=", p.Int(20));
    thousandths("pls2_delay=", p.Int(24));
    thousandths("pls2_width=", p.Int(28));
    thousandths("pls2_interval=", p.Int(32));
    integer("pls2_number=", p.Int(36));
    integer("pls_trigger=", p.Int(40));
    return 1;
}

// ---- HX01 (.dml, .dmh), older HX02 (.dmm), HX02 acquired here (.dmn) ---------------

std::int32_t CRmData::GetDmmHeaderText(std::vector<std::string>& lines)
{
    // The reader's answer is turned into the 1 or 0 that the header functions return; derived data
    // is looked up under its source path.
    return holvex::Holvex02PrevHeaderText(HeaderSourcePath(*this), lines) ? 1 : 0;
}

std::int32_t CRmData::GetDmlHeaderText(std::vector<std::string>& lines)
{
    return holvex::Holvex01HeaderText(HeaderSourcePath(*this), lines) ? 1 : 0;
}

std::int32_t CRmData::GetDmnHeaderText(std::vector<std::string>& lines)
{
    // This text exists only while the acquisition setup is in memory. In any other state the call
    // fails and leaves the caller's list untouched.
    if (m_state != DATA_STATE_NEW)
        return 0;
    holvex::Holvex02AcquiredHeaderText(m_aqsSetup, m_pulseInfo, lines);
    return 1;
}

// ---- Ziziruze (.frm, .afm) ----------------------------------------------------------

std::int32_t CRmData::GetFrmHeaderText(std::vector<std::string>& lines)
{
    return ziziruze::HeaderText(HeaderSourcePath(*this), lines) ? 1 : 0;
}

// ---- AVI ---------------------------------------------------------------------------

std::int32_t CRmData::GetAviHeaderText(std::vector<std::string>& lines)
{
    // Emptied first, because a movie without an information file returns success below and must
    // not keep lines from an earlier call.
    lines.clear();
    const std::filesystem::path info =
        avisource::AviInformationPath(folders::MapWindowsPath(HeaderSourcePath(*this)));
    std::error_code ec;
    // The information file is optional: its absence gives an empty text and 1. A file that exists
    // but does not open is reported and gives 0.
    if (!std::filesystem::exists(info, ec))
        return 1;
    if (!CopyTextLines(info, lines)) {
        msg::Report("Error[RM 0326]:AVI Information File can not open!" + info.string());
        return 0;
    }
    return 1;
}

// ---- SE mode of a .gsh -----------------------------------------------------------------

void CRmData::ReadSeModeFromGsh()
{
    RmGeometry& g = m_geometry;
    // A delay from 0 to 255 means the record already holds SE values, and they are kept. Any other
    // delay leads to the search in the header text.
    if (g.seDelay >= 0 && g.seDelay <= 255)
        return;
    if (m_extension == ".gsd") {
        if (auto gsh = text::ReadHeaderLines(folders::MapWindowsPath(gsd::HeaderFilePath(m_path)))) {
            static const std::string kKey = "SE mode ON:";
            for (const std::string& line : *gsh) {
                const std::size_t at = line.find(kKey);
                if (at == std::string::npos)
                    continue;
                int open = 0, total = 0, delay = 0;
                // All three numbers must be found. A line with only "open=2, total=8" gives 2,
                // changes no field and ends in the defaults below.
                if (std::sscanf(line.c_str() + at + kKey.size(), " open=%d, total=%d, delay=%d",
                                &open, &total, &delay) == 3) {
                    g.seOpen = std::int16_t(open);
                    g.seTotal = std::int16_t(total);
                    g.seDelay = std::int16_t(delay);
                    return;
                }
                break;  // only the first such line counts
            }
        }
    }
    // Defaults for every format without a usable SE line. The delay of 0 lies inside the accepted
    // range, so a later call returns at once.
    g.seTotal = 1;
    g.seOpen = 1;
    g.seDelay = 0;
}

// ---- number lists ----------------------------------------------------------------------

std::int32_t CRmData::ParseNumberList(const std::string& textIn, float values[4])
{
    // Splits text such as "10/20/5" at the slashes into 10, 20 and 5 and returns 3. Entries of the
    // array past the returned count are not written.
    std::string rest = textIn;
    std::int32_t n = 0;
    // At most three splits are made, so with the value after the loop the count cannot pass the
    // four places of the array. In "1/2/3/4/5" the remainder "4/5" goes to the last conversion as
    // one piece.
    for (int i = 0; i < 3; ++i) {
        const std::size_t slash = rest.find('/');
        if (rest.empty() || slash == std::string::npos)
            break;
        values[n++] = float(text::AtofC(rest.substr(0, slash)));
        rest = rest.substr(slash + 1);
    }
    // The remainder is converted even when it is empty, so the count is at least 1, and "10/"
    // returns 2.
    values[n++] = float(text::AtofC(rest));
    return n;
}
