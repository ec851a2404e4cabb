// The text header of a Sarnex recording (.rsh): its keys and its list of
// the reference file and the frame files.
//
// A key is found anywhere in a line (exact case) and its value is the rest of
// the line, blanks removed at both ends; the keys of one line are tried in a
// fixed order. "Data-File-List" ends the keys: the next line names the
// reference image (.rsm), every further line one frame file (.rsd).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SarnexHeader {
    bool holvexGen = false;   // "//Holvex Gen": region from column 8
    bool hx05Marker = false;  // "//HX05 SarnexAcq": four analog channels
    bool sampleModeSeen = false;
    std::int32_t sampleMode = 0;        // index 0..9 (other numbers kept as given)
    std::int32_t isDifferenceData = 1;  // 1 unless an absolute sample mode was named
    std::int32_t isFpnMode = 0;
    bool unitGains = false;  // an absolute sample mode: image and wave gain 1
    std::string acquisitionDate;
    float samplingTime = 1.0f;  // ms
    std::int32_t pageFrames = 0;
    std::int32_t average = 1;  // "average="; a value below 1 counts as 1
    std::int16_t dualMode = 0;
    double dualGain = 0, dualAdjX = 0, dualAdjY = 0, dualRotation = 0, dualDistortion = 0,
           dualNonlin = 0;
    bool dualGainSeen = false, dualAdjXSeen = false, dualAdjYSeen = false, dualRotationSeen = false,
         dualDistortionSeen = false, dualNonlinSeen = false;
    std::string comment;
    bool commentSeen = false;
    bool hasFileList = false;
    std::string rsmLine;                // the line after "Data-File-List", as written
    std::vector<std::string> rsdLines;  // every further line, as written

    // Parses the lines of a header (trailing CRs already removed).
    static SarnexHeader Parse(const std::vector<std::string>& lines);
};

// The sample mode index of a "sample_mode=" value: a leading non-zero number
// is the index itself, else the upper-cased value among the ten mode names,
// else 0.
std::int32_t SarnexSampleModeIndex(std::string_view value);
// 1 when the frames of that sample mode are differences from the reference
// image; modes outside 0..9 count as difference data.
std::int32_t SarnexModeIsDifference(std::int32_t mode);

// The folder of a recording's header path: everything before its last "\" or
// "/" (empty when there is none).
std::string SarnexFolderOf(std::string_view headerPath);

// The path of a file named in the list of a recording whose header lies in
// folder: its last path component inside that folder. Empty (refused) when
// the name is empty, absolute, or leads out of the folder.
std::string SarnexListedFilePath(std::string_view folder, std::string_view line);
