#include "analysis/activation/ApdManual.h"

#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

std::vector<std::string> ApdManualCsvLines(const std::string& name, int W, int H,
                                           const std::vector<std::int32_t>& activation,
                                           const std::vector<std::int32_t>& repol)
{
    std::vector<std::string> lines{name, text::FormatC("DataSize, %d,%d", W, H), "",
                                   "Activation Frm"};
    auto rows = [&](const std::vector<std::int32_t>& m) {
        for (int y = 0; y < H; ++y) {
            std::string row;
            for (int x = 0; x < W; ++x)
                row += text::FormatC("%d,", m[std::size_t(y) * W + x]);
            lines.push_back(std::move(row));
        }
    };
    rows(activation);
    lines.emplace_back();
    lines.emplace_back("Repolarization Frm");
    rows(repol);
    return lines;
}

namespace {

// "%d" at the start of s (blanks skipped); false when there is no number.
bool ScanInt(const std::string& s, std::size_t& pos, long& out)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
    const char* begin = s.c_str() + pos;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return false;
    pos += std::size_t(end - begin);
    return true;
}

// One row of w values, each followed by a comma, stored as they parse (the
// values before a bad one stay in `out`).
bool ReadRow(const std::string& line, int w, std::int32_t* out)
{
    std::size_t pos = 0;
    for (int x = 0; x < w; ++x) {
        const std::size_t comma = line.find(',', pos);
        if (comma == std::string::npos)
            return false;
        const std::string cell = line.substr(pos, comma - pos);
        std::size_t p = 0;
        long v = 0;
        if (!ScanInt(cell, p, v) || v < -kApdManualFrameLimit || v > kApdManualFrameLimit)
            return false;
        out[x] = std::int32_t(v);
        pos = comma + 1;
    }
    return true;
}

}  // namespace

std::size_t ApdManualCsvMaxBytes(int W, int H)
{
    const std::size_t row = std::size_t(std::max(0, W)) * 16 + 16;
    return text::kHeaderTextMax + 2 * std::size_t(std::max(0, H)) * row;
}

bool ReadApdManualCsv(const std::vector<std::string>& lines, int W, int H,
                      std::vector<std::int32_t>& activation, std::vector<std::int32_t>& repol)
{
    std::size_t i = 0;
    std::size_t at = std::string::npos;
    for (; i < lines.size(); ++i)
        if ((at = lines[i].find("DataSize")) != std::string::npos)
            break;
    if (i == lines.size())
        return true;
    const std::string& size = lines[i];
    std::size_t pos = at + 8;
    long w = 0, h = 0;
    bool ok = pos < size.size() && size[pos] == ',';
    ++pos;
    ok = ok && ScanInt(size, pos, w) && pos < size.size() && size[pos] == ',';
    ++pos;
    ok = ok && ScanInt(size, pos, h);
    if (!ok || w < 0 || h < 0 || w > W || h > H) {
        msg::Report("Error[DLG(APD) 0635]: file format error! ");
        return false;
    }
    // Values go into the tables as they are read: a fault ends the reading
    // and what was stored before it stays stored.
    for (++i; i < lines.size(); ++i) {
        const bool isAct = lines[i].find("Activation Frm") != std::string::npos;
        const bool isRep = !isAct && lines[i].find("Repolarization Frm") != std::string::npos;
        if (!isAct && !isRep)
            continue;
        std::vector<std::int32_t>& target = isAct ? activation : repol;
        for (long y = 0; y < h; ++y) {
            ++i;
            if (i >= lines.size() ||
                !ReadRow(lines[i], int(w), target.data() + std::size_t(y) * W)) {
                msg::Report(isAct ? "Error[DLG(APD) 0636]: file format error! "
                                  : "Error[DLG(APD) 0637]: file format error! ");
                return false;
            }
        }
    }
    return true;
}

int ApdManualLineX(int f, int a, int e, int B)
{
    if (e == a)
        return 0;
    return int(std::int64_t(B) * (std::int64_t(f) - a) / (std::int64_t(e) - a));
}

int ApdManualFrameAt(int x, int a, int e, int B)
{
    if (B == 0)
        return a;
    // A line may stand left of the box or past its end: its frame then lies
    // before the first frame or after the last, which the maps' merge takes
    // as it is.
    const std::int64_t f = a + (std::int64_t(e) - a) * x / B;
    return int(std::clamp<std::int64_t>(f, -kApdManualFrameLimit, kApdManualFrameLimit));
}
