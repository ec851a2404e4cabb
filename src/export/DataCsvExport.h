// CSV tables of one measurement: one frame as background, image data and
// percentage change; the analog channels; the eight ADC channels that Sarnex
// frames carry; and the reading of analog channels back from a CSV file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRmData;

namespace exporting {

// Largest background value over the ROI, starting from -32768.
std::int32_t BackgroundMaximum(const CRmData& data);

// Background, frame `frame` and the ratio v x -100 / (b x averaging) (or the
// background maximum for normalised data) of the ROI. false: the file could
// not be written ("Error[RM 0272]: ..." shown, nothing left behind).
bool ExportImageCsv(const CRmData& data, std::int32_t frame, const std::string& path);

// Every analog channel, one row per analog sample. Without analog channels
// nothing is written and the answer is false without a message.
bool ExportAnalogWaveCsv(const CRmData& data, const std::string& path);

// Whether the measurement carries ADC channels in its frames: read from a
// ".rsh" file, frames of 128 x 100 and at most 25 samples per frame.
bool HasAdcChannels(const CRmData& data);
// The eight ADC channels; nothing written (false, no message) without them.
bool ExportAdcWaveCsv(const CRmData& data, const std::string& path);

// ---- analog CSV import ----

struct AnalogImportSettings {
    float samplingTime = 1;  // s: ms between two rows of the file
    std::int32_t rows = 0;   // N
    std::int32_t channels = 0;  // C
    std::int32_t startRow = 3;  // R, 1-based
    std::int32_t startColumn = 1;  // K, 1-based
};

// Scans one row: skips startColumn - 1 fields, then takes `channels` values
// (the field rules of the import: an empty field between two commas gives
// way to the next field, text fields are dropped, a last field without a
// comma after it serves every remaining channel). false: the row ran out of
// fields ("CSV Format Error").
bool ScanAnalogCsvRow(std::string_view row, std::int32_t startColumn, std::int32_t channels,
                      std::vector<std::int32_t>& values);

// Samples per frame for rows `s` ms apart in a measurement of sampling time dt.
std::int32_t AnalogImportSamplesPerFrame(float dt, float s);

// Reads the analog channels of `data` from the file with the given settings
// (the dialog has run). Messages: RM 0370 (file), RM 0371 (format: the
// channels stay as they were), RM 0372 (memory: no channels afterwards).
// true when the channels were replaced.
bool ImportAnalogCsv(CRmData& data, const std::string& path, const AnalogImportSettings& s);

// The new measurement the import fills: a copy of `source` (frames,
// background, analog data) named "<display name>_anaImport" with the counter
// of derived names (not shortened to a derived base: the whole name, as far
// as a name field holds it), state derived, path = the source's path with
// "_anaImport" before its extension. Null after "Error[DLG 657]: can not
// create new data! ".
std::unique_ptr<CRmData> MakeAnalogImportCopy(const CRmData& source,
                                              const std::vector<const CRmData*>& dataList);

}  // namespace exporting
