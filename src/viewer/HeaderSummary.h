// Header summaries of the data files in Glimsett's list: frame count,
// averaging, image size and comment, read from the first bytes of each
// format. A reader that fails shows its message box and leaves the numbers
// unset (the row shows them empty).
#pragma once

#include <string>
#include <vector>

namespace viewer {

struct HeaderSummary {
    bool hasNumbers = false;  // the reader set frame count, averaging and size
    int frames = 0;
    float averaging = 0.0f;
    int width = 0;
    int height = 0;
    std::string comment;
};

// By the lower-case extension (from the last "."): ".rsh", ".dml"/".dmh",
// ".dmm", ".frm"/".afm", ".gsd", ".tif"/".tiff"; any other: empty comment,
// no numbers.
HeaderSummary ReadHeaderSummary(const std::string& path);

// A Sarnex list: 256 frames a listed frame file; a recording whose frame
// count the reader refuses shows the reader's message and no numbers.
HeaderSummary ReadRshSummary(const std::string& path);
HeaderSummary ReadDmlSummary(const std::string& path);
HeaderSummary ReadDmmSummary(const std::string& path);
HeaderSummary ReadFrmSummary(const std::string& path);
HeaderSummary ReadGsdSummary(const std::string& path);
HeaderSummary ReadTiffSummary(const std::string& path);

// The Data-File-List of a Sarnex ".rsh": the lines after the line that equals
// "Data-File-List", to the end. nullopt-like: `ok` false when the file cannot
// be read.
struct RshFileList {
    bool ok = false;
    std::vector<std::string> names;
};
RshFileList ReadRshFileList(const std::string& path);

}  // namespace viewer
