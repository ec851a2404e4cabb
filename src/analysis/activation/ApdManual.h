// The manual APD corrections as a file and as chart positions: the
// "-ApdMap-Modify.csv" lines, their checked reading, and the frame <-> chart
// x rule of the correction window's lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Lines of the manual tables (W x H each, -1 = none).
std::vector<std::string> ApdManualCsvLines(const std::string& name, int W, int H,
                                           const std::vector<std::int32_t>& activation,
                                           const std::vector<std::int32_t>& repol);

// Reads the lines of a manual file into tables of W x H. A size line that
// does not parse, or a size beyond the region, shows "Error[DLG(APD) 0635]:
// file format error! " and changes nothing. Then each block's values are
// stored as they are read; a value of the activation / repolarisation block
// that is no number or lies beyond kApdManualFrameLimit either way (or a
// block cut short by the end of the file) shows 0636 / 0637 and ends the
// reading there: the values stored before it stay stored. A frame outside
// the recording is kept as a line can set it. False after a message. A file
// without a "DataSize" line changes nothing (true).
// The most bytes of a manual file read for tables of W x H: a megabyte for
// the name, size and heading lines, and two blocks of H rows of W values of
// up to 16 characters each ("%d," of any int32 takes at most 12). What lies
// past it is not read.
std::size_t ApdManualCsvMaxBytes(int W, int H);

bool ReadApdManualCsv(const std::vector<std::string>& lines, int W, int H,
                      std::vector<std::int32_t>& activation, std::vector<std::int32_t>& repol);

// Chart x of frame f: B (f - a) / (e - a), truncated; 0 when e = a.
int ApdManualLineX(int f, int a, int e, int B);
// A manual frame lies within -kApdManualFrameLimit .. kApdManualFrameLimit:
// far beyond any recording and beyond what a line on the screen stands for,
// yet small enough that the maps' differences and the histogram's bins stay
// bounded.
constexpr std::int32_t kApdManualFrameLimit = 1 << 24;
// Frame of chart x: a + (e - a) x / B, truncated toward zero; a line left of
// the box or past its end gives a frame outside the recording.
int ApdManualFrameAt(int x, int a, int e, int B);
