/*
 * Works out default frame selections, converts free lists between text and vectors, and saves and
 * restores the selections as a text file. Write builds its text with Lines, and Read hands the
 * file's lines to Apply, so those two must keep the same headings and comma rules. Apply
 * overwrites only what the lines supply, so the caller passes in setups that already hold usable
 * values.
 */
#include "tilepanel/TileFrameSetup.h"

#include "data/RmRecords.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// "%d" at the start of `s` (leading white space skipped).
bool ScanInt(std::string_view s, int& value)
{
    const std::optional<long> v = text::ParseLongC(s);
    if (!v)
        return false;
    // Where long is wider than int, a larger number saturates at the int limit instead of wrapping
    // to an unrelated frame.
    value = int(std::clamp<long>(*v, INT_MIN, INT_MAX));
    return true;
}

}  // namespace

// Every division truncates. Large with a 100 x 100 ROI gives c = 2, then 1024 / 205 = 4 columns
// and 760 / 220 = 3 rows, so 12. A ROI too big for the panel can give 0, which the caller has to
// allow for.
int InitialGridCount(TileMode mode, int roiW, int roiH)
{
    if (roiW <= 0 || roiH <= 0)
        return 1;
    // The quotient is 0 for a ROI wider than the target width, so the lower limit of 1 also keeps
    // c usable as a factor.
    const int c = std::clamp((mode == TILE_MODE_LARGE ? 200 : 100) / roiW, 1, 4);
    return (1024 / (c * roiW + 5)) * (760 / (c * roiH + 20));
}

TileFrameSetups InitialFrameSetups(const RmInfoBlock& info, const RmGeometry& geometry)
{
    TileFrameSetups setups;
    const int s = info.startFrame, e = info.endFrame;
    for (int mode = 0; mode < 3; ++mode) {
        const int n = mode == TILE_MODE_3D
                          ? 20
                          : InitialGridCount(TileMode(mode), geometry.roiWidth, geometry.roiHeight);
        TileFrameSetup& t = setups[std::size_t(mode)];
        t.series = 1;
        t.start = s;
        // Frames 0 to 500 over 12 positions give step 41. The inner max prevents a division by
        // zero when no tile fits; the outer one keeps the step at 1 for a block shorter than n,
        // whose list then runs past the end frame.
        t.step = std::max((e - s) / std::max(n, 1), 1);
        t.list.clear();
        // The list is filled although series is 1, so the free form starts with the same frames as
        // the series.
        for (int i = 0; i < n; ++i) t.list.push_back(s + i * t.step);
    }
    return setups;
}

std::vector<int> ParseFreeListText(std::string_view text)
{
    std::vector<int> list;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // Skipping the whole run of line breaks means blank lines between numbers do not end the
        // list; only text that begins with a break yields an empty line above.
        pos = end;
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
        if (line.empty())
            continue;
        int v = 0;
        if (ScanInt(line, v)) {
            list.push_back(v);
            continue;
        }
        // pos already stands behind the rejected line, so "5", "abc", "7", "9" on separate lines
        // gives 5 and 7, and the 9 is dropped.
        if (ScanInt(text.substr(pos), v))
            list.push_back(v);
        break;
    }
    return list;
}

std::string FormatFreeListText(const std::vector<int>& list)
{
    std::string out;
    for (int v : list) out += text::FormatC("%d\r\n", v);
    return out;
}

bool ParseSignedNumber(std::string_view s, int& value)
{
    // strtol needs a terminated string, which a string_view does not promise, hence the copy.
    std::string t(s);
    const auto first = t.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const auto last = t.find_last_not_of(" \t");
    t = t.substr(first, last - first + 1);
    char* end = nullptr;
    // strtol leaves errno alone on success, so an ERANGE from an earlier call would otherwise
    // reject a good number.
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (end == t.c_str() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

namespace TileFrameListFile {

namespace {
const char* const kModeNames[3] = {"LargeSize-Image", "SmallSize-Image", "3D-Image"};
}

std::vector<std::string> Lines(const TileFrameSetups& setups)
{
    std::vector<std::string> lines;
    for (int mode = 0; mode < 3; ++mode) {
        const TileFrameSetup& t = setups[std::size_t(mode)];
        lines.emplace_back(kModeNames[mode]);
        // Only the active form is written. The other form's values are not in the file, and a
        // reader keeps its own for them.
        if (t.series) {
            lines.emplace_back("Series Setup");
            lines.push_back(text::FormatC("%d, %d, Start Frm, StepFrm", t.start, t.step));
        } else {
            lines.emplace_back("Free Setup");
            std::string l;
            for (int v : t.list) l += text::FormatC("%d,", v);
            lines.push_back(l);
        }
        lines.emplace_back();
        lines.emplace_back();
    }
    return lines;
}

void Apply(const std::vector<std::string>& lines, TileFrameSetups& setups)
{
    int mode = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        int named = -1;
        for (int m = 0; m < 3 && named < 0; ++m)
            if (line.find(kModeNames[m]) != std::string::npos)
                named = m;
        if (named >= 0) {
            mode = named;
            continue;
        }
        const bool series = line.find("Series Setup") != std::string::npos;
        const bool free = !series && line.find("Free Setup") != std::string::npos;
        if ((!series && !free) || mode < 0)
            continue;
        TileFrameSetup& t = setups[std::size_t(mode)];
        // The value line is consumed here and is not examined as a heading. After a heading on the
        // last line it is empty: a series then keeps its numbers, while a free list becomes empty.
        const std::string next = i + 1 < lines.size() ? lines[++i] : std::string();
        if (series) {
            t.series = 1;
            // "%d,%d,": both numbers, each followed by a comma.
            int a = 0, b = 0;
            const auto c1 = next.find(',');
            // The text before the comma may hold only blanks, signs and digits, so "10x,5," leaves
            // start and step unchanged, although series is already 1.
            if (c1 != std::string::npos && ScanInt(next.substr(0, c1), a) &&
                next.substr(0, c1).find_first_not_of(" \t+-0123456789") == std::string::npos &&
                ScanInt(next.substr(c1 + 1), b)) {
                t.start = a;
                t.step = b;
            }
        } else {
            t.series = 0;
            t.list.clear();
            std::size_t from = 0;
            for (auto comma = next.find(','); comma != std::string::npos;
                 comma = next.find(',', from)) {
                // A piece that is not a number is passed over: "3,x,7,9" gives 3 and 7, the 9
                // having no comma behind it.
                int v = 0;
                if (ScanInt(std::string_view(next).substr(from, comma - from), v))
                    t.list.push_back(v);
                from = comma + 1;
            }
        }
    }
}

bool Write(const std::filesystem::path& path, const TileFrameSetups& setups)
{
    return text::WriteLines(path, Lines(setups), text::LineEnd::CrLf);
}

bool Read(const std::filesystem::path& path, TileFrameSetups& setups)
{
    const auto lines = text::ReadHeaderLines(path);
    if (!lines)
        return false;
    Apply(*lines, setups);
    return true;
}

std::string ProposedName(const std::string& dataPath)
{
    const auto dot = dataPath.rfind('.');
    return (dot == std::string::npos ? std::string() : dataPath.substr(0, dot)) + "-Tile.csv";
}

}  // namespace TileFrameListFile
