// Text files as the programs write and read them.
//
// Writers produce the exact bytes: lines end in CR LF, or CR CR LF for the
// files the programs wrote in text mode with lines that already ended in
// "\r\n". Numbers are always formatted in the C locale, whatever the user's
// locale is. Readers remove every trailing CR, so both forms read the same.
#pragma once

#include "platform/RawFile.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text {

enum class LineEnd { CrLf, CrCrLf };

// printf-style formatting in the C locale (thread-safe, locale-independent).
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatC(const char* fmt, va_list args);

// strtod / strtol in the C locale; nullopt when the text holds no number.
// Leading blanks are skipped; trailing text after the number is ignored,
// as the C functions do.
std::optional<double> ParseDoubleC(std::string_view s);
std::optional<long> ParseLongC(std::string_view s);
// atoi / atof semantics (0 when no number), in the C locale.
int AtoiC(std::string_view s);
double AtofC(std::string_view s);

// sscanf's "%d,%d,...,%d" with out.size() numbers, in the C locale: each
// number after optional white space, with an optional sign, the next one
// right after a comma; returns how many were read, up to the first missing
// one (the rest of `out` is left as it was). A number beyond int's range is
// held at the end of the range, where sscanf's value is undefined.
std::size_t ScanIntsC(std::string_view s, std::span<int> out);

// Puts the C library's own number reading and writing (strtod, atof, sscanf,
// printf) of the whole process back to the C locale. Qt's application object
// sets the C library to the user's locale as it is made: under a locale with
// a decimal comma, "0.5" would read as 0 and 0.5 be written "0,5". Called
// right after each program's and tool's application object is made.
void KeepCNumbers();

// The line with every trailing CR removed.
std::string_view StripTrailingCr(std::string_view line);

// The text without the leading and trailing characters of `blanks` (by
// default blanks and tabs); empty when it holds nothing else.
std::string_view Trim(std::string_view s, std::string_view blanks = " \t");

// Joins lines with the given end after each line.
std::string JoinLines(const std::vector<std::string>& lines, LineEnd end);

// Writes the lines (each followed by the line end) to the file, replacing it
// only once everything is written. Returns false when the file cannot be written.
bool WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                LineEnd end);

// Reads the whole file as lines split at LF, trailing CRs removed. A last line
// without LF counts when it is not empty. nullopt when it cannot be opened.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path);

// The most bytes read of a header text or of the text file that goes with a
// recording (a Sarnex header, the .gsh of a .gsd, the information file of an
// AVI): far more than the keys and the longest file list a recording can have
// (65535 / 128 names of at most 255 bytes, about 130 KB), so that a file of
// gigabytes in that place costs what a header costs. What lies past it is not
// read; a text shown from it ends there.
inline constexpr std::size_t kHeaderTextMax = std::size_t(1) << 20;

// A header text: the file's first kHeaderTextMax bytes (or the smaller bound
// given); nullopt when it cannot be opened.
std::optional<std::string> ReadHeaderText(const std::filesystem::path& path,
                                          std::size_t max = kHeaderTextMax);

// The lines of the file's first maxBytes bytes, split as ReadLines splits
// them (a line cut by the bound counts as a last line without LF); nullopt
// when it cannot be opened. For files whose rule bounds their size by the
// counts they must hold.
std::optional<std::vector<std::string>> ReadLinesUpTo(const std::filesystem::path& path,
                                                      std::size_t maxBytes);

// The lines of ReadHeaderText, split as ReadLines splits them (a line cut by
// the bound counts as a last line without LF).
std::optional<std::vector<std::string>> ReadHeaderLines(const std::filesystem::path& path);

// The lines of a file one at a time, split as ReadLines splits them, read in
// pieces: a file of any size costs one piece and one line of memory. A line
// longer than maxLine gives its first maxLine bytes (LastCut() tells) and the
// rest of it is passed over. For files whose rule takes a number of lines
// rather than a number of bytes. With Ends::Kept the lines keep their CRs,
// and a last line without LF counts when it holds any byte.
class LineReader {
public:
    enum class Ends { Stripped, Kept };
    explicit LineReader(std::size_t maxLine = kHeaderTextMax, Ends ends = Ends::Stripped)
        : m_maxLine(maxLine), m_strip(ends == Ends::Stripped)
    {
    }

    // False when the file cannot be opened for reading.
    bool Open(const std::filesystem::path& path);
    // The next line (trailing CRs removed unless kept); false after the last.
    bool Next(std::string& line);
    // Whether the line Next gave last was longer than maxLine.
    bool LastCut() const { return m_cut; }

private:
    bool Fill();

    std::size_t m_maxLine;
    bool m_strip;
    RawFile m_file;
    std::uint64_t m_offset = 0;
    std::vector<char> m_piece;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    bool m_cut = false;
};

// Splits a byte buffer into lines the same way ReadLines does.
std::vector<std::string> SplitLines(std::string_view bytes);

// The lines of a buffer one at a time, split as SplitLines splits them,
// without copying: the line that starts at `at` (a view into `bytes`), with
// `at` moved past it; false after the last line. For files of millions of
// lines that are only counted or searched.
bool NextLine(std::string_view bytes, std::size_t& at, std::string_view& line);

}  // namespace text
