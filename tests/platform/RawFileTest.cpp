#include "platform/RawFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Whole files, heads and positioned reads; folders and missing files are
// never read as files.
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

    for (const char* bad : {"missing.bin", "folder"}) {
        SCOPED_TRACE(bad);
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

}  // namespace
