/*
 * Formats and parses numbers by the C locale's rules whatever locale the process has set, and
 * reads and writes text as lines. Functions that format or parse through the C library hold a
 * CLocaleScope meanwhile; ScanIntsC reads digits itself and needs none. SplitLines walks bytes in
 * memory through NextLine, and the functions returning a file's lines build on it. LineReader
 * instead takes a file piece by piece: Open comes first, then Next, which calls Fill when its
 * piece is used up.
 */
#include "platform/TextFile.h"

#include "platform/RawFile.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace text {
namespace {

// The C locale for this thread while alive.
class CLocaleScope {
public:
    CLocaleScope()
    {
        // Made once and never freed, since later scopes in any thread use it; uselocale switches
        // the calling thread only, so other threads keep their locale.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        m_previous = uselocale(cLocale);
    }
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

}  // namespace

std::string VFormatC(const char* fmt, va_list args)
{
    CLocaleScope c;
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it gets the copy and args stays fresh
    // for the second pass.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (std::size_t(n) < sizeof small)
        return std::string(small, std::size_t(n));
    // vsnprintf also writes a terminating zero: a result of 256 characters misses the small buffer
    // and needs 257 bytes here, the last cut off again.
    std::string out(std::size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(std::size_t(n));
    return out;
}

std::string FormatC(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = VFormatC(fmt, args);
    va_end(args);
    return s;
}

std::optional<double> ParseDoubleC(std::string_view s)
{
    CLocaleScope c;
    std::string tmp(s);
    char* end = nullptr;
    const double v = std::strtod(tmp.c_str(), &end);
    // With no number at the start, end stays at the beginning; text after a number is ignored, so
    // "2.5mm" gives 2.5.
    if (end == tmp.c_str())
        return std::nullopt;
    return v;
}

std::optional<long> ParseLongC(std::string_view s)
{
    CLocaleScope c;
    std::string tmp(s);
    char* end = nullptr;
    const long v = std::strtol(tmp.c_str(), &end, 10);
    if (end == tmp.c_str())
        return std::nullopt;
    return v;
}

// Returns how many leading entries were filled; the rest of out keeps its old values. Blanks may
// precede a number but not a comma: "3, -4 ,5" into three entries stores 3 and -4 and returns 2.
std::size_t ScanIntsC(std::string_view s, std::span<int> out)
{
    std::size_t at = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (k > 0) {
            if (at >= s.size() || s[at] != ',')
                return k;
            ++at;
        }
        while (at < s.size() && (s[at] == ' ' || (s[at] >= '\t' && s[at] <= '\r')))
            ++at;
        bool negative = false;
        if (at < s.size() && (s[at] == '+' || s[at] == '-'))
            negative = s[at++] == '-';
        if (at >= s.size() || s[at] < '0' || s[at] > '9')
            return k;
        // Held just beyond int's range while the digits go on.
        constexpr long long kBeyond = 1LL << 32;
        // Capping at each digit keeps v * 10 inside long long however many digits follow, and the
        // clamp then gives int's limit: "9999999999" becomes 2147483647.
        long long v = 0;
        for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at)
            v = std::min(v * 10 + (s[at] - '0'), kBeyond);
        v = negative ? -v : v;
        out[k] = int(std::clamp<long long>(v, std::numeric_limits<int>::min(),
                                           std::numeric_limits<int>::max()));
    }
    return out.size();
}

int AtoiC(std::string_view s) { return int(ParseLongC(s).value_or(0)); }

double AtofC(std::string_view s) { return ParseDoubleC(s).value_or(0.0); }

// Unlike CLocaleScope, this changes the process-wide locale, though only its number category.
void KeepCNumbers() { std::setlocale(LC_NUMERIC, "C"); }

