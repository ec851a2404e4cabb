// The one writer of every file the programs and tools write.
//
// A regular file is written completely before it replaces its target: the
// bytes go to a temporary file in the target's folder (a name within the
// file system's limit, whatever the target's length); Commit() flushes it,
// gives it the replaced file's mode (and owner where it can) and renames it
// over the target. A symbolic link stays and its target file is the one
// written. A target that is not a regular file (a device, a FIFO) is written
// into, never replaced; a FIFO without a reader is not opened (ENXIO) and
// one whose reader goes fails the write (EPIPE) instead of ending the
// program. A large file has its write-back to the disk started as it grows,
// so that the flush at the end waits only for the last part.
// Destroyed without a successful Commit() the temporary file is removed and
// the target stays as it was: a failed write never truncates nor leaves a
// partial or empty file behind.
//
// Refused before anything is written (Ok() false from the start):
// - every file of every recording open in any program of the suite or tool
//   of this user (recordings::IsOpenRecording), unless the write names it in
//   `mayReplace` (a measurement saved back onto its own files); the refusal
//   shows "Error[VIEW 0188]: ..." once, Refused() is true and Error() 0;
// - a read-only target (ReadOnlyTarget), for root too; Error() is EACCES or
//   EROFS.
// Append writes (logs) are refused the same way and then add to the end
// of the file in place (created with the usual mode when missing; a log
// created and abandoned without a byte goes again).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// True when `target` exists and is read-only as above; `error` receives the
// reason (EACCES, EROFS ...).
bool ReadOnlyTarget(const std::filesystem::path& target, int* error = nullptr);

struct WriteRules {
    // Adds to the end of the file in place (created when missing) instead of
    // replacing it: logs.
    bool append = false;
    // Files of open recordings this write may replace: a measurement saved
    // back onto its own file.
    std::vector<std::string> mayReplace;
};

class AtomicFile {
public:
    explicit AtomicFile(const std::filesystem::path& target, WriteRules rules = {});
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Ok() const { return m_fd >= 0 && !m_failed; }
    // True when the target is a file of an open recording: refused, with the
    // message already shown.
    bool Refused() const { return m_refused; }
    // The file to hand to a library that opens its output by name (FFmpeg,
    // an image writer): the temporary file, or the target itself where it is
    // written in place. The library closes it before Commit().
    const std::filesystem::path& WritePath() const;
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
    bool m_refused = false;
    bool m_inPlace = false;   // a device, a FIFO or an appended log: written where it is
    bool m_created = false;   // an appended log this write created
    bool m_fifo = false;      // a FIFO: a reader that goes fails the write (EPIPE)
};

}  // namespace platform
