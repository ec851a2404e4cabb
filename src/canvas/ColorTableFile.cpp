#include "canvas/ColorTableFile.h"

#include "platform/RawFile.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"

#include <unistd.h>

#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kLineBuffer = 80;  // a line is read into 80 characters (79 + NUL)

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d" conversion: blanks skipped, optional sign, at least one digit. The
// value is kept modulo 2^64, which leaves its lowest 8 bits exact.
bool ScanInt(std::string_view s, std::size_t& pos, std::uint64_t& value)
{
    while (pos < s.size() && IsCSpace(s[pos])) ++pos;
    std::size_t p = pos;
    bool neg = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        neg = s[p] == '-';
        ++p;
    }
    if (p >= s.size() || s[p] < '0' || s[p] > '9')
        return false;
    std::uint64_t v = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        v = v * 10 + std::uint64_t(s[p] - '0');
        ++p;
    }
    value = neg ? std::uint64_t(0) - v : v;
    pos = p;
    return true;
}

// "%d,%d,%d" on one line: the numbers that parse replace `v`, in order, up to
// the first that does not. True when all three parsed.
bool ScanLine(std::string_view line, std::uint8_t v[3])
{
    const std::size_t nul = line.find('\0');
    if (nul != std::string_view::npos)
        line = line.substr(0, nul);
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= line.size() || line[pos] != ',')
                return false;
            ++pos;
        }
        std::uint64_t x = 0;
        if (!ScanInt(line, pos, x))
            return false;
        v[i] = std::uint8_t(x & 0xFF);
    }
    return true;
}

void WriteRampEntries(ColorTable& t, int last)
{
    for (int i = 0; i <= last && i < int(ColorTable::kEntries); ++i) {
        std::uint8_t* e = t.Entry(i);
        e[0] = std::uint8_t((15 + 8 * i) & 0xFF);
        e[1] = 0;
        e[2] = 0;
    }
}

}  // namespace

int ColorTableFile::Parse(std::string_view bytes, ColorTable& table, ColorByteOrder order)
{
    // The file is read as text: CR LF counts as one line end character.
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i]);
    }
    std::uint8_t rgb[3] = {0, 0, 0};
    int lines = 0;
    std::size_t pos = 0;
    while (pos < text.size() && lines < int(ColorTable::kEntries)) {
        // At most 79 characters, and the line end when it comes first.
        std::size_t end = pos;
        while (end < text.size() && end - pos < std::size_t(kLineBuffer - 1)) {
            if (text[end++] == '\n')
                break;
        }
        ScanLine(std::string_view(text).substr(pos, end - pos), rgb);
        table.SetRgb(lines, rgb[0], rgb[1], rgb[2], order);
        ++lines;
        pos = end;
    }
    return lines;
}

std::optional<int> ColorTableFile::Read(const fs::path& path, ColorTable& table,
                                        ColorByteOrder order)
{
    // Parse takes at most kEntries lines of at most kLineBuffer - 1
    // characters, each character at most two bytes of the file (a CR LF is
    // one): no more of the file is read.
    const auto bytes =
        text::ReadHeaderText(path, std::size_t(ColorTable::kEntries) * (kLineBuffer - 1) * 2);
    if (!bytes)
        return std::nullopt;
    // Every file that opens is read by the rules, whatever its lines hold:
    // an empty file is a table of no lines and changes nothing.
    return Parse(*bytes, table, order);
}

std::string ColorTableFile::Format(const ColorTable& table)
{
    std::string out;
    out.reserve(ColorTable::kEntries * 13);
    for (int i = 0; i < int(ColorTable::kEntries); ++i)
        out += text::FormatC("%d,%d,%d\r\n", table.Red(i), table.Green(i), table.Blue(i));
    return out;
}

bool ColorTableFile::Write(const fs::path& path, const ColorTable& table)
{
    platform::AtomicFile f(path);
    const std::string bytes = Format(table);
    if (!f.Write(bytes.data(), bytes.size()))
        return false;
    return f.Commit();
}

// ---------------------------------------------------------------------------

ColorTableStore::ColorTableStore(platform::Profile* profile) : m_profile(profile) {}

void ColorTableStore::WriteProfilePath(const std::string& path)
{
    if (m_profile)
        m_profile->WriteString("Tarqo", "ColorName", path);
}

