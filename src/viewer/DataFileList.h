// The rows of Glimsett's data-file list: the data files of one folder for a
// DataKind with their header summaries, the column sort and the CSV export.
#pragma once

#include "viewer/HeaderSummary.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace viewer {

enum Column { kColName = 0, kColDate, kColSize, kColFrm, kColAve, kColComment, kColumnCount };

struct DataListRow {
    int index = 0;  // row index at insertion (across all patterns of one listing)
    std::string name;
    std::array<std::string, kColumnCount> texts;  // as the columns show them
    HeaderSummary summary;
};

// Column texts of a summary: "(%d,%d)", "%d", "%.2f" (empty without numbers).
void FillSummaryTexts(DataListRow& row);
// "%y/%m/%d %H:%M:%S" of the file's last write, local time ("" when unknown).
std::string FileDateText(const std::filesystem::path& path);

// Lists the folder for the kind: for each of the kind's extensions in order,
// the regular files whose extension matches it without regard to case
// (by name within one extension), each with its summary read.
std::vector<DataListRow> ListFolder(const std::filesystem::path& folder, int kind);

// The sort of a column header click: flips the column's direction (1 <-> 2)
// and sorts the rows by it ("Frm" and "Ave" as numbers, the others as texts;
// only the first 29 characters of each text count). Directions start at
// 1, 1, 1, 1, 1, 0.
class ListSorter {
public:
    void Click(std::vector<DataListRow>& rows, int column);
    int Direction(int column) const { return m_direction[std::size_t(column)]; }

private:
    std::array<int, kColumnCount> m_direction{1, 1, 1, 1, 1, 0};
};

// Byte-wise comparison of the first 29 characters; direction 1 ascending.
int CompareItemText(const std::string& a, const std::string& b, int direction);
// Leading integers (0 without digits); direction 1: b - a (largest first).
int CompareItemNumber(const std::string& a, const std::string& b, int direction);

// The CSV lines of the list in its order: " Name, Date, Width, Height, Frame,
// Averaging, Comment", then "%s,%s,%d,%d,%s,%s,%s" per row (no quoting).
std::vector<std::string> ListCsvLines(const std::vector<DataListRow>& rows);
// Writes them with CR LF; on failure "Error: File can not open! " + path.
bool ExportListCsv(const std::filesystem::path& path, const std::vector<DataListRow>& rows);

}  // namespace viewer
