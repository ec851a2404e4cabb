#include "platform/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool ReadOnlyTarget(const std::filesystem::path& target, int* error)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return false;  // a new file
    // Writing into the file would fail for its owner (and for anyone
    // without the right); the write-back of root, which writes anywhere,
    // follows the file's own mode, so that read-only keeps a recording.
    int why = 0;
    if (::access(target.c_str(), W_OK) != 0)
        why = errno;
    else if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        why = EACCES;
    if (why != 0 && error)
        *error = why;
    return why != 0;
}

AtomicFile::AtomicFile(const std::filesystem::path& target) : m_target(target)
{
    // A file that cannot be written into is not replaced either: the
    // rename below would replace a read-only file.
    if (ReadOnlyTarget(target, &m_error)) {
        m_failed = true;
        return;
    }
    std::filesystem::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    std::string pattern = (dir / ("." + target.filename().string() + ".tmpXXXXXX")).string();
    m_fd = mkstemp(pattern.data());
    if (m_fd < 0) {
        m_error = errno;
        m_failed = true;
        return;
    }
    m_temp = pattern;
    // mkstemp creates 0600; give the file the usual permissions of a new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(m_fd, 0666 & ~mask);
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
    if (m_written - m_flushed >= kWriteBack) {
        ::sync_file_range(m_fd, off64_t(m_flushed), off64_t(m_written - m_flushed), SYNC_FILE_RANGE_WRITE);
        m_flushed = m_written;
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (!Ok()) {
        Abandon();
        return false;
    }
    bool ok = ::fsync(m_fd) == 0;
    if (!ok)
        m_error = errno;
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

void AtomicFile::Abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        std::remove(m_temp.c_str());
    m_done = true;
}

}  // namespace platform
