// The one way files are read: a file opened for reading reads at offsets or
// in sequence straight into the caller's memory, with the short-read
// handling the recording readers need (the count actually read is
// returned); ReadAll, ReadAllText and ReadHead read a whole file or its
// first bytes at once. Only regular files are opened: never a folder, and
// never a FIFO, socket or device (a FIFO would block the opening thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // False when the file cannot be opened for reading or is no regular file.
    bool Open(const std::string& path);

    // Whether the path names a regular file (after links): the check for
    // files opened by libraries that take a path (FFmpeg), before opening.
    static bool IsRegularFile(const std::filesystem::path& path);

    // The whole file; nullopt when it cannot be opened for reading.
    static std::optional<std::vector<std::uint8_t>> ReadAll(const std::filesystem::path& path);
    static std::optional<std::string> ReadAllText(const std::filesystem::path& path);
    // The first n bytes (fewer when the file is shorter); nullopt when it
    // cannot be opened for reading.
    static std::optional<std::vector<std::uint8_t>> ReadHead(const std::filesystem::path& path,
                                                             std::size_t n);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Size in bytes (0 when not open).
    std::uint64_t Size() const;
    // True for an open file (only regular files are opened).
    bool IsRegular() const;
    // Whether the n bytes at `offset` lie in one hole of a sparse file:
    // a range never written, which reads as zeros and takes no room. Asked
    // of the system's file layout, without reading; false where the system
    // cannot tell.
    bool InHole(std::uint64_t offset, std::uint64_t n) const;

    // Reads up to n bytes at the offset; the count read (less at the end).
    std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t n);
    // As ReadAt, but the bytes pass through a small buffer of the reader's
    // own and are copied into out by the program. For destinations in newly
    // mapped memory (a new frame store): on virtual machines the system's
    // read() fills such pages far more slowly than a copy in user space.
    std::size_t ReadAtCopied(std::uint64_t offset, void* out, std::size_t n);
    // As ReadAt, for a destination in newly mapped, page-aligned memory (a
    // new frame store): a large read is split into pieces of whole pages, and
    // each thread backs the pages of its pieces (PrefaultForWriting) and reads
    // them, so that all cores share the system's work of backing and filling
    // the pages. The count read is that of the pieces complete from the start.
    std::size_t ReadAtIntoNew(std::uint64_t offset, void* out, std::size_t n);
    // Reads up to n bytes at the current position and moves past them.
    std::size_t Read(void* out, std::size_t n);
    // Moves the current position.
    void Seek(std::uint64_t offset) { m_pos = offset; }
    void Skip(std::uint64_t n) { m_pos += n; }
    std::uint64_t Position() const { return m_pos; }

private:
    int m_fd = -1;
    std::uint64_t m_pos = 0;
};

// Collects the names of the files RawFile::Open opens on this thread while
// it lives (and those a reader opens another way and names with Note): the
// files a reader opened for a measurement. Collectors nest; an inner one
// hands its names on to the outer one.
class OpenedFiles {
public:
    OpenedFiles();
    ~OpenedFiles();
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    const std::vector<std::string>& Names() const { return m_names; }
    // Adds a file opened on this thread to the innermost collector, if any.
    static void Note(const std::string& path);

private:
    OpenedFiles* m_outer;
    std::vector<std::string> m_names;
};

// Asks the system to back the pages of a new writable mapping before they are
// written (one call instead of a fault per page); a hint, ignored where the
// system cannot do it. The address must be page aligned.
void PrefaultForWriting(void* address, std::size_t bytes);

// Values in the files are little endian; on a big-endian host the int16
// values read are swapped in place (nothing to do on little-endian hosts).
void Int16FromLittleEndian(std::int16_t* values, std::size_t count);
