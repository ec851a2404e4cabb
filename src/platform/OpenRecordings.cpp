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
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recordings {
namespace {

namespace fs = std::filesystem;

using Identity = std::pair<std::uint64_t, std::uint64_t>;

// The largest publication a check reads: a program name and, per file, an
// identity and a name. A larger one is not written, and one found larger is
// no list that can be read.
constexpr std::size_t kPublicationMax = std::size_t(4) << 20;

struct Source {
    int id;
    Share share;
    std::function<std::vector<std::string>()> files;
};

// What the own publication file looked like right after this process wrote
// it: another size, time or file means it was overwritten (or is gone).
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
};

struct Registry {
    std::mutex lock;
    std::vector<Source> sources;
    int next = 0;
    // The published set needs writing anew (SourcesChanged, or a write that
    // failed and is tried again at the next check).
    std::atomic<bool> dirty{false};
    // A write of the set is queued to the event loop.
    std::atomic<bool> queued{false};
    // The thread the published sources live on, when no Qt application
    // tells it.
    std::thread::id mainThread;
    // The identities and names of every source's files as the main thread
    // last saw them: the check of a write on another thread (an export's
    // writer thread) uses these and never calls a holder's function, whose
    // lists only the main thread may read.
    std::set<Identity> seen;
    std::vector<std::string> seenNames;

    // The publication (guarded by `publishing`): the absolute names of the
    // published files, the text last written, where and how it was written.
    std::mutex publishing;
    std::vector<std::string> publishedNames;
    std::string text;
    fs::path ownFile;
    Stamp stamp;
    bool fileExists = false;
    // "Cannot be made known" has been said since the last write that worked.
    std::atomic<bool> told{false};
};

Registry& Reg()
{
    static Registry r;
    return r;
}

// Set while the set is written: the writer's own check and its commit
// neither check nor write it again.
thread_local bool t_publishing = false;

std::optional<Identity> IdentityOf(const std::string& path, struct stat* out = nullptr)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (out)
        *out = st;
    return Identity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

std::string Strerror(int error) { return std::strerror(error); }

// The publications' folder: its path, or why the set cannot be used there.
// `missing`: the folder does not exist yet (nothing is published).
struct Folder {
    fs::path dir;
    std::string why;
    bool missing = false;
};

Folder PublishFolder(bool create)
{
    Folder f;
    const fs::path rt = folders::RuntimeFolder(&f.why);
    if (rt.empty())
        return f;
    f.dir = rt / "recordings";
    if (create)
        ::mkdir(f.dir.c_str(), 0700);
    struct stat st {};
    if (::lstat(f.dir.c_str(), &st) != 0) {
        if (errno == ENOENT && !create)
            f.missing = true;
        else
            f.why = f.dir.string() + " cannot be made: " + Strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
        f.why = f.dir.string() + " is not a folder";
    } else if (st.st_uid != ::getuid()) {
        f.why = f.dir.string() + " belongs to another user";
    }
    return f;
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

// The largest process id the system gives.
long PidMax()
{
    static const long max = [] {
        long m = 4194304;  // the kernel's limit
        if (const auto text = RawFile::ReadAllText("/proc/sys/kernel/pid_max")) {
            const long read = std::strtol(text->c_str(), nullptr, 10);
            if (read > 0 && read <= m)
                m = read;
        }
        return m;
    }();
    return max;
}

// The process id a publication's name stands for; 0 for a name that
// stands for none (leading zeros, beyond the system's range).
long PidOfName(const std::string& name)
{
    if (name.empty() || name.size() > 10 || name[0] == '0' ||
        name.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const long long pid = std::strtoll(name.c_str(), nullptr, 10);
    return pid >= 1 && pid <= PidMax() ? long(pid) : 0;
}

// One line of the publication holds any name: "\" and a line end escaped.
std::string Escaped(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescaped(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[i + 1] == 'n' ? '\n' : s[i + 1];
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string ProgramName()
{
    const char* name = program_invocation_short_name;
    return name && *name ? name : "a program";
}

// The text of a publication: the process's start time, its program's name
// ("P name"), then per file its identity and name ("F dev ino name"), or
// the name alone while no file has it ("N name").
std::string Compose(const std::vector<std::string>& names)
{
    std::string start = StartTime(::getpid());
    std::string text = (start.empty() ? "0" : start) + "\nP " + Escaped(ProgramName()) + "\n";
    for (const std::string& name : names) {
        if (const auto id = IdentityOf(name))
            text += "F " + std::to_string(id->first) + " " + std::to_string(id->second) + " " +
                    Escaped(name) + "\n";
        else
            text += "N " + Escaped(name) + "\n";
    }
    return text;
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

// Says once, until a publication is written again, that the files held
// here cannot be made known.
void Tell(const std::string& why)
{
    if (Reg().told.exchange(true))
        return;
    msg::Report("Error[VIEW 0191]: The recordings open here cannot be made known to the other "
                "programs (" + why + ")! They may write over them.");
}

Stamp StampOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

bool SameStamp(const Stamp& a, const Stamp& b)
{
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// Writes `text` as this process's publication (`publishing` held). Empty
// on success, else why it could not be written.
std::string WriteOwn(Registry& r, const std::string& text)
{
    if (text.size() > kPublicationMax)
        return "more files than the list of one program holds";
    const Folder folder = PublishFolder(true);
    if (!folder.why.empty())
        return folder.why;
    const fs::path file = folder.dir / std::to_string(::getpid());
    t_publishing = true;
    platform::AtomicFile out(file);
    const bool ok = out.Write(text.data(), text.size()) && out.Commit();
    t_publishing = false;
    struct stat st {};
    if (!ok || ::lstat(file.c_str(), &st) != 0)
        return file.string() + " cannot be written: " + Strerror(out.Error() != 0 ? out.Error() : EIO);
    r.ownFile = file;
    r.text = text;
    r.stamp = StampOf(st);
    r.fileExists = true;
    static const bool cleanAtExit = std::atexit([] {
        Registry& reg = Reg();
        if (reg.fileExists)
            ::unlink(reg.ownFile.c_str());
    }) == 0;
    (void)cleanAtExit;
    return {};
}

void RemoveOwnFile()
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.publishing);
    if (r.fileExists)
        ::unlink(r.ownFile.c_str());
    r.fileExists = false;
    r.publishedNames.clear();
    r.text.clear();
    r.told = false;
}

// The absolute names and identities of `files` (files that exist only).
void Gather(const std::vector<std::string>& files, std::vector<std::string>* names, std::set<Identity>* ids)
{
    for (const std::string& f : files) {
        const auto id = IdentityOf(f);
        if (!id)
            continue;
        if (ids)
            ids->insert(*id);
        if (names) {
            std::error_code ec;
            const fs::path abs = fs::absolute(f, ec).lexically_normal();
            names->push_back(ec ? f : abs.string());
        }
    }
}

// This process's files, read on the main thread and kept for the others.
std::set<Identity> SeeOwnFiles()
{
    const std::vector<std::string> files = Open();
    std::set<Identity> ids;
    Gather(files, nullptr, &ids);
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    r.seen = ids;
    r.seenNames = files;
    return ids;
}

void PublishIfDirty()
{
    if (Reg().dirty && !t_publishing && OnMainThread())
        Publish();
}

// Writes the publication again where it has gone or was overwritten since
// this process wrote it (one lstat when it is as written).
void KeepPublished()
{
    Registry& r = Reg();
    std::string why;
    {
        std::lock_guard<std::mutex> g(r.publishing);
        if (!r.fileExists)
            return;
        struct stat st {};
        if (::lstat(r.ownFile.c_str(), &st) == 0 && SameStamp(StampOf(st), r.stamp))
            return;
        r.fileExists = false;
        why = WriteOwn(r, r.text);
    }
    if (!why.empty()) {
        r.dirty = true;  // tried again at the next check on the main thread
        Tell(why);
    }
}

// What the other live processes of this user hold of a file.
struct Others {
    bool held = false;
    std::string program;
    long pid = 0;
    // Not empty: the set cannot be used, for this reason.
    std::string why;
};

// Reads one publication of a live process, to the bound. Empty `why` and
// no text: the file has gone meanwhile.
bool ReadPublication(const fs::path& file, long pid, std::string* text, std::string* why)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            *why = "the list of process " + std::to_string(pid) + " cannot be read: " + Strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = "the list of process " + std::to_string(pid) + " is not a file";
        return false;
    }
    // To one byte past the bound, in pieces: a list is small.
    text->clear();
    char piece[65536];
    while (text->size() <= kPublicationMax) {
        const ssize_t n = ::read(fd, piece, std::min(sizeof piece, kPublicationMax + 1 - text->size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = "the list of process " + std::to_string(pid) + " cannot be read: " + Strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text->append(piece, std::size_t(n));
    }
    ::close(fd);
    return true;
}

// Removes a publication that stands for no live process, where it is this
// user's to remove.
void RemoveStale(const fs::path& file)
{
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && st.st_uid == ::getuid())
        ::unlink(file.c_str());
}

Others PublishedByOthers(const Identity& id)
{
    Others o;
    const Folder folder = PublishFolder(false);
    if (!folder.why.empty()) {
        o.why = folder.why;
        return o;
    }
    if (folder.missing)
        return o;
    DIR* d = ::opendir(folder.dir.c_str());
    if (!d) {
        o.why = folder.dir.string() + " cannot be read: " + Strerror(errno);
        return o;
    }
    const std::string own = std::to_string(::getpid());
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Only names of digits are publications (".qv..." is one being written).
        if (name.empty() || name == own || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const fs::path file = folder.dir / name;
        const long pid = PidOfName(name);
        if (pid == 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM)) {
            RemoveStale(file);  // no process has that id: no one's recordings
            continue;
        }
        std::string text, why;
        if (!ReadPublication(file, pid, &text, &why)) {
            if (o.why.empty())
                o.why = why;
            continue;
        }
        std::size_t at = text.find('\n');
        const std::string start = text.substr(0, at);
        const std::string now = StartTime(pid);
        if (!now.empty() && now != start) {
            RemoveStale(file);  // a later process got the id
            continue;
        }
        if (text.size() > kPublicationMax) {
            if (o.why.empty())
                o.why = "the list of process " + std::to_string(pid) + " is larger than it may be";
            continue;
        }
        std::string program = "process " + name;
        while (at != std::string::npos && at + 1 < text.size()) {
            const std::size_t end = text.find('\n', at + 1);
            const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
            at = end;
            if (line.size() < 2 || line[1] != ' ')
                continue;
            if (line[0] == 'P') {
                program = Unescaped(line.substr(2));
                continue;
            }
            std::string fileName;
            bool match = false;
            if (line[0] == 'F') {
                std::istringstream in(line.substr(2));
                std::uint64_t dev = 0, ino = 0;
                if (!(in >> dev >> ino))
                    continue;
                match = Identity{dev, ino} == id;
                std::string rest;
                std::getline(in, rest);
                if (!rest.empty() && rest[0] == ' ')
                    rest.erase(0, 1);
                fileName = Unescaped(rest);
            } else if (line[0] == 'N') {
                fileName = Unescaped(line.substr(2));
            }
            // The file the holder's name names now: a held file replaced
            // since it was published is still held.
            if (!match && !fileName.empty()) {
                const auto now = IdentityOf(fileName);
                match = now && *now == id;
            }
            if (match) {
                o.held = true;
                o.program = program;
                o.pid = pid;
                break;
            }
        }
        if (o.held)
            break;
    }
    ::closedir(d);
    return o;
}

enum class Verdict { Free, OwnRecording, OtherProgram, Unknown };

struct Check {
    Verdict verdict = Verdict::Free;
    Others others;
};

// Whether a source of this process holds the file of `id`.
bool HeldHere(const Identity& id)
{
    if (OnMainThread()) {
        PublishIfDirty();
        return SeeOwnFiles().count(id) != 0;
    }
    std::vector<std::string> names;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> g(r.lock);
        if (r.seen.count(id) != 0)
            return true;
        names = r.seenNames;
    }
    // What those names name now (a file replaced since the main thread
    // last looked).
    for (const std::string& n : names)
        if (const auto now = IdentityOf(n); now && *now == id)
            return true;
    return false;
}

Check CheckWrite(const std::string& path, const std::vector<std::string>& mayReplace, bool ownCount)
{
    Check c;
    if (t_publishing)
        return c;  // the publication itself
    KeepPublished();
    struct stat st {};
    const auto id = IdentityOf(path, &st);
    if (!id)
        return c;  // a new file
    if (ownCount && HeldHere(*id)) {
        bool own = false;
        for (const std::string& f : mayReplace) own = own || SameFile(path, f);
        if (!own) {
            c.verdict = Verdict::OwnRecording;
            return c;
        }
    }
    c.others = PublishedByOthers(*id);
    if (c.others.held)
        c.verdict = Verdict::OtherProgram;
    else if (!c.others.why.empty() && S_ISREG(st.st_mode))
        c.verdict = Verdict::Unknown;
    return c;
}

bool Report(const Check& c, const std::string& path)
{
    switch (c.verdict) {
        case Verdict::Free:
            return false;
        case Verdict::OwnRecording:
            ReportRefused(path);
            return true;
        case Verdict::OtherProgram:
            msg::Report("Error[VIEW 0189]: The file is a recording open in " + c.others.program +
                        " (process " + std::to_string(c.others.pid) + ")! Nothing is written.\n" + path);
            return true;
        case Verdict::Unknown:
            msg::Report("Error[VIEW 0190]: The recordings open in the other programs cannot be known (" +
                        c.others.why + ")! Nothing is written.\n" + path);
            return true;
    }
    return false;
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
    std::vector<std::string> all, names;
    std::set<Identity> seen;
    for (const auto& [share, files] : sources) {
        std::vector<std::string> listed = files();
        Gather(listed, share == Share::AllPrograms ? &names : nullptr, &seen);
        all.insert(all.end(), listed.begin(), listed.end());
    }
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.seen = std::move(seen);
        r.seenNames = std::move(all);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.empty()) {
        RemoveOwnFile();  // nothing to publish
        return;
    }
    std::string why;
    {
        std::lock_guard<std::mutex> g(r.publishing);
        const std::string text = Compose(names);
        struct stat st {};
        if (r.fileExists && text == r.text && ::lstat(r.ownFile.c_str(), &st) == 0 &&
            SameStamp(StampOf(st), r.stamp))
            return;
        why = WriteOwn(r, text);
        if (why.empty())
            r.publishedNames = std::move(names);
    }
    if (why.empty()) {
        r.told = false;
    } else {
        r.dirty = true;  // tried again at the next check
        Tell(why);
    }
}

void Replaced(const std::string& path)
{
    if (t_publishing || path.empty())
        return;
    Registry& r = Reg();
    std::string why;
    {
        std::lock_guard<std::mutex> g(r.publishing);
        if (!r.fileExists || r.publishedNames.empty())
            return;
        const auto id = IdentityOf(path);
        bool ours = false;
        for (const std::string& n : r.publishedNames)
            if (const auto now = IdentityOf(n); now && id && *now == *id)
                ours = true;
        if (!ours)
            return;
        // The same names, with the identities their files have now.
        const std::string text = Compose(r.publishedNames);
        if (text == r.text)
            return;
        why = WriteOwn(r, text);
    }
    if (!why.empty()) {
        r.dirty = true;
        Tell(why);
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
    return CheckWrite(path, {}, true).verdict != Verdict::Free;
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
    return Report(CheckWrite(path, mayReplace, true), path);
}

bool RefusedByOthers(const std::string& path)
{
    return Report(CheckWrite(path, {}, false), path);
}

}  // namespace recordings
