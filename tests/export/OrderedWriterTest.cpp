// Pieces made by several threads reach the file whole and in order, and a
// failing piece or a failing write ends the export without a file and
// without leaving a thread waiting.
#include "export/OrderedWriter.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

using namespace exporting;

namespace {

// Piece i: a size between 0 and 4,000 bytes, every byte naming the piece.
std::string Piece(std::size_t i)
{
    return std::string((i * 7919) % 4001, char('a' + i % 26)) + std::to_string(i) + ";";
}

}  // namespace

TEST(OrderedWriter, PiecesArriveWholeAndInOrder)
{
    testenv::TempDir dir;
    struct Case {
        std::size_t count, ring;
        int threads;
    };
    // OpenMP's threads, one maker on the calling thread, one thread alone;
    // rings smaller than the number of threads; no piece; one piece.
    const Case cases[] = {{1000, 128, 0}, {1000, 1, 0}, {1000, 3, 0}, {1000, 2, 2},
                          {300, 16, 1},   {0, 16, 0},   {1, 16, 0},   {1, 16, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " pieces, ring " << c.ring << ", threads " << c.threads);
        const auto path = dir / "o.bin";
        std::string expected;
        for (std::size_t i = 0; i < c.count; ++i) expected += Piece(i);
        platform::AtomicFile file(path);
        ASSERT_TRUE(WriteInOrder(file, c.count, [](std::size_t i, std::string& bytes) {
            EXPECT_TRUE(bytes.empty());
            bytes = Piece(i);
            return true;
        }, c.ring, c.threads));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(testenv::ReadFile(path), expected);
    }
}

TEST(OrderedWriter, FailuresEndTheExportWithoutAFile)
{
    testenv::TempDir dir;
    for (int threads : {0, 2, 1})
        for (std::size_t failing : {std::size_t(0), std::size_t(1), std::size_t(57), std::size_t(499)}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << ", piece " << failing << " fails");
            const auto path = dir / "f.bin";
            {
                platform::AtomicFile file(path);
                EXPECT_FALSE(WriteInOrder(file, 500, [failing](std::size_t i, std::string& bytes) {
                    bytes = Piece(i);
                    return i != failing;
                }, 8, threads));
            }
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
        }
    // The file cannot be written at all: the first write fails.
    for (int threads : {0, 2, 1}) {
        platform::AtomicFile file(dir.Path() / "no-such-folder" / "x.bin");
        EXPECT_FALSE(WriteInOrder(file, 200, [](std::size_t i, std::string& bytes) {
            bytes = Piece(i);
            return true;
        }, 4, threads));
    }
}

// A piece that cannot be made (its maker throws, as a failed allocation
// does) stops the export on every thread and is thrown on the calling
// thread: no thread ends the program, no file is left.
TEST(OrderedWriter, APieceThatThrowsIsThrownOnTheCallingThread)
{
    testenv::TempDir dir;
    for (int threads : {0, 2, 1})
        for (std::size_t failing : {std::size_t(0), std::size_t(57), std::size_t(499)}) {
            SCOPED_TRACE(testing::Message()
                         << "threads " << threads << ", piece " << failing << " throws");
            const auto path = dir / "t.bin";
            {
                platform::AtomicFile file(path);
                EXPECT_THROW(WriteInOrder(
                                 file, 500,
                                 [failing](std::size_t i, std::string& bytes) {
                                     if (i == failing)
                                         throw std::bad_alloc();
                                     bytes = Piece(i);
                                     return true;
                                 },
                                 8, threads),
                             std::bad_alloc);
            }
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
        }
}
