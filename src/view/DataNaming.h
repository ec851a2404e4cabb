// The mapping name of a measurement opened from a file: the name of its shared
// frame store (and, with "back" appended, of its background), unique among
// the measurements in memory and the shared sections of the system.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace view {

// A mapping name holds at most 79 characters (char[80] with its terminator).
inline constexpr std::size_t kMaxMappingName = 79;

// The file title of a path: the part after the last '\' or '/', cut before its
// last dot when that dot is not its first character.
std::string DataFileTitle(std::string_view path);

// True when a shared section of that name exists (platform::SharedSection::Exists).
using SectionExistsFn = std::function<bool(const std::string& name)>;
bool SectionExistsNow(const std::string& name);

// The mapping name for a new measurement of `path` (MakeUniqueDataName).
//
// otherPaths are the data file paths of the measurements already in memory
// (not the new one), namesInUse their mapping names. With n other measurements
// of the same file title (compared case-sensitively, extension left out) the
// name is the title for n = 0 and "title(%02d)" with n otherwise: rec, rec(01),
// rec(02). When that name is taken - a measurement in memory has it, or a
// section of it or of its background exists (a measurement deleted earlier,
// still held by another program) - the next number is taken, until one is
// free; so a name never collides, also after a deletion. A title too long for
// a mapping name is shortened so that the name with its number fits; a title
// of dots only or none at all is spelt with '_' (folders::SafeFileName).
std::string MakeUniqueDataName(std::string_view path, const std::vector<std::string>& otherPaths,
                               const std::vector<std::string>& namesInUse,
                               const SectionExistsFn& sectionExists = SectionExistsNow);

// The mapping name of a new measurement that takes its whole name as its
// mapping name (the filtered copies of the FFT and pulse-noise windows,
// "x_FFT_Filter(1)"; the derived measurements, "x_Binning(1)"; the stretched
// copy of the Control page; the Calculation page's new measurements; the
// acquisition window's measurements): the name itself, made a safe single name
// (folders::SafeFileName) and cut to a mapping name, while it is free as in
// MakeUniqueDataName; when a measurement in memory or a section already has
// it, the first of name(01), name(02) ... that is free, so that two
// measurements never share a frame store.
std::string MakeWholeMappingName(std::string_view name, const std::vector<std::string>& namesInUse,
                                 const SectionExistsFn& sectionExists = SectionExistsNow);

// The number of paths whose file title (DataFileTitle) equals `title`
// exactly, case-sensitive; 0 when none (CountDataWithTitle of the
// Calculation page, here beside the data list it counts).
int CountDataWithTitle(std::string_view title, const std::vector<std::string>& paths);

// A derived measurement's base name holds at most 74 bytes, so that the name
// with its counter fits the 79 characters of a name field.
inline constexpr std::size_t kMaxDerivedBase = 74;

// Cuts a base name to kMaxDerivedBase bytes without splitting a UTF-8 sequence.
std::string CutDerivedBase(std::string_view base);

// A name field (title, display name) holds at most 79 bytes (char[80] with
// its terminator).
inline constexpr std::size_t kMaxNameField = 79;

// The name of a new measurement made from `base` as it stands: the base when
// no measurement of the data list has it as file title, else the base
// followed by "(%d)" with that count; while a measurement of the list shows
// that name already (displayNames) the number is raised, so a name is never
// repeated, also after a deletion left a gap in the count. The name fits a
// name field: a base too long for it is cut (never inside a UTF-8 sequence)
// so that the counter stays whole.
std::string MakeCountedName(std::string_view base, const std::vector<std::string>& paths,
                            const std::vector<std::string>& displayNames);

// The name of a new derived measurement: MakeCountedName of the base cut as
// above.
std::string MakeDerivedName(std::string_view base, const std::vector<std::string>& paths,
                            const std::vector<std::string>& displayNames);

// The path without the extension of its file name (the text before the last
// "." after the last separator; the whole path when there is none).
std::string PathWithoutExtension(std::string_view path);

// The base of an export's proposed file name: the display name when the
// user's export-folder rule is "current", else the data file path cut before
// its last "." (the whole path when its file name has none).
std::string ExportBaseName(std::string_view displayName, std::string_view path, bool currentFolder);

// The path cut before its last "." (empty when it has none).
std::string PathBeforeLastDot(std::string_view path);

// The base of the proposed names of the CSV exports of the canvas (waves,
// image, analog and ADC waves, region points, pixel counts) and of the
// derived-data windows' files: the display name when the user's
// export-folder rule is "current", else PathBeforeLastDot of the data file
// path, so that a measurement whose path has no "." (a derived one) proposes
// the suffix alone ("-wave.csv").
std::string ExportBaseNameBeforeDot(std::string_view displayName, std::string_view path, bool currentFolder);

}  // namespace view
