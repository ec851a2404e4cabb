/*
 * Reads a folder into table rows, sorts them by column and writes them as CSV. ListFolder fills a
 * row's texts from the file name, its date and its header summary; sorting and export then work
 * from those texts and not from the summary. ListSorter remembers a direction per column between
 * clicks, so one sorter has to live as long as the clicks are to alternate.
 */
#include "viewer/DataFileList.h"

#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "viewer/DataKind.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace viewer {

namespace fs = std::filesystem;

void FillSummaryTexts(DataListRow& row)
{
    const HeaderSummary& s = row.summary;
    if (s.hasNumbers) {
        row.texts[kColSize] = text::FormatC("(%d,%d)", s.width, s.height);
        row.texts[kColFrm] = text::FormatC("%d", s.frames);
        row.texts[kColAve] = text::FormatC("%.2f", double(s.averaging));
    } else {
        row.texts[kColSize].clear();
        row.texts[kColFrm].clear();
        row.texts[kColAve].clear();
    }
    row.texts[kColComment] = s.comment;
}

std::string FileDateText(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::string();
    std::tm local {};
    const std::time_t t = st.st_mtime;
    if (!::localtime_r(&t, &local))
        return std::string();
    // The text takes 17 characters, such as "24/03/05 09:07:02", so 32 bytes hold it with its
    // terminator.
    char buf[32];
    std::strftime(buf, sizeof buf, "%y/%m/%d %H:%M:%S", &local);
    return buf;
}

std::vector<DataListRow> ListFolder(const fs::path& folder, int kind)
{
    // One pass over the folder; the kind's patterns then pick from it in turn.
    std::vector<std::pair<std::string, std::string>> files;  // lower-case extension, name
    std::error_code ec;
    // Errors end the walk without a throw: a folder that cannot be opened gives no rows, and a
    // failure on the way keeps the files found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec))
            continue;
        std::string name = it->path().filename().string();
        files.emplace_back(folders::LowerExtension(name), std::move(name));
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });

    std::vector<DataListRow> rows;
    // The extensions are the outer loop, so rows are grouped by them: for kind 1, two .dml files
    // get index 0 and 1 and the first .dmh gets 2, whatever their names.
    for (const std::string& ext : DataKindExtensions(kind)) {
        const std::string want = LowerCase(ext);
        for (const auto& [e, name] : files) {
            if (e != want)
                continue;
            DataListRow row;
            row.index = int(rows.size());
            row.name = name;
            const fs::path full = folder / name;
            row.summary = ReadHeaderSummary(full.string());
            row.texts[kColName] = name;
            row.texts[kColDate] = FileDateText(full);
            FillSummaryTexts(row);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

namespace {

std::string First29(const std::string& s)
{
    return s.size() > 29 ? s.substr(0, 29) : s;
}

}  // namespace

int CompareItemText(const std::string& a, const std::string& b, int direction)
{
    const int c = std::strcmp(First29(a).c_str(), First29(b).c_str());
    return direction == 1 ? c : -c;
}

// With direction 1, "8" and "16" give 16 - 8 = 8, so the larger comes first. Decimals do not
// count: "2.25" and "2.75" both read as 2 and tie.
int CompareItemNumber(const std::string& a, const std::string& b, int direction)
{
    const int x = text::AtoiC(First29(a));
    const int y = text::AtoiC(First29(b));
    return direction == 1 ? y - x : x - y;
}

void ListSorter::Click(std::vector<DataListRow>& rows, int column)
{
    if (column < 0 || column >= kColumnCount)
        return;
    int& d = m_direction[std::size_t(column)];
    // The flip comes before the sort: a column that starts at 1 sorts with 2 on its first click,
    // one that starts at 0 sorts with 1.
    d = d == 1 ? 2 : 1;
    const int dir = d;
    const bool numeric = column == kColFrm || column == kColAve;
    // Stable, so rows that tie keep the order of the earlier sort.
    std::stable_sort(rows.begin(), rows.end(), [&](const DataListRow& a, const DataListRow& b) {
        const std::string& ta = a.texts[std::size_t(column)];
        const std::string& tb = b.texts[std::size_t(column)];
        return (numeric ? CompareItemNumber(ta, tb, dir) : CompareItemText(ta, tb, dir)) < 0;
    });
}

std::vector<std::string> ListCsvLines(const std::vector<DataListRow>& rows)
{
    std::vector<std::string> lines{" Name, Date, Width, Height, Frame, Averaging, Comment"};
    for (const DataListRow& r : rows) {
        int w = 0, h = 0;
        // Width and height come back out of the size text: "(128,100)" gives 128 and 100, and an
        // empty text leaves both at 0.
        std::sscanf(r.texts[kColSize].c_str(), "(%d,%d)", &w, &h);
        lines.push_back(r.texts[kColName] + "," + r.texts[kColDate] + "," +
                        text::FormatC("%d,%d", w, h) + "," + r.texts[kColFrm] + "," +
                        r.texts[kColAve] + "," + r.texts[kColComment]);
    }
    return lines;
}

bool ExportListCsv(const fs::path& path, const std::vector<DataListRow>& rows)
{
    if (!text::WriteLines(path, ListCsvLines(rows), text::LineEnd::CrLf)) {
        msg::Report("Error: File can not open! " + path.string());
        return false;
    }
    return true;
}

}  // namespace viewer
