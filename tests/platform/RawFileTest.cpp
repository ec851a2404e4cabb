#include "platform/RawFile.h"

#include "platform/ParallelWork.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Whole files, heads and positioned reads; folders, FIFOs, devices and
// missing files are never read as files.
TEST(RawFile, ReadsWholeFilesHeadsAndRecords)
{
    testenv::TempDir dir;
    const std::string data("ab\0cd\r\nef", 9);  // a zero byte and a CR LF pass unchanged
    testenv::WriteFile(dir / "f.bin", data);
    testenv::WriteFile(dir / "empty.bin", "");
    std::filesystem::create_directory(dir / "folder");

    EXPECT_EQ(RawFile::ReadAll(dir / "f.bin"), Bytes(data));
    EXPECT_EQ(RawFile::ReadAllText(dir / "f.bin"), data);
    EXPECT_EQ(RawFile::ReadAll(dir / "empty.bin"), std::vector<std::uint8_t>());

    struct Head {
        std::size_t n;
        std::string expect;
    };
    for (const Head& h : {Head{0, ""}, Head{4, data.substr(0, 4)}, Head{9, data}, Head{50, data}})
        EXPECT_EQ(RawFile::ReadHead(dir / "f.bin", h.n), Bytes(h.expect)) << h.n;

    // A FIFO would block the opening thread until a writer comes; a device
    // never ends. Neither is opened, and nothing waits.
    ASSERT_EQ(::mkfifo((dir / "fifo.gsd").c_str(), 0600), 0);
    ::symlink("/dev/zero", (dir / "zero.tif").c_str());
    EXPECT_TRUE(RawFile::IsRegularFile(dir / "f.bin"));
    for (const char* bad : {"missing.bin", "folder", "fifo.gsd", "zero.tif"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(RawFile::IsRegularFile(dir / bad));
        EXPECT_FALSE(RawFile::ReadAll(dir / bad));
        EXPECT_FALSE(RawFile::ReadAllText(dir / bad));
        EXPECT_FALSE(RawFile::ReadHead(dir / bad, 4));
        RawFile f;
        EXPECT_FALSE(f.Open((dir / bad).string()));
        EXPECT_FALSE(f.IsOpen());
    }

    RawFile f;
    ASSERT_TRUE(f.Open((dir / "f.bin").string()));
    EXPECT_TRUE(f.IsRegular());
    EXPECT_EQ(f.Size(), 9u);
    char buf[8] = {};
    EXPECT_EQ(f.ReadAt(7, buf, 8), 2u);  // short at the end
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(f.ReadAt(20, buf, 8), 0u);
    f.Seek(3);
    EXPECT_EQ(f.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "cd");
    EXPECT_EQ(f.Position(), 5u);

    // A reader that is not open reads nothing.
    RawFile none;
    EXPECT_FALSE(none.IsRegular());
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.ReadAt(0, buf, 4), 0u);
}

// The read into new memory gives exactly what the plain positioned read
// gives, below and above the size read in parallel pieces, from an offset
// inside a page, up to and past the end of the file, on one thread and many.
TEST(RawFile, ReadIntoNewMemoryEqualsThePlainRead)
{
    testenv::TempDir dir;
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    const std::size_t fileSize = 9 * kMiB + 1234;
    std::vector<std::uint8_t> data(fileSize);
    // No two pieces of 2 MiB alike: a piece read to the wrong place shows.
    for (std::size_t i = 0; i < fileSize; ++i) data[i] = std::uint8_t(i * 7 + (i >> 12) + (i >> 21) * 31);
    testenv::WriteFile(dir / "big.bin", data);
    RawFile f;
    ASSERT_TRUE(f.Open((dir / "big.bin").string()));

    struct Case {
        std::uint64_t offset;
        std::size_t n;
    };
    const Case cases[] = {
        {0, 4096},                   // small: one read
        {972, 3 * kMiB + 5},         // small, from inside a page
        {0, 8 * kMiB},               // whole pieces
        {33740, 9 * kMiB - 40000},   // pieces and a part piece, from inside a page
        {1000, 9 * kMiB},            // the last piece runs past the end of the file
        {0, 10 * kMiB},              // a whole piece past the end
        {fileSize, 8 * kMiB},        // nothing left to read
    };
    const int saved = omp_get_max_threads();
    for (int threads : {1, 5}) {
        omp_set_num_threads(threads);
        platform::SetParallelAlways(threads > 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, offset " << c.offset << ", "
                                            << c.n << " bytes");
            std::vector<std::uint8_t> plain(c.n, 0);
            const std::size_t expected = f.ReadAt(c.offset, plain.data(), c.n);
            void* fresh = ::mmap(nullptr, c.n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                 -1, 0);
            ASSERT_NE(fresh, MAP_FAILED);
            const std::size_t got = f.ReadAtIntoNew(c.offset, fresh, c.n);
            EXPECT_EQ(got, expected);
            const auto* p = static_cast<const std::uint8_t*>(fresh);
            EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + std::ptrdiff_t(expected), p));
            ::munmap(fresh, c.n);
        }
    }
    omp_set_num_threads(saved);
    platform::SetParallelAlways(false);
}

}  // namespace