std::string_view StripTrailingCr(std::string_view line)
{
    // All trailing CRs go, so both line ends that JoinLines writes read back alike.
    while (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::string_view Trim(std::string_view s, std::string_view blanks)
{
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

std::string JoinLines(const std::vector<std::string>& lines, LineEnd end)
{
    const char* eol = end == LineEnd::CrLf ? "\r\n" : "\r\r\n";
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += eol;
    }
    return out;
}

bool WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                LineEnd end)
{
    const std::string bytes = JoinLines(lines, end);
    platform::AtomicFile f(path);
    return f.Write(bytes.data(), bytes.size()) && f.Commit();
}

// Moves at past the line it returns, a view into bytes. Empty lines count except at the very end:
// "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
bool NextLine(std::string_view bytes, std::size_t& at, std::string_view& line)
{
    if (at >= bytes.size())
        return false;
    const std::size_t nl = bytes.find('\n', at);
    if (nl == std::string_view::npos) {
        line = StripTrailingCr(bytes.substr(at));
        at = bytes.size();
        return !line.empty();
    }
    line = StripTrailingCr(bytes.substr(at, nl - at));
    at = nl + 1;
    return true;
}

std::vector<std::string> SplitLines(std::string_view bytes)
{
    // Sized once: a text of a million short lines grows no list twice its size.
    std::vector<std::string> lines;
    // One more than the LFs, for a last line without one.
    lines.reserve(std::size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    std::size_t at = 0;
    std::string_view line;
    while (NextLine(bytes, at, line)) lines.emplace_back(line);
    return lines;
}

std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path)
{
    const auto bytes = RawFile::ReadAllText(path);
    if (!bytes)
        return std::nullopt;
    return SplitLines(*bytes);
}

std::optional<std::string> ReadHeaderText(const std::filesystem::path& path, std::size_t max)
{
    const auto head = RawFile::ReadHead(path, std::min(max, kHeaderTextMax));
    if (!head)
        return std::nullopt;
    return std::string(head->begin(), head->end());
}

std::optional<std::vector<std::string>> ReadLinesUpTo(const std::filesystem::path& path,
                                                      std::size_t maxBytes)
{
    const auto head = RawFile::ReadHead(path, maxBytes);
    if (!head)
        return std::nullopt;
    // When the head ends inside a line, that line's beginning comes out as the last element.
    return SplitLines(std::string_view(reinterpret_cast<const char*>(head->data()), head->size()));
}

std::optional<std::vector<std::string>> ReadHeaderLines(const std::filesystem::path& path)
{
    return ReadLinesUpTo(path, kHeaderTextMax);
}

bool LineReader::Open(const std::filesystem::path& path)
{
    m_file.Close();
    m_offset = 0;
    m_at = m_end = 0;
    m_cut = false;
    return m_file.Open(path.string());
}

// Overwrites the piece, so Next calls it only once m_at has reached m_end; reading nothing leaves
// both at 0, which Next takes as the end.
bool LineReader::Fill()
{
    if (!m_file.IsOpen())
        return false;
    constexpr std::size_t kPiece = std::size_t(1) << 16;
    m_piece.resize(kPiece);
    m_at = 0;
    m_end = m_file.ReadAt(m_offset, m_piece.data(), kPiece);
    m_offset += m_end;
    return m_end > 0;
}

bool LineReader::Next(std::string& line)
{
    line.clear();
    m_cut = false;
    bool any = false;
    for (;;) {
        if (m_at == m_end && !Fill())
            break;
        any = true;
        const char* p = m_piece.data() + m_at;
        const std::size_t n = m_end - m_at;
        const void* nl = std::memchr(p, '\n', n);
        const std::size_t take = nl ? std::size_t(static_cast<const char*>(nl) - p) : n;
        // Text beyond m_maxLine is dropped but still passed over: with a limit of 10, 8 held and 5
        // to take, 2 are added and m_at moves by 5, so the following call starts on a new line.
        const std::size_t room = m_maxLine - std::min(line.size(), m_maxLine);
        if (take > room)
            m_cut = true;
        line.append(p, std::min(take, room));
        m_at += take;
        if (nl) {
            ++m_at;
            if (m_strip)
                line.resize(StripTrailingCr(line).size());
            return true;
        }
    }
    // A last line without LF counts when it is not empty.
    if (m_strip)
        line.resize(StripTrailingCr(line).size());
    return any && !line.empty();
}

}  // namespace text
