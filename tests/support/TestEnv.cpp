#include "support/TestEnv.h"

#include "platform/Folders.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>

namespace testenv {

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string and holds
    // the real name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const fs::path& value) : m_name(name)
{
    if (const char* old = std::getenv(name)) {
        // Kept apart from the value, so that a variable that was set but empty comes back empty
        // instead of being unset.
        m_had = true;
        m_old = old;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        setenv(m_name, m_old.c_str(), 1);
    else
        unsetenv(m_name);
}

namespace {

std::string PathWith(const fs::path& first, bool keepRest)
{
    const char* old = std::getenv("PATH");
    if (!keepRest || !old)
        return first.string();
    // The first match on PATH wins: "/tmp/a" before "/usr/bin" gives "/tmp/a:/usr/bin", so a
    // program in /tmp/a hides its namesake.
    return first.string() + ":" + old;
}

}  // namespace

ScopedDesktopLauncher::ScopedDesktopLauncher(int exitCode, bool present)
    // Without the launcher, PATH holds the shell's folder only: nothing
    // named xdg-open is found anywhere.
    : m_path(present ? PathWith(m_dir.Path(), true) : std::string("/nonexistent-qv-path")),
      m_env("PATH", m_path)
{
    if (!present)
        return;
    const fs::path script = m_dir / "xdg-open";
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (m_dir / "opened").string() << "'\n";
    // The shell fails to find this program and reports that on standard error; the status is then
    // not 0, so the script goes on to its last line and exits with 4.
    if (exitCode == 4)  // the launcher's own words: it runs the program it found
        out << "qv-no-such-viewer \"$1\"\nif [ $? -eq 0 ]; then exit 0; fi\n";
    out << "exit " << exitCode << "\n";
    // Closing flushes the script and ends the write access; Linux refuses to execute a file still
    // open for writing.
    out.close();
    fs::permissions(script, fs::perms::owner_all);
}

ScopedDesktopLauncher::ScopedDesktopLauncher(WaitingViewer)
    : m_path(PathWith(m_dir.Path(), true)), m_env("PATH", m_path)
{
    // Each id is written to a .tmp file and renamed, so a reader never sees a half-written number.
    // The exec keeps the process id, so the noted viewer id is that of the sleep itself.
    const fs::path script = m_dir / "xdg-open";
    const std::string dir = m_dir.Path().string();
    std::ofstream out(script);
    // The viewer notes its id and then waits; the launcher waits for it and
    // ends as xdg-open does: 0 when it succeeded, else 4.
    out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << dir << "/opened'\n"
        << "echo $$ > '" << dir << "/launcher.tmp' && mv '" << dir << "/launcher.tmp' '" << dir
        << "/launcher'\n"
        << "sh -c 'echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 600' '" << dir << "/viewer'\n"
        << "if [ $? -eq 0 ]; then exit 0; else exit 4; fi\n";
    out.close();
    fs::permissions(script, fs::perms::owner_all);
}

ScopedDesktopLauncher::~ScopedDesktopLauncher()
{
    // Runs while the folder with the id file still exists. Without a noted viewer the id is 0,
    // which kill would take as the test's own process group.
    if (const int viewer = ViewerPid(); viewer > 0)
        ::kill(viewer, SIGKILL);
}

int ScopedDesktopLauncher::PidIn(const char* name) const
{
    std::ifstream in(m_dir / name);
    // Stays 0 when the file does not exist yet.
    int pid = 0;
    in >> pid;
    return pid;
}

int ScopedDesktopLauncher::LauncherPid() const { return PidIn("launcher"); }

int ScopedDesktopLauncher::ViewerPid() const { return PidIn("viewer"); }

std::vector<std::string> ScopedDesktopLauncher::Opened() const
{
    std::vector<std::string> out;
    std::ifstream in(m_dir / "opened");
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

namespace {

// AddressSanitizer's shadow memory alone is beyond any cap of data memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

ScopedDataLimit::ScopedDataLimit(std::uint64_t bytes) : m_capped(!kAddressSanitizer)
{
    if (!m_capped)
        return;
    rlimit old{};
    ::getrlimit(RLIMIT_DATA, &old);
    m_old = old.rlim_cur;
    m_max = old.rlim_max;
    // Only the soft limit is lowered; with the hard limit kept, the destructor may raise it again
    // without privileges.
    const rlimit capped{rlim_t(bytes), old.rlim_max};
    ::setrlimit(RLIMIT_DATA, &capped);
}

std::uint64_t BytesReadByThisProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

std::uint64_t ScopedDataLimit::DataInUse()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // For "VmData:   1234 kB", stoull skips the blanks and stops at the unit: 1234 * 1024 =
    // 1263616 bytes.
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;  // "VmData:   1234 kB"
    return 0;
}

ScopedDataLimit::~ScopedDataLimit()
{
    if (!m_capped)
        return;
    const rlimit old{rlim_t(m_old), rlim_t(m_max)};
    ::setrlimit(RLIMIT_DATA, &old);
}

ScopedInstallFolder::ScopedInstallFolder()
{
    folders::SetProgramFolderForTesting(m_dir.Path() / "bin");
}

ScopedInstallFolder::~ScopedInstallFolder() { folders::SetProgramFolderForTesting({}); }

ScopedDataRoot::ScopedDataRoot()
{
    fs::create_directories(m_dir.Path() / "root");
}

fs::path BuildDir()
{
    if (const char* b = std::getenv("QV_BUILD_DIR"))
        return b;
    std::error_code ec;
    // Two levels up from the running program: /b/tests/prog gives /b, so a test program must lie
    // exactly one folder below the build folder.
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

fs::path SourceDir()
{
    if (const char* s = std::getenv("QV_SOURCE_DIR"))
        return s;
    return QV_SOURCE_DIR_DEFAULT;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    WriteFile(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string ReadFile(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> FolderBytes(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = ReadFile(e.path());
    return files;
}

int RunCommand(const std::string& command, std::string* output)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    std::string out;
    char buf[4096];
    std::size_t n;
    // Reads to the end before pclose, so a command with much output is not stuck on a full pipe.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = pclose(p);
    if (output)
        *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteSparseFile(const fs::path& path, const std::string& text, std::uintmax_t size)
{
    WriteFile(path, text);
    // Growing the file adds zeros without writing them; a size below the text's length cuts the
    // text.
    fs::resize_file(path, size);
}

std::uint64_t PeakResidentBytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux reports kilobytes here. The peak covers the process's whole life and never falls.
    return std::uint64_t(u.ru_maxrss) * 1024;
}

}  // namespace testenv
