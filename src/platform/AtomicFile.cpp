#include "platform/AtomicFile.h"

#include "platform/OpenRecordings.h"
#include "platform/RawFile.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <utility>
#include <pthread.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The mode a new file gets: 0666 less the process's file creation mask,
// read without changing it (umask() would change it for every thread).
mode_t NewFileMode()
{
    if (const auto status = RawFile::ReadAllText("/proc/self/status")) {
        const std::size_t at = status->find("Umask:");
        if (at != std::string::npos)
            return mode_t(0666 & ~std::strtol(status->c_str() + at + 6, nullptr, 8));
    }
    return 0644;
}

// The signals a write raises where it fails: SIGPIPE (a pipe without its
// reader), SIGXFSZ (past the file size limit).
sigset_t WriteSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    sigaddset(&set, SIGXFSZ);
    return set;
}

// A temporary file without a name, in `dir` (O_TMPFILE): -1 with errno where
// the file system makes none (EOPNOTSUPP, EISDIR or EINVAL: a named one is
// made instead), or where it cannot be named at Commit() (no /proc).
int OpenUnnamed(const fs::path& dir)
{
    if (::access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// Gives the unnamed file `fd` a name of its own in `dir` (".qv" and six
// letters, as mkostemp makes them): the name, or empty with errno.
fs::path NameUnnamed(int fd, const fs::path& dir)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::uint64_t seed = std::uint64_t(::getpid()) * 0x9e3779b97f4a7c15ull;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        seed = seed * 6364136223846793005ull + std::uint64_t(now.tv_nsec) + std::uint64_t(attempt);
        std::string name = ".qv";
        for (int i = 0; i < 6; ++i)
            name += kLetters[(seed >> (8 * i + 3)) % (sizeof(kLetters) - 1)];
        const fs::path path = dir / name;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return path;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace

fs::path FinalTarget(const fs::path& target, int* error)
{
    fs::path p = target;
    // As the system follows links: 40 at most.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        if (hops == 40)
            break;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0)
            return p;
        link.resize(std::size_t(n));
        const fs::path next(link);
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    if (error)
        *error = ELOOP;
    return target;
}

WriteSignalsHeld::WriteSignalsHeld()
{
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    m_pipeWas = sigismember(&pending, SIGPIPE) == 1;
    m_sizeWas = sigismember(&pending, SIGXFSZ) == 1;
    const sigset_t held = WriteSignals();
    pthread_sigmask(SIG_BLOCK, &held, &m_old);
}

WriteSignalsHeld::~WriteSignalsHeld()
{
    const int error = errno;
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    // Take what the writes raised; what was pending before stays for the
    // program's own handling.
    for (const auto& [signo, was] : {std::pair{SIGPIPE, m_pipeWas}, std::pair{SIGXFSZ, m_sizeWas}}) {
        if (was || sigismember(&pending, signo) != 1)
            continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signo);
        const timespec none{0, 0};
        while (sigtimedwait(&one, nullptr, &none) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    errno = error;
}

bool ReadOnlyTarget(const std::filesystem::path& target, int* error)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return false;  // a new file
    // Writing into the file would fail for its owner (and for anyone
    // without the right); root, which may write anywhere, follows the
    // file's own mode, so that read-only keeps a recording.
    int why = 0;
    if (::access(target.c_str(), W_OK) != 0)
        why = errno;
    else if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        why = EACCES;
    if (why != 0 && error)
        *error = why;
    return why != 0;
}

AtomicFile::AtomicFile(const std::filesystem::path& target, WriteRules rules)
    : m_target(target)
{
    auto fail = [this](int error) {
        m_error = error;
        m_failed = true;
        m_done = true;
    };
    // A loop of links names no file: nothing is written, nor made in its
    // place.
    int loop = 0;
    m_target = FinalTarget(target, &loop);
    if (loop != 0) {
        fail(loop);
        return;
    }
    // A file of an open recording: this process's own (unless a save of its
    // measurement back onto it names it in mayReplace), any file another
    // program or tool of the user holds, and an existing file while who
    // holds what cannot be told. The message is shown there.
    if (recordings::Refused(target.string(), rules.mayReplace)) {
        m_refused = true;
        fail(0);
        return;
    }
    // A file that cannot be written into is not replaced either: the
    // rename would replace a read-only file.
    int error = 0;
    if (ReadOnlyTarget(m_target, &error)) {
        fail(error);
        return;
    }
    struct stat st {};
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        fail(EISDIR);
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a FIFO is written into, never replaced. A FIFO is
        // opened without waiting: no reader fails (ENXIO) instead of
        // hanging; the writes then wait for the reader as usual. A socket
        // is no file to write (ENXIO).
        const int fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            fail(errno);
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        m_fd = fd;
        m_inPlace = true;
        m_temp = m_target;
        return;
    }
    if (rules.append) {
        // A log grows in place; a log this write made and abandons empty
        // goes again.
        int fd = ::open(m_target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(m_target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            m_created = fd >= 0;
        }
        if (fd < 0) {
            fail(errno);
            return;
        }
        m_fd = fd;
        m_inPlace = true;
        m_temp = m_target;
        return;
    }
    fs::path dir = m_target.parent_path();
    if (dir.empty())
        dir = ".";
    // No name until it is complete, so that a process killed while it
    // writes leaves nothing; where the file system makes no such file, a
    // short name of its own, whatever the length of the target's: every
    // name the file system allows can be written.
    m_fd = OpenUnnamed(dir);
    if (m_fd >= 0) {
        m_unnamed = true;
        m_temp = "/proc/self/fd/" + std::to_string(m_fd);
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        fail(errno);
        return;
    }
    std::string pattern = (dir / ".qvXXXXXX").string();
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0) {
        fail(errno);
        return;
    }
    m_temp = pattern;
}

