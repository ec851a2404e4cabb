// The choices of the "Movie Export" chooser: format code and options, kept
// for the program run, with the chooser's texts and enabling rule.
#pragma once

#include <cstdint>
#include <string>

namespace exporting {

enum : std::int32_t {
    EXPORT_FORMAT_MULTI_TIFF = 1,
    EXPORT_FORMAT_AVI = 2,
    EXPORT_FORMAT_MULTI_BMP = 3,
    EXPORT_FORMAT_MULTI_JPG = 4,
    EXPORT_FORMAT_SIMPLE_BINARY = 5,
    EXPORT_FORMAT_SIMPLE_ASCII = 6,
    EXPORT_FORMAT_MULTI_TIFF_GRAY16 = 7,
    EXPORT_FORMAT_SIMPLE_CSV = 8,
};

struct MovieExportChoices {
    std::int32_t format = EXPORT_FORMAT_MULTI_TIFF;
    std::int32_t insertChannel1 = 0;
    std::int32_t insertChannel2 = 0;
    std::int32_t insertHeader = 0;
    std::int32_t displayTime = 0;
    std::int32_t textCorner = 0;
    std::uint32_t displaySpeed = 10;
};

// The choices of the last OK in this program run.
MovieExportChoices& RememberedMovieExportChoices();

struct MovieExportTexts {
    std::string range;  // 1256
    std::string tiff, avi, bmp, jpg, binary, ascii, csv;  // 1016, 1018 .. 1023
};
MovieExportTexts MakeMovieExportTexts(const std::string& name, std::int32_t start, std::int32_t end,
                                      std::int32_t step, bool header);

// Which option groups the checked format enables (format 0: none checked,
// nothing changes).
struct MovieExportEnabling {
    bool analog = false, header = false, speed = false, displayTime = false, position = false;
};
MovieExportEnabling MovieExportEnablingFor(std::int32_t format, bool displayTimeChecked);

// The speed box read as an unsigned decimal number; 0 when it is not one.
std::uint32_t ParseDisplaySpeed(const std::string& text);

}  // namespace exporting
