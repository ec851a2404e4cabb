#include "export/OwnRecording.h"

#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "view/CTarqoDoc.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace exporting {

std::vector<std::string> RecordingsOf(const CRmData& d)
{
    std::vector<std::string> files;
    for (const std::string& f : {d.GetPath(), d.m_sourcePath})
        if (!f.empty())
            files.push_back(f);
    return files;
}

std::vector<std::string> RecordingsOf(const CTarqoDoc& doc)
{
    std::vector<std::string> files;
    for (const auto& d : doc.GetDataList())
        for (std::string& f : RecordingsOf(*d))
            files.push_back(std::move(f));
    return files;
}

bool IsRecording(const std::string& path, const std::vector<std::string>& recordings)
{
    if (path.empty())
        return false;
    for (const std::string& r : recordings) {
        // A file that does not exist (a new name, a measurement made in
        // memory) is no one's recording.
        std::error_code ec;
        if (!r.empty() && std::filesystem::equivalent(path, r, ec) && !ec)
            return true;
    }
    return false;
}

bool RefusedOverRecording(const std::string& path, const std::vector<std::string>& recordings)
{
    if (!IsRecording(path, recordings))
        return false;
    msg::Report("Error[VIEW 0188]: The export file is the measurement's own data file! "
                "Nothing is written.\n" + path);
    return true;
}

}  // namespace exporting
