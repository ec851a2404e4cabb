// The time courses of every wave of a measurement as one CSV table: one
// column per wave (pixel and region waves, analog channels, over-threshold
// pixel counts), one row per frame, with header lines that record how the
// values were derived from the raw frame values.
#pragma once

#include <cstdint>
#include <string>

class CRmData;

namespace exporting {

// Bits of the options word (the export dialog's check boxes).
enum : std::int32_t {
    WAVE_CSV_FILTERED = 1,
    WAVE_CSV_DIV_AVERAGE = 2,
    WAVE_CSV_INVERT = 4,
    WAVE_CSV_DIV_BACKGROUND = 8,
    WAVE_CSV_DIV_BACKGROUND_MAX = 16,
};

// Writes the wave file; false when it cannot be written ("Error[RM 0270]:
// ..." shown with the path, nothing left behind).
bool ExportWaveCsv(const CRmData& data, const std::string& path, std::int32_t options);
// The older layout: every non-analog wave as dF/F in % with inverted sign;
// false with "Error[RM 0271]: ..." when it cannot be written.
bool ExportNormalizedWaveCsv(const CRmData& data, const std::string& path);

// The export dialog's texts for the measurement and options.
std::string WaveCsvFilterText(const CRmData& data);      // text 1458
std::string WaveCsvExpression(std::int32_t options);       // text 1460
// The options the dialog starts with, and which boxes it disables.
struct WaveCsvDialogState {
    std::int32_t options = 0;
    bool filterEnabled = true;    // box 1457
    bool filterForced = false;    // box 1457 shown checked (a region is set)
    bool averageEnabled = true;   // box 1048
    bool divBackgroundEnabled = true;     // box 1050
    bool divBackgroundMaxEnabled = false; // box 1461
    bool normalisedNote = false;          // text 1463
};
WaveCsvDialogState InitialWaveCsvDialogState(const CRmData& data);

}  // namespace exporting
