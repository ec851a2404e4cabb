/*
 * Works out the suite's folders anew on each call from environment variables, the path of the
 * running executable and one override kept under a mutex, and turns stored or typed names into
 * paths. The user's folders hang off DataRoot and the shipped ones off ProgramFolder, so moving
 * either moves what lies below it. EnsureFolder and RuntimeFolder touch the disk to create
 * directories; the other folder functions return a path that may not exist yet.
 */
#include "platform/Folders.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace folders {
namespace {
std::mutex g_mutex;
fs::path g_programFolderOverride;

fs::path HomeFolder()
{
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    return "/tmp";
}
}  // namespace

fs::path DataRoot()
{
    // A variable that is set but empty counts as unset; otherwise the root would be an empty path
    // and everything below it relative to the working folder.
    if (const char* r = std::getenv("QUORIVANTEL_ROOT"); r && *r)
        return fs::path(r);
    return HomeFolder() / "Quorivantel";
}

fs::path IniFolder() { return DataRoot() / "ini"; }

fs::path ProgramFolder()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_programFolderOverride.empty())
            return g_programFolderOverride;
    }
    std::error_code ec;
    // The link names the running executable itself, however it was started; when it cannot be
    // read, the working folder stands in.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path(ec);
    return exe.parent_path();
}

void SetProgramFolderForTesting(const fs::path& folder)
{
    std::lock_guard lock(g_mutex);
    g_programFolderOverride = folder;
}

fs::path InstallFolder() { return ProgramFolder().parent_path(); }

fs::path SetupFolder() { return InstallFolder() / "setup"; }

fs::path UserSetupFolder() { return DataRoot() / "setup"; }

bool EnsureFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Judged by what is there afterwards, because create_directories also returns false for a
    // folder that already existed.
    return fs::is_directory(folder, ec);
}

fs::path RuntimeFolder() { return RuntimeFolder(nullptr); }

fs::path RuntimeFolder(std::string* why)
{
    fs::path base;
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x)
        base = fs::path(x) / "quorivantel";
    else
        base = fs::path("/tmp") / ("quorivantel-" + std::to_string(::getuid()));
    // The error is kept at once, since lstat may overwrite errno. An existing folder fails here
    // with EEXIST, which is no refusal yet: the checks below decide.
    const int made = ::mkdir(base.c_str(), 0700) == 0 ? 0 : errno;
    std::string reason;
    struct stat st {};
    // lstat does not follow links, so a symbolic link under this name is refused as no folder even
    // when it points to one.
    if (::lstat(base.c_str(), &st) != 0) {
        reason = "cannot be made: " + std::string(std::strerror(made != 0 ? made : errno));
    } else if (!S_ISDIR(st.st_mode)) {
        reason = "is not a folder";
    } else if (st.st_uid != ::getuid()) {
        reason = "belongs to another user";
    } else if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        reason = "is open to other users (mode " + std::string(mode) + ")";
    }
    if (reason.empty())
        return base;
    if (why)
        *why = "the runtime folder " + base.string() + " " + reason;
    return {};
}

fs::path MapWindowsPath(std::string_view windowsPath)
{
    std::string p(windowsPath);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    // "c:\Quorivantel\ini\a.txt" has the head "Quorivantel" and the tail "ini/a.txt", which goes
    // below the data root; "d:\x\y" becomes "/x/y".
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        std::string rest = p.substr(2);
        while (!rest.empty() && rest.front() == '/')
            rest.erase(rest.begin());
        static const std::string kRoot = "quorivantel";
        std::string head = rest.substr(0, rest.find('/'));
        std::string lowerHead;
        for (char c : head)
            lowerHead += char(std::tolower(static_cast<unsigned char>(c)));
        if (lowerHead == kRoot) {
            std::string tail = rest.size() > head.size() ? rest.substr(head.size() + 1) : "";
            return tail.empty() ? DataRoot() : DataRoot() / tail;
        }
        return fs::path("/") / rest;
    }
    return fs::path(p);
}

std::string LastPathComponent(std::string_view path)
{
    const auto pos = path.find_last_of("\\/");
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string LowerExtension(std::string_view path)
{
    const std::string name = LastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    // The dot stays in the result, so callers compare with ".gsd"; "name." gives ".".
    std::string ext = name.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string TypedPathIn(const std::string& typed, const fs::path& folder)
{
    if (typed.empty() || fs::path(typed).is_absolute())
        return typed;
    const fs::path base = folder.is_absolute() ? folder : DataRoot() / folder;
    return (base / typed).string();
}

}  // namespace folders