void ColorTableStore::LoadAtStartup()
{
    m_currentFile =
        m_profile ? m_profile->GetString("Tarqo", "ColorName", m_defaultFile) : m_defaultFile;
    LoadColorTable(m_currentFile);
}

void ColorTableStore::LoadColorTable(const std::string& path)
{
    if (ColorTableFile::Read(path, m_table))
        return;
    msg::Report(" Error[APP 0105]: con not open Color table file.\n " + path);
    if (path == m_defaultFile)
        return;
    if (!ColorTableFile::Read(m_defaultFile, m_table))
        return;
    m_currentFile = m_defaultFile;
    WriteProfilePath(m_currentFile);
}

void ColorTableStore::SetColorTableFile(const std::string& path)
{
    m_currentFile = path;
    WriteProfilePath(path);
    LoadColorTable(path);
}

fs::path ColorTableStore::BackupName(const fs::path& file, int n)
{
    const std::string suffix = n <= 1 ? std::string("back") : text::FormatC("back%02d", n);
    const std::string name = file.filename().string();
    std::string out;
    if (name.find(".csv") != std::string::npos) {
        for (std::size_t i = 0; i < name.size();) {
            if (name.compare(i, 4, ".csv") == 0) {
                out += suffix + ".csv";
                i += 4;
            } else {
                out += name[i++];
            }
        }
    } else {
        const fs::path p(name);
        out = p.stem().string() + suffix + p.extension().string();
    }
    return file.parent_path() / out;
}

std::string ColorTableStore::SaveColorTable(const ColorTable& table)
{
    m_table = table;
    const fs::path current(m_currentFile);

    // The first backup name that is not taken.
    fs::path backup = BackupName(current, 1);
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(backup, ec)) && n <= 1000000; ++n)
        backup = BackupName(current, n);
    const bool backupFree = !fs::exists(fs::symlink_status(backup, ec));

    // The new file is written completely before anything on disk changes.
    platform::AtomicFile file(current);
    const std::string bytes = ColorTableFile::Format(table);
    if (!file.Write(bytes.data(), bytes.size())) {
        file.Abandon();
        msg::Report("Error[APP 0107]: cannnot create new color table file ");
        return {};
    }

    // The old file keeps its bytes under the backup name (a second link, so
    // an existing file is never overwritten; where links fail, a copy
    // written through the one writer under the name found free).
    bool kept = false;
    if (backupFree && fs::exists(current, ec)) {
        kept = ::link(current.c_str(), backup.c_str()) == 0;
        if (!kept) {
            if (const auto old = RawFile::ReadAll(current)) {
                platform::AtomicFile copy(backup);
                kept = copy.Write(old->data(), old->size()) && copy.Commit();
            }
        }
    }
    if (!kept)
        msg::Report("Error[APP 0106]: cannot save backup color table file");

    if (!file.Commit()) {
        msg::Report("Error[APP 0107]: cannnot create new color table file ");
        return {};
    }
    return "new color table file saved :" + m_currentFile + " old table :" + backup.string();
}

// ---------------------------------------------------------------------------

int ReadColorTableFile(MapPalette& map, const std::string& path)
{
    const std::optional<int> lines = ColorTableFile::Read(path, map.palette, map.order);
    if (!lines)
        return 0;
    map.colorCount = *lines;
    return 1;
}

bool LoadMapColorTable(MapPalette& map, MapColorRow row, const std::string& keyValue,
                       const ColorTable& measurementTable)
{
    switch (row) {
        case MapColorRow::ActivationMap:
            if (keyValue.empty()) {
                map.palette = measurementTable;
                map.colorCount = 30;
                return false;
            }
            if (ReadColorTableFile(map, keyValue))
                return true;
            WriteRampEntries(map.palette, 30);
            map.colorCount = 30;
            return false;
        case MapColorRow::TimeMap:
            if (!keyValue.empty() && ReadColorTableFile(map, keyValue))
                return true;
            WriteRampEntries(map.palette, 30);
            map.colorCount = 30;
            return false;
        case MapColorRow::SharedMap:
            if (keyValue.empty()) {
                map.palette = measurementTable;
                return false;
            }
            if (ReadColorTableFile(map, keyValue))
                return true;
            WriteRampEntries(map.palette, map.colorCount);
            return false;
    }
    return false;
}
