// The header lines of a measurement's data file printed under a portrait
// panel, by the file's extension (compared exactly): ".rsh" all lines of the
// text file, ".dml"/".dmh" and ".dmm" the camera headers, ".FRM" the
// Ziziruze header; no lines for any other file. Failures are reported with
// the panel's own texts followed by the path.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> GetHeaderText(const std::string& path);
