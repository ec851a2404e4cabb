/*
 * Turns the text lines of an acquisition header into a SarnexHeader and resolves the data file
 * names listed in it. Parse makes one pass over the key=value lines until the file list marker,
 * then stores the remaining lines unparsed. SarnexListedFilePath later turns such a line into a
 * path inside the folder that SarnexFolderOf takes from the header path. Nothing here opens a file
 * or reports an error: unusable input gives a default or an empty string.
 */
#include "data/SarnexHeader.h"

#include "platform/TextFile.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr std::array<const char*, 10> kModeNames{"NORMAL",  "CDS",  "FPN",  "DIF",  "AC-FAST",
                                                 "AC-SLOW", "SFPN", "SDIF", "WCDS", "DEF"};
// Runs parallel to kModeNames: 1 marks a mode whose data are differences, so both tables must keep
// the same order and length.
constexpr std::array<std::int32_t, 10> kModeDifference{0, 0, 0, 1, 1, 1, 0, 1, 0, 1};

// The value behind key when the line holds it.
bool FindKey(std::string_view line, std::string_view key, std::string_view& value)
{
    // The key matches anywhere in the line, not just at its start, and value stays untouched when
    // it is absent.
    const auto at = line.find(key);
    if (at == std::string_view::npos)
        return false;
    value = text::Trim(line.substr(at + key.size()), " \t\r\n\v\f");
    return true;
}

// The limits passed in, 19 and 79, leave room for the NUL in char[20] and char[80] record fields.
std::string Cut(std::string_view s, std::size_t maxChars)
{
    return std::string(s.substr(0, std::min(s.size(), maxChars)));
}

float ParseSamplingTime(std::string_view value)
{
    // The unit and what follows it are cut off first, so "0.7msec" is parsed from "0.7".
    const auto msec = value.find("msec");
    if (msec != std::string_view::npos)
        return float(text::AtofC(value.substr(0, msec)));
    return float(text::AtofC(value));
}

}  // namespace

std::int32_t SarnexSampleModeIndex(std::string_view value)
{
    // Zero means either mode 0 or text that is no number, so both go on to the name search: "sdif"
    // becomes "SDIF" and gives 7, an unknown name gives 0. Other numbers are returned without a
    // range check.
    const int number = text::AtoiC(value);
    if (number != 0)
        return number;
    std::string upper(value);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < kModeNames.size(); ++i) {
        if (upper == kModeNames[i])
            return std::int32_t(i);
    }
    return 0;
}

std::int32_t SarnexModeIsDifference(std::int32_t mode)
{
    // Modes outside the table, such as 12, count as difference data.
    if (mode < 0 || mode >= std::int32_t(kModeDifference.size()))
        return 1;
    return kModeDifference[std::size_t(mode)];
}

SarnexHeader SarnexHeader::Parse(const std::vector<std::string>& lines)
{
    SarnexHeader h;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string_view line = text::StripTrailingCr(lines[i]);
        std::string_view v;
        if (line.find("//Holvex Gen") != std::string_view::npos)
            h.holvexGen = true;
        if (line.find("//HX05 SarnexAcq") != std::string_view::npos)
            h.hx05Marker = true;
        if (FindKey(line, "sample_mode=", v)) {
            h.sampleModeSeen = true;
            h.sampleMode = SarnexSampleModeIndex(v);
            h.isDifferenceData = SarnexModeIsDifference(h.sampleMode);
            if (h.sampleMode == 2)
                h.isFpnMode = 1;
            if (h.sampleMode >= 0 && h.sampleMode < 10 && h.isDifferenceData == 0)
                h.unitGains = true;
        }
        if (FindKey(line, "acquisition_date=", v))
            h.acquisitionDate = Cut(v, 19);
        if (FindKey(line, "sample_time=", v))
            h.samplingTime = ParseSamplingTime(v);
        if (FindKey(line, "page_frames=", v))
            h.pageFrames = text::AtoiC(v);
        // A count of averaged acquisitions below 1 is none the camera makes:
        // it counts as the default, 1.
        if (FindKey(line, "average=", v))
            h.average = std::max(text::AtoiC(v), 1);
        if (FindKey(line, "dualcam_mode=", v))
            h.dualMode = std::int16_t(text::AtoiC(v));
        // The adjustment keys count only once a mode above 2 has been read, on this line or an
        // earlier one. Each Seen flag tells a value that was given from a default.
        if (h.dualMode > 2) {
            if (FindKey(line, "dualcam_adjgain=", v)) {
                h.dualGain = text::AtofC(v);
                h.dualGainSeen = true;
            }
            if (FindKey(line, "dualcam_adjx=", v)) {
                h.dualAdjX = text::AtofC(v);
                h.dualAdjXSeen = true;
            }
            if (FindKey(line, "dualcam_adjy=", v)) {
                h.dualAdjY = text::AtofC(v);
                h.dualAdjYSeen = true;
            }
            if (FindKey(line, "dualcam_rotation=", v)) {
                h.dualRotation = text::AtofC(v);
                h.dualRotationSeen = true;
            }
            if (FindKey(line, "dualcam_distortion=", v)) {
                h.dualDistortion = text::AtofC(v);
                h.dualDistortionSeen = true;
            }
            if (FindKey(line, "dualcam_nonlin=", v)) {
                h.dualNonlin = text::AtofC(v);
                h.dualNonlinSeen = true;
            }
        }
        if (FindKey(line, "cmnt=", v)) {
            h.comment = Cut(v, 79);
            h.commentSeen = true;
        }
        if (line.find("Data-File-List") != std::string_view::npos) {
            h.hasFileList = true;
            // The break skips the loop's own increment, so i is moved past the marker here.
            ++i;
            break;
        }
    }
    // The first line after the marker is the rsm entry and the rest are rsd entries, blank ones
    // included. A marker on the last line leaves both empty.
    if (h.hasFileList && i < lines.size()) {
        h.rsmLine = std::string(text::StripTrailingCr(lines[i]));
        for (++i; i < lines.size(); ++i) h.rsdLines.emplace_back(text::StripTrailingCr(lines[i]));
    }
    return h;
}

std::string SarnexFolderOf(std::string_view headerPath)
{
    const auto slash = headerPath.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string()
                                           : std::string(headerPath.substr(0, slash));
}

std::string SarnexListedFilePath(std::string_view folder, std::string_view line)
{
    if (line.empty())
        return {};
    // Absolute names: a leading separator or a drive letter.
    if (line.front() == '/' || line.front() == '\\')
        return {};
    if (line.size() >= 2 && line[1] == ':' && std::isalpha(static_cast<unsigned char>(line[0])))
        return {};
    // A ".." anywhere leads out of the folder.
    std::size_t pos = 0;
    // Whole components are compared, so "a/../b" is refused while "a..b" passes.
    while (pos <= line.size()) {
        const auto sep = line.find_first_of("\\/", pos);
        const auto part =
            line.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos);
        if (part == "..")
            return {};
        if (sep == std::string_view::npos)
            break;
        pos = sep + 1;
    }
    // Only the last component is kept: folder "data" and line "sub\x.rsd" give "data/x.rsd". A
    // line ending in a separator has no name and yields an empty path.
    const auto slash = line.find_last_of("\\/");
    const std::string_view name = slash == std::string_view::npos ? line : line.substr(slash + 1);
    if (name.empty() || name == ".")
        return {};
    std::string path(folder);
    if (!path.empty())
        path += '/';
    path += name;
    return path;
}
