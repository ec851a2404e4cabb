/*
 * Collects the files that belong to a measurement and tests the target of a write against such a
 * list. RecordingsOf gathers the paths and passes them through WithPairFiles; IsRecording and
 * RefusedOverRecording compare one path with a list, while PairRefused asks about both files of a
 * .gsd/.gsh pair.
 */
#include "data/Recordings.h"

#include "data/CRmData.h"
#include "data/GsdReader.h"
#include "platform/OpenRecordings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace exporting {
namespace {

std::string LowerExtension(const std::string& path)
{
    std::string e = std::filesystem::path(path).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

}  // namespace

std::vector<std::string> WithPairFiles(std::vector<std::string> files)
{
    // The count is fixed before anything is appended: visiting the added names would add their
    // partners in turn, without end.
    const std::size_t n = files.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A copy, because push_back may move the strings while f is still in use.
        const std::string f = files[i];
        const std::string ext = LowerExtension(f);
        if (ext == ".gsd")
            files.push_back(gsd::HeaderFilePath(f));
        else if (ext == ".gsh")
            for (const char* data : {".gsd", ".GSD"})
                files.push_back(f.substr(0, f.size() - 4) + data);
    }
    return files;
}

std::vector<std::string> RecordingsOf(const CRmData& d)
{
    std::vector<std::string> files;
    // A measurement made in memory has a name the program made up, never
    // read; once saved (DATA_STATE_SAVED_GSD) its file is its recording.
    if (d.m_state != DATA_STATE_DERIVED && !d.GetPath().empty())
        files.push_back(d.GetPath());
    if (!d.m_sourceFile.empty())
        files.push_back(d.m_sourceFile);
    files.insert(files.end(), d.m_recordingFiles.begin(), d.m_recordingFiles.end());
    return WithPairFiles(std::move(files));
}

bool IsRecording(const std::string& path, const std::vector<std::string>& recordings)
{
    for (const std::string& r : recordings)
        if (recordings::SameFile(path, r))
            return true;
    return false;
}

bool RefusedOverRecording(const std::string& path, const std::vector<std::string>& recordings)
{
    return recordings::RefusedOver(path, recordings);
}

bool PairRefused(const std::string& path, const std::vector<std::string>& mayReplace)
{
    // The second file is not asked about once the first is refused.
    return recordings::Refused(gsd::DataFilePath(path), mayReplace) ||
           recordings::Refused(gsd::HeaderFilePath(path), mayReplace);
}

}  // namespace exporting
