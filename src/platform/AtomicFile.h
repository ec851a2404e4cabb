// A file written completely before it replaces its target.
//
// The bytes go to a temporary file in the target's folder; Commit() flushes
// it and renames it over the target. A large file has its write-back to the
// disk started as it grows, so that the flush at the end waits only for the
// last part. Destroyed without a successful Commit()
// the temporary file is removed and the target stays as it was.
#pragma once

#include <cstddef>
#include <filesystem>

namespace platform {

// True when `target` exists and is read-only as above; `error` receives the
// reason (EACCES, EROFS ...).
bool ReadOnlyTarget(const std::filesystem::path& target, int* error = nullptr);

class AtomicFile {
public:
    explicit AtomicFile(const std::filesystem::path& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Ok() const { return m_fd >= 0 && !m_failed; }
    bool Write(const void* data, std::size_t size);
    // Flushes, closes and renames over the target; false leaves the target untouched.
    bool Commit();
    // Closes and removes the temporary file.
    void Abandon();
    // The system's error number of the first failure (0: none), for the
    // message that tells why a file could not be written.
    int Error() const { return m_error; }

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    int m_fd = -1;
    std::size_t m_written = 0;   // bytes written so far
    std::size_t m_flushed = 0;   // bytes whose write-back has been started
    bool m_failed = false;
    int m_error = 0;
    bool m_done = false;
};

}  // namespace platform
