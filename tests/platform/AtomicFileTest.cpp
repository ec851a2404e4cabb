// A file written through AtomicFile replaces its target only when committed:
// large files written in uneven pieces (their write-back started on the way)
// arrive whole, and an abandoned file leaves the old target and nothing else.
#include "platform/AtomicFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

TEST(AtomicFile, LargeFileInPiecesReplacesTheTargetOnCommit)
{
    testenv::TempDir dir;
    const auto target = dir / "big.bin";
    testenv::WriteFile(target, "old");
    std::string bytes(20 * 1024 * 1024 + 3, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 2654435761u >> 13);
    {
        platform::AtomicFile f(target);
        const std::size_t piece = (1 << 20) + 7;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            ASSERT_TRUE(f.Write(bytes.data() + at, std::min(piece, bytes.size() - at)));
        EXPECT_EQ(testenv::ReadFile(target), "old");
        ASSERT_TRUE(f.Commit());
    }
    EXPECT_EQ(testenv::ReadFile(target), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    {
        platform::AtomicFile f(target);
        ASSERT_TRUE(f.Write(bytes.data(), 9 * 1024 * 1024));
    }  // abandoned
    EXPECT_EQ(testenv::ReadFile(target), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
