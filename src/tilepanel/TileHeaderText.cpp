#include "tilepanel/TileHeaderText.h"

#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <fstream>

namespace {

bool Opens(const std::string& path) { return std::ifstream(path, std::ios::binary).is_open(); }

// Runs one of the measurement's header readers on `path`, keeping its own
// messages back; false when it could not read the header.
template <typename Reader>
bool ReadWith(const std::string& path, Reader reader, std::vector<std::string>& lines)
{
    CRmData data(path);
    msg::ScopedMessageCapture quiet;
    return (data.*reader)(lines) != 0;
}

}  // namespace

std::vector<std::string> GetHeaderText(const std::string& path)
{
    std::vector<std::string> lines;
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    if (ext == ".rsh") {
        if (auto read = text::ReadLines(path))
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
        if (!ReadWith(path, dml ? &CRmData::GetDmlHeaderText : &CRmData::GetDmmHeaderText, lines)) {
            msg::Report(" Header Read Error : " + path);
            return {};
        }
        return lines;
    }
    if (ext == ".FRM") {
        if (!Opens(path)) {
            msg::Report(" File Not Found" + path);
            return {};
        }
        if (!ReadWith(path, &CRmData::GetFrmHeaderText, lines)) {
            msg::Report("File header cann not read" + path);
            return {};
        }
    }
    return lines;
}
