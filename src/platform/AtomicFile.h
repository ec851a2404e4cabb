// The one writer of every file the programs and tools write.
//
// A regular file is written completely before it replaces its target: the
// bytes go to a temporary file in the target's folder, one without a name
// where the file system makes such files (O_TMPFILE), so that a process
// killed while it writes leaves nothing behind, else one of a short name of
// its own (within the file system's limit, whatever the target's length);
// Commit() flushes it, gives it the replaced file's mode (and owner where it
// can), names it and renames it over the target. A symbolic link stays and
// its target file is the one written; a loop of links is no target (ELOOP).
// A target that is not a regular file (a device, a FIFO) is written into,
// never replaced; a FIFO without a reader is not opened (ENXIO). A write
// that would end the program by a signal fails instead, the program goes
// on: a FIFO whose reader went (EPIPE, not SIGPIPE), a file past the file
// size limit (EFBIG, not SIGXFSZ). A large file has its write-back to the
// disk started as it grows, so that the flush at the end waits only for the
// last part.
// Destroyed without a successful Commit() the temporary file is removed and
// the target stays as it was: a failed write never truncates nor leaves a
// partial or empty file behind.
//
// Refused before anything is written (Ok() false from the start):
// - every file of every recording open in any program of the suite or tool
//   of this user (recordings::Refused): this process's own unless the write
//   names it in `mayReplace` (a measurement saved back onto its own files),
//   another program's always, and an existing regular file while the open
//   recordings cannot be known; the refusal shows its message ("Error[VIEW
//   0188]", "0189" or "0190") once, Refused() is true and Error() 0;
// - a read-only target (ReadOnlyTarget), for root too; Error() is EACCES or
//   EROFS.
// Append writes (logs) are refused the same way and then add to the end
// of the file in place (created with the usual mode when missing; a log
// created and abandoned without a byte goes again).
#pragma once

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// True when `target` exists and is read-only as above; `error` receives the
// reason (EACCES, EROFS ...).
bool ReadOnlyTarget(const std::filesystem::path& target, int* error = nullptr);

// The file a write of `target` writes: a symbolic link's target, link after
// link (a dangling link names the file it would create); the name itself
// when it is no link. A loop of links, or more links in a row than the
// system follows (40), names no file: `target` itself, with `error` ELOOP.
std::filesystem::path FinalTarget(const std::filesystem::path& target, int* error = nullptr);

// While one lives, a write of this thread that would raise SIGPIPE (a pipe
// whose reader went) or SIGXFSZ (a file past the file size limit) fails
// with EPIPE or EFBIG instead of ending the program: both signals are
// blocked on the thread, and one raised meanwhile is taken before they are
// unblocked (one pending from before stays). Every write of AtomicFile runs
// under one; a library that writes WritePath() itself runs under one too.
class WriteSignalsHeld {
public:
    WriteSignalsHeld();
    ~WriteSignalsHeld();
    WriteSignalsHeld(const WriteSignalsHeld&) = delete;
    WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;

private:
    sigset_t m_old {};
    bool m_pipeWas = false;
    bool m_sizeWas = false;
};

struct WriteRules {
    // Adds to the end of the file in place (created when missing) instead of
    // replacing it: logs.
    bool append = false;
    // Files of this process's open recordings this write may replace: a
    // measurement saved back onto its own file (never while another program
    // holds it).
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
    // an image writer): the temporary file (a name under /proc/self/fd for
    // one without a name of its own), or the target itself where it is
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
    bool m_unnamed = false;   // the temporary file has no name until Commit()
};

}  // namespace platform
