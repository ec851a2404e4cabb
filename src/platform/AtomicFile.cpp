#include "platform/AtomicFile.h"

#include "platform/OpenRecordings.h"
#include "platform/RawFile.h"

#include <cerrno>
#include <csignal>
#include <ctime>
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

// The file a name finally stands for: a symbolic link's target, link after
// link (a dangling link names the file it would create). The name itself
// when it is no link.
fs::path FinalTarget(const fs::path& target)
{
    fs::path p = target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0)
            return p;
        link.resize(std::size_t(n));
        const fs::path next(link);
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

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

// A write into a FIFO whose reader has gone fails with EPIPE instead of
// ending the program with SIGPIPE: the signal is blocked on this thread for
// the write, and one it raised is taken before it is unblocked.
ssize_t WriteToPipe(int fd, const void* data, std::size_t size)
{
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const ssize_t n = ::write(fd, data, size);
    const int error = errno;
    if (n < 0 && error == EPIPE && !wasPending) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return n;
}

}  // namespace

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
    : m_target(FinalTarget(target))
{
    auto fail = [this](int error) {
        m_error = error;
        m_failed = true;
        m_done = true;
    };
    bool mayReplace = false;
    for (const std::string& own : rules.mayReplace)
        mayReplace = mayReplace || recordings::SameFile(m_target.string(), own);
    if (!mayReplace && recordings::IsOpenRecording(m_target.string())) {
        recordings::ReportRefused(target.string());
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
        m_fifo = S_ISFIFO(st.st_mode);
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
    // A short name of its own, whatever the length of the target's: every
    // name the file system allows can be written.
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
    while (size > 0) {
        const ssize_t n = m_fifo ? WriteToPipe(m_fd, p, size) : ::write(m_fd, p, size);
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
        std::remove(m_temp.c_str());
        m_failed = true;
    }
    m_done = true;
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
        if (!m_inPlace)
            std::remove(m_temp.c_str());
        else if (m_created && m_written == 0)
            std::remove(m_temp.c_str());
    }
    m_done = true;
}

}  // namespace platform
