#include "platform/OpenRecordings.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace recordings {
namespace {

namespace fs = std::filesystem;

struct Source {
    int id;
    Share share;
    std::function<std::vector<std::string>()> files;
};

struct Registry {
    std::mutex lock;
    std::vector<Source> sources;
    int next = 0;
    // The published set needs writing anew (SourcesChanged).
    std::atomic<bool> dirty{false};
    // A write of the set is queued to the event loop.
    std::atomic<bool> queued{false};
    // The thread the published sources live on, when no Qt application
    // tells it.
    std::thread::id mainThread;
    // The identities last written (none: no file of this process).
    std::set<std::pair<std::uint64_t, std::uint64_t>> written;
    // The identities of every source's files as the main thread last saw
    // them: the check of a write on another thread (an export's writer
    // thread) uses these and never calls a holder's function, whose lists
    // only the main thread may read.
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    bool fileExists = false;
};

Registry& Reg()
{
    static Registry r;
    return r;
}

// Set while the set is written: the writer's own check does not write it again.
thread_local bool t_publishing = false;

using Identity = std::pair<std::uint64_t, std::uint64_t>;

bool IdentityOf(const std::string& path, Identity* id)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    *id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return true;
}

fs::path PublishFolder(bool create)
{
    const fs::path rt = folders::RuntimeFolder();
    if (rt.empty())
        return {};
    const fs::path dir = rt / "recordings";
    if (create)
        ::mkdir(dir.c_str(), 0700);
    return dir;
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks
// since boot; tells a live process from a later one that got the same id.
std::string StartTime(long pid)
{
    const auto text = RawFile::ReadAllText("/proc/" + std::to_string(pid) + "/stat");
    if (!text)
        return {};
    const std::size_t close = text->rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream in(text->substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && (in >> field); ++i) {}
    return field;
}

bool OnMainThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    const std::thread::id main = Reg().mainThread;
    return main == std::thread::id() || main == std::this_thread::get_id();
}

bool AnyPublished()
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    return std::any_of(r.sources.begin(), r.sources.end(),
                       [](const Source& s) { return s.share == Share::AllPrograms; });
}

void RemoveOwnFile()
{
    Registry& r = Reg();
    if (!r.fileExists)
        return;
    const fs::path dir = PublishFolder(false);
    if (!dir.empty())
        ::unlink((dir / std::to_string(::getpid())).c_str());
    r.fileExists = false;
    r.written.clear();
}

std::set<Identity> IdentitiesOf(const std::vector<std::string>& files)
{
    std::set<Identity> ids;
    for (const std::string& f : files) {
        Identity id;
        if (IdentityOf(f, &id))
            ids.insert(id);
    }
    return ids;
}

// This process's files, read on the main thread and kept for the others.
std::set<Identity> SeeOwnFiles()
{
    std::set<Identity> ids = IdentitiesOf(Open());
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    r.seen = ids;
    return ids;
}

void PublishIfDirty()
{
    if (Reg().dirty && !t_publishing && OnMainThread())
        Publish();
}

// The identities published by the other live processes of this user.
bool PublishedByOthers(const Identity& id)
{
    const fs::path dir = PublishFolder(false);
    if (dir.empty())
        return false;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return false;
    const std::string own = std::to_string(::getpid());
    bool found = false;
    for (const fs::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name == own || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long pid = std::strtol(name.c_str(), nullptr, 10);
        const auto text = RawFile::ReadAllText(e.path());
        if (!text)
            continue;
        std::istringstream in(*text);
        std::string start;
        in >> start;
        const bool alive = pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
        const std::string now = alive ? StartTime(pid) : std::string();
        if (!alive || (!now.empty() && now != start)) {
            // The process has ended: its files are no one's recording.
            ::unlink(e.path().c_str());
            continue;
        }
        std::uint64_t dev = 0, ino = 0;
        while (in >> dev >> ino)
            if (Identity{dev, ino} == id)
                found = true;
        if (found)
            break;
    }
    return found;
}

}  // namespace

