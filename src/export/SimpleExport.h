// The numbers of the displayed range for other programs, without rendering:
// the ROI of the background, then the ROI of each export frame.
//   binary  .dhb (16-byte header) / .dnb   16-bit little-endian values
//   ASCII   .dha (header line)     / .dna  the same values as "%d," text
//   raw CSV .csv                           the stored values unchanged
// Binary and ASCII convert each frame value as the "Real" flag selects and
// can carry the first sample of analog channel 1 (ROI pixel (0, 0)) and 2
// (ROI pixel (0, 1)) of each frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRmData;

namespace exporting {

struct SimpleExportOptions {
    bool insertChannel1 = false;
    bool insertChannel2 = false;
    bool header = false;
};

// The value written for frame `frame` at ROI column c, row r (binary and
// ASCII). A channel sample that does not exist leaves the image value.
std::int16_t SimpleExportValue(const CRmData& data, std::int32_t frame, std::int32_t c,
                               std::int32_t r, const SimpleExportOptions& options);
// Frame interval in 0.1 ms units: trunc(sampling time x 10 x step) in single
// precision, kept in 16 bits.
std::int16_t SimpleExportInterval(const CRmData& data);

// Each writes the whole file or, when the file cannot be written, shows the
// format's message with the path and leaves no file behind: false.
bool ExportSimpleBinary(const CRmData& data, const std::string& path,
                        const SimpleExportOptions& options);
bool ExportSimpleAscii(const CRmData& data, const std::string& path,
                       const SimpleExportOptions& options);
bool ExportSimpleCsv(const CRmData& data, const std::string& path);

// The dialog's defaults: extension and filter of each format.
struct SimpleExportFileKind {
    const char* extension;
    const char* filter;
};
SimpleExportFileKind SimpleBinaryFileKind(bool header);
SimpleExportFileKind SimpleAsciiFileKind(bool header);
SimpleExportFileKind SimpleCsvFileKind();

}  // namespace exporting