AtomicFile::~AtomicFile()
{
    if (!m_done)
        Abandon();
}

bool AtomicFile::Write(const void* data, std::size_t size)
{
    if (!Ok())
        return false;
    const char* p = static_cast<const char*>(data);
    const WriteSignalsHeld held;  // EPIPE and EFBIG, never the end of the program
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            m_failed = true;
            return false;
        }
        p += n;
        size -= std::size_t(n);
        m_written += std::size_t(n);
    }
    // Start the write-back of every further 8 MiB without waiting for it.
    constexpr std::size_t kWriteBack = std::size_t(8) << 20;
    if (!m_inPlace && m_written - m_flushed >= kWriteBack) {
        ::sync_file_range(m_fd, off64_t(m_flushed), off64_t(m_written - m_flushed), SYNC_FILE_RANGE_WRITE);
        m_flushed = m_written;
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (!Ok() || m_done) {
        Abandon();
        return false;
    }
    if (m_inPlace) {
        bool ok = ::close(m_fd) == 0;
        if (!ok)
            m_error = errno;
        m_fd = -1;
        m_done = true;
        m_failed = !ok;
        return ok;
    }
    bool ok = true;
    // The replaced file's owner and mode (the owner first: a change of
    // owner clears the set-id bits); a new file gets the usual mode.
    struct stat old {};
    if (::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Another owner is kept where the system lets us (root); where it
        // does not, that is no reason to lose the file.
        [[maybe_unused]] const int owned = ::fchown(m_fd, old.st_uid, old.st_gid);
        if (::fchmod(m_fd, old.st_mode & 07777) != 0) {
            m_error = errno;
            ok = false;
        }
    } else if (::fchmod(m_fd, NewFileMode()) != 0) {
        m_error = errno;
        ok = false;
    }
    if (ok && ::fsync(m_fd) != 0) {
        m_error = errno;
        ok = false;
    }
    if (ok && m_unnamed) {
        // Complete: it gets a name of its own in the target's folder, to
        // be renamed over the target.
        fs::path dir = m_target.parent_path();
        const fs::path named = NameUnnamed(m_fd, dir.empty() ? fs::path(".") : dir);
        if (named.empty()) {
            m_error = errno;
            ok = false;
        } else {
            m_temp = named;
            m_unnamed = false;
        }
    }
    if (::close(m_fd) != 0 && ok) {
        m_error = errno;
        ok = false;
    }
    m_fd = -1;
    // The target may have become read-only while the file was written.
    if (ok && ReadOnlyTarget(m_target, &m_error))
        ok = false;
    if (ok && std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        m_error = errno;
        ok = false;
    }
    if (!ok) {
        if (!m_unnamed)
            std::remove(m_temp.c_str());
        m_failed = true;
    }
    m_done = true;
    // A file of this process's open recordings, replaced by its own save,
    // is published again with its new identity before the save goes on.
    if (ok)
        recordings::Replaced(m_target.string());
    return ok;
}

const std::filesystem::path& AtomicFile::WritePath() const
{
    return m_temp;
}

void AtomicFile::Abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_done && !m_temp.empty()) {
        if (!m_inPlace) {
            if (!m_unnamed)  // an unnamed file is gone once closed
                std::remove(m_temp.c_str());
        } else if (m_created && m_written == 0) {
            std::remove(m_temp.c_str());
        }
    }
    m_done = true;
}

}  // namespace platform