ScopedSource::ScopedSource(std::function<std::vector<std::string>()> files, Share share)
{
    Registry& r = Reg();
    {
        std::lock_guard<std::mutex> g(r.lock);
        m_id = ++r.next;
        r.sources.push_back({m_id, share, std::move(files)});
        if (share == Share::AllPrograms && r.mainThread == std::thread::id())
            r.mainThread = std::this_thread::get_id();
    }
    if (share == Share::AllPrograms) {
        r.dirty = true;
        if (OnMainThread() && !t_publishing)
            Publish();
    }
}

ScopedSource::~ScopedSource()
{
    Registry& r = Reg();
    bool published = false;
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto& s = r.sources;
        for (const Source& x : s)
            if (x.id == m_id)
                published = x.share == Share::AllPrograms;
        s.erase(std::remove_if(s.begin(), s.end(), [this](const Source& x) { return x.id == m_id; }),
                s.end());
    }
    if (!published)
        return;
    if (!AnyPublished() && OnMainThread())
        RemoveOwnFile();
    else
        SourcesChanged();
}

void SourcesChanged()
{
    Registry& r = Reg();
    r.dirty = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && !r.queued.exchange(true))
        QMetaObject::invokeMethod(
            app,
            [] {
                Reg().queued = false;
                PublishIfDirty();
            },
            Qt::QueuedConnection);
}

void Publish()
{
    Registry& r = Reg();
    if (t_publishing)
        return;
    r.dirty = false;
    std::vector<std::pair<Share, std::function<std::vector<std::string>()>>> sources;
    {
        std::lock_guard<std::mutex> g(r.lock);
        for (const Source& s : r.sources) sources.emplace_back(s.share, s.files);
    }
    std::set<Identity> ids, seen;
    for (const auto& [share, files] : sources)
        for (const Identity& id : IdentitiesOf(files())) {
            seen.insert(id);
            if (share == Share::AllPrograms)
                ids.insert(id);
        }
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.seen = seen;
    }
    if (ids.empty()) {
        RemoveOwnFile();  // nothing to publish
        return;
    }
    if (r.fileExists && ids == r.written)
        return;
    const fs::path dir = PublishFolder(true);
    if (dir.empty())
        return;
    std::string text = StartTime(::getpid()) + "\n";
    if (text == "\n")
        text = "0\n";
    for (const Identity& id : ids) text += std::to_string(id.first) + " " + std::to_string(id.second) + "\n";
    t_publishing = true;
    platform::AtomicFile out(dir / std::to_string(::getpid()));
    const bool ok = out.Write(text.data(), text.size()) && out.Commit();
    t_publishing = false;
    if (ok) {
        r.fileExists = true;
        r.written = std::move(ids);
        static const bool cleanAtExit = std::atexit([] { RemoveOwnFile(); }) == 0;
        (void)cleanAtExit;
    }
}

std::vector<std::string> Open()
{
    std::vector<std::function<std::vector<std::string>()>> sources;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> g(r.lock);
        for (const Source& s : r.sources) sources.push_back(s.files);
    }
    std::vector<std::string> files;
    for (const auto& s : sources)
        for (std::string& f : s()) files.push_back(std::move(f));
    return files;
}

bool IsOpenRecording(const std::string& path)
{
    Identity id;
    if (!IdentityOf(path, &id))
        return false;  // a new file
    bool own = false;
    if (OnMainThread()) {
        PublishIfDirty();
        own = SeeOwnFiles().count(id) != 0;
    } else {
        Registry& r = Reg();
        std::lock_guard<std::mutex> g(r.lock);
        own = r.seen.count(id) != 0;
    }
    return own || PublishedByOthers(id);
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec) && !ec;
}

void ReportRefused(const std::string& path)
{
    msg::Report("Error[VIEW 0188]: The export file is the measurement's own data file! "
                "Nothing is written.\n" + path);
}

bool RefusedOver(const std::string& path, const std::vector<std::string>& files)
{
    for (const std::string& f : files)
        if (SameFile(path, f)) {
            ReportRefused(path);
            return true;
        }
    return false;
}

bool Refused(const std::string& path, const std::vector<std::string>& mayReplace)
{
    for (const std::string& own : mayReplace)
        if (SameFile(path, own))
            return false;
    if (!IsOpenRecording(path))
        return false;
    ReportRefused(path);
    return true;
}

}  // namespace recordings
