/*
 * Reads regular files through one descriptor per object. Every read ends in ReadAt, which passes
 * its own offset to the system, so threads can share an open file; only Read, Seek and Skip work
 * with the current position. A read cut short by the end of the file or an error returns the count
 * it got. Successful opens are also noted in the calling thread's innermost OpenedFiles collector.
 */
#include "platform/RawFile.h"

#include "platform/ParallelWork.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

RawFile::~RawFile()
{
    Close();
}

bool RawFile::Open(const std::string& path)
{
    // Closing first means a failed Open leaves the object closed, not still reading the earlier
    // file.
    Close();
    if (path.empty())
        return false;
    // Without O_NONBLOCK, opening a FIFO waits for a writer (forever, for a
    // path handed in by another program); opened so, anything but a regular
    // file is refused before a byte is read, and a device never ends.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // Asked of the descriptor, not the path, so the answer holds for the very file opened even if
    // the name is given to another meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_pos = 0;
    OpenedFiles::Note(path);
    return true;
}

namespace {
// Top of this thread's stack of collectors, linked through m_outer. Files opened on another thread
// do not reach it.
thread_local OpenedFiles* t_openedFiles = nullptr;
}  // namespace

OpenedFiles::OpenedFiles() : m_outer(t_openedFiles)
{
    t_openedFiles = this;
}

OpenedFiles::~OpenedFiles()
{
    // Collectors must end in the reverse order of their construction, as local objects do, or the
    // top would point to one already gone.
    t_openedFiles = m_outer;
    if (m_outer)
        m_outer->m_names.insert(m_outer->m_names.end(), m_names.begin(), m_names.end());
}

void OpenedFiles::Note(const std::string& path)
{
    if (t_openedFiles && !path.empty())
        t_openedFiles->m_names.push_back(path);
}

void RawFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pos = 0;
}

bool RawFile::IsRegularFile(const std::filesystem::path& path)
{
    // With the error code a failed lookup gives false instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::uint64_t RawFile::Size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return std::uint64_t(st.st_size);
}

bool RawFile::InHole(std::uint64_t offset, std::uint64_t n) const
{
    if (m_fd < 0 || n == 0)
        return false;
    // Finds the first data at or after the offset. For offset 4096 and n 4096, data next at 12288
    // means a hole, data at 6000 does not. The seek moves the descriptor's own offset, which no
    // read here uses.
    const off_t data = ::lseek(m_fd, off_t(offset), SEEK_DATA);
    if (data < 0)
        return errno == ENXIO;  // no data from the offset to the end
    return std::uint64_t(data) >= offset + n;
}

bool RawFile::IsRegular() const
{
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::size_t RawFile::ReadAt(std::uint64_t offset, void* out, std::size_t n)
{
    if (m_fd < 0)
        return 0;
    auto* p = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < n) {
        // pread may deliver less than asked, so the loop goes on from what is done. An interrupted
        // call is repeated; the end of the file or another error stops it.
        const ssize_t r = ::pread(m_fd, p + done, n - done, off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += std::size_t(r);
    }
    return done;
}

std::size_t RawFile::ReadAtCopied(std::uint64_t offset, void* out, std::size_t n)
{
    constexpr std::size_t kChunk = 256 * 1024;
    // One buffer for each thread, kept between calls: concurrent readers do not overwrite each
    // other's bytes, and only the first call allocates.
    thread_local std::vector<char> buffer(kChunk);
    auto* p = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < n) {
        const std::size_t want = std::min(kChunk, n - done);
        const std::size_t got = ReadAt(offset + done, buffer.data(), want);
        std::memcpy(p + done, buffer.data(), got);
        done += got;
        if (got < want)
            break;
    }
    return done;
}

