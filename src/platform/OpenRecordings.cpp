#include "platform/OpenRecordings.h"

#include "platform/MessageReport.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace recordings {
namespace {

struct Source {
    int id;
    std::function<std::vector<std::string>()> files;
};

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::vector<Source>& Sources()
{
    static std::vector<Source> s;
    return s;
}

}  // namespace

ScopedSource::ScopedSource(std::function<std::vector<std::string>()> files)
{
    static int next = 0;
    std::lock_guard<std::mutex> g(Lock());
    m_id = ++next;
    Sources().push_back({m_id, std::move(files)});
}

ScopedSource::~ScopedSource()
{
    std::lock_guard<std::mutex> g(Lock());
    auto& s = Sources();
    s.erase(std::remove_if(s.begin(), s.end(), [this](const Source& x) { return x.id == m_id; }), s.end());
}

std::vector<std::string> Open()
{
    std::vector<std::function<std::vector<std::string>()>> sources;
    {
        std::lock_guard<std::mutex> g(Lock());
        for (const Source& s : Sources()) sources.push_back(s.files);
    }
    std::vector<std::string> files;
    for (const auto& s : sources)
        for (std::string& f : s()) files.push_back(std::move(f));
    return files;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec) && !ec;
}

bool RefusedOver(const std::string& path, const std::vector<std::string>& files)
{
    for (const std::string& f : files)
        if (SameFile(path, f)) {
            msg::Report("Error[VIEW 0188]: The export file is the measurement's own data file! "
                        "Nothing is written.\n" + path);
            return true;
        }
    return false;
}

bool Refused(const std::string& path, const std::vector<std::string>& mayReplace)
{
    for (const std::string& own : mayReplace)
        if (SameFile(path, own))
            return false;
    return RefusedOver(path, Open());
}

}  // namespace recordings
