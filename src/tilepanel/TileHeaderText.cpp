/*
 * Picks a header reader by the file's extension and returns the lines it produces. Each branch
 * first checks that the file opens, then reads it, and reports a failure of either step in its own
 * words, returning no lines.
 */
#include "tilepanel/TileHeaderText.h"

#include "data/HolvexReader.h"
#include "data/ZiziruzeReader.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include "tilepanel/CTovrelleDoc.h"

#include <fstream>

namespace {

// The path comes from a record: only a regular file is opened.
bool Opens(const std::string& path)
{
    return TilePathOpenable(path) && std::ifstream(path, std::ios::binary).is_open();
}

using HeaderReader = bool (*)(const std::string&, std::vector<std::string>&);

// Runs one of the readers' header texts on `path`, keeping its own messages
// back; false when it could not read the header.
bool ReadWith(const std::string& path, HeaderReader reader, std::vector<std::string>& lines)
{
    // The capture lasts until the function returns, so it covers the reader's whole run; the
    // caller then reports one message of its own.
    msg::ScopedMessageCapture quiet;
    return reader(path, lines);
}

}  // namespace

std::vector<std::string> GetHeaderText(const std::string& path)
{
    std::vector<std::string> lines;
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    if (ext == ".rsh") {
        // A file that does not open and one that cannot be read end in the same message here,
        // unlike in the other branches.
        if (auto read = Opens(path) ? text::ReadHeaderLines(path) : std::nullopt)
            lines = std::move(*read);
        else
            msg::Report(" File Not Found : " + path);
        return lines;
    }
    const bool dml = ext == ".dml" || ext == ".dmh";
    if (dml || ext == ".dmm") {
        if (!Opens(path)) {
            msg::Report(" File Not Found : " + path);
            return {};
        }
        if (!ReadWith(path, dml ? &holvex::Holvex01HeaderText : &holvex::Holvex02PrevHeaderText, lines)) {
            msg::Report(" Header Read Error : " + path);
            // Returning an empty list drops any lines the reader added before it failed.
            return {};
        }
        return lines;
    }
    if (ext == ".FRM") {
        if (!Opens(path)) {
            msg::Report(" File Not Found" + path);
            return {};
        }
        if (!ReadWith(path, &ziziruze::HeaderText, lines)) {
            msg::Report("File header cann not read" + path);
            return {};
        }
    }
    return lines;
}