std::size_t RawFile::ReadAtIntoNew(std::uint64_t offset, void* out, std::size_t n)
{
    constexpr std::size_t kPiece = std::size_t(1) << 21;
    // Below 8 MiB (four pieces of 2 MiB) the read is not split.
    if (n < 4 * kPiece) {
        PrefaultForWriting(out, n);
        return ReadAt(offset, out, n);
    }
    auto* p = static_cast<char*>(out);
    // Rounded up: 9 MiB makes five pieces, the last of 1 MiB.
    const std::ptrdiff_t pieces = std::ptrdiff_t((n + kPiece - 1) / kPiece);
    // Each piece has its own slot and its own range of the output, so the threads need no lock. At
    // 262144 ns a piece the region opens from 77 pieces on, unless every region is asked for.
    std::vector<std::size_t> got(std::size_t(pieces), 0);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(pieces, kPiece / 2 * platform::kNsPerSampleMoved))
    for (std::ptrdiff_t i = 0; i < pieces; ++i) {
        const std::size_t at = std::size_t(i) * kPiece;
        const std::size_t len = std::min(kPiece, n - at);
        PrefaultForWriting(p + at, len);
        got[std::size_t(i)] = ReadAt(offset + at, p + at, len);
    }
    // Counting stops at the first short piece, since bytes after a gap do not continue the data:
    // 2, 1 and 2 MiB read give 3 MiB.
    std::size_t done = 0;
    for (std::ptrdiff_t i = 0; i < pieces; ++i) {
        const std::size_t at = std::size_t(i) * kPiece;
        done += got[std::size_t(i)];
        if (got[std::size_t(i)] < std::min(kPiece, n - at))
            break;
    }
    return done;
}

namespace {

// Reads the open file to its end into `out` (any container of bytes).
template <typename Bytes>
void ReadToEnd(RawFile& f, Bytes& out)
{
    // The size is a hint only: a file that grows or shrinks meanwhile is read
    // to where it ends.
    const std::uint64_t size = f.Size();
    // The first allocation is capped at 1 TiB, whatever size is reported.
    out.resize(std::size_t(std::min<std::uint64_t>(size, std::uint64_t(1) << 40)));
    std::size_t done = f.ReadAt(0, out.data(), out.size());
    out.resize(done);
    char chunk[65536];
    // Goes on until a read returns nothing, which picks up bytes appended since the size was
    // taken, and whole files that report size 0, as those under /proc do.
    for (;;) {
        const std::size_t got = f.ReadAt(done, chunk, sizeof chunk);
        if (got == 0)
            break;
        out.insert(out.end(), chunk, chunk + got);
        done += got;
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> RawFile::ReadAll(const std::filesystem::path& path)
{
    // Closed by its destructor on every return. An empty file gives an empty vector, not nullopt.
    RawFile f;
    if (!f.Open(path.string()))
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    ReadToEnd(f, bytes);
    return bytes;
}

std::optional<std::string> RawFile::ReadAllText(const std::filesystem::path& path)
{
    RawFile f;
    if (!f.Open(path.string()))
        return std::nullopt;
    std::string bytes;
    ReadToEnd(f, bytes);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> RawFile::ReadHead(const std::filesystem::path& path,
                                                           std::size_t n)
{
    RawFile f;
    if (!f.Open(path.string()))
        return std::nullopt;
    // Sized by the file, not by the bound: a bound of many megabytes costs
    // what the file holds.
    std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(n, f.Size())));
    // Cut to the bytes really read, in case the file shrank after its size was taken.
    bytes.resize(f.ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}

std::size_t RawFile::Read(void* out, std::size_t n)
{
    const std::size_t got = ReadAt(m_pos, out, n);
    // Moves by the count read, not the count asked, so after a short read the position is just
    // behind the last byte delivered.
    m_pos += got;
    return got;
}

void PrefaultForWriting(void* address, std::size_t bytes)
{
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older systems refuse it
#endif
    // The result is dropped because a refusal changes only the speed: the pages are then backed
    // one by one as they are first written.
    if (address && bytes)
        (void)::madvise(address, bytes, MADV_POPULATE_WRITE);
}

void Int16FromLittleEndian(std::int16_t* values, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < count; ++i) {
            // Unsigned, so that the right shift brings in no sign bits: 0xFF00 becomes 0x00FF.
            const auto u = std::uint16_t(values[i]);
            values[i] = std::int16_t(std::uint16_t((u >> 8) | (u << 8)));
        }
    } else {
        (void)values;
        (void)count;
    }
}
