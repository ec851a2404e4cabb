// The files of the activation map: the activation-time CSV, the ".set2"
// settings record with its area, the pixel-total CSV of the steps and the
// default file names. Lines end in CR LF; numbers in the C locale.
#pragma once

#include "analysis/activation/ActivationMap.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The mode line of the CSV files (two percent signs as the files carry them).
std::string ActivationModeLine(std::int32_t mode);

// "<path up to its last dot><suffix>"; a path without a dot gives the suffix.
std::string ActivationPathName(const std::string& path, const std::string& suffix);
// The export-folder rule: "current" (1) gives the display name, else the
// path up to its last dot, each followed by the suffix.
std::string ActivationExportName(bool exportToCurrentFolder, const std::string& displayName,
                                 const std::string& path, const std::string& suffix);

// Lines of the activation CSV of a result.
std::vector<std::string> ActivationCsvLines(const ActivationResult& r);
// Writes it; on failure shows "Error[DLG 0524]: File can not open! " + path.
bool WriteActivationCsv(const ActivationResult& r, const std::filesystem::path& path);

// Lines of the pixel-total CSV of a result's step counts.
std::vector<std::string> PixelTotalCsvLines(const ActivationResult& r);
bool WritePixelTotalCsv(const ActivationResult& r, const std::filesystem::path& path);

// The ".set2" record: 284 bytes, then the area by its mode.
inline constexpr std::size_t kActivationSetupRecordSize = 284;
struct ActivationSetup {
    ActivationSettings settings;
    std::string colorPath;  // empty: the measurement's palette
};
std::vector<std::uint8_t> EncodeActivationSetup(const ActivationSetup& setup);
// Checks the whole file first: a short file, an area mode, a polygon count
// (0..100) or a field out of range refuses it (false, `out` unchanged).
bool DecodeActivationSetup(const std::vector<std::uint8_t>& bytes, ActivationSetup& out);
// With the messages "Error[DLG 0522]: File can not open! " / "Error[DLG 0523]: ..."
// (a file that cannot be read) and "Error[DLG 0528]: file format error! " (a
// record that DecodeActivationSetup refuses).
bool SaveActivationSetup(const ActivationSetup& setup, const std::filesystem::path& path);
bool LoadActivationSetup(const std::filesystem::path& path, ActivationSetup& out);
