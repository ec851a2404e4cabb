// The header lines under a printed panel, by the data file's extension.
#include "tilepanel/TileHeaderText.h"

#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

TEST(TileHeaderText, LinesByExtensionWithThePanelsOwnMessages)
{
    testenv::TempDir dir;
    testenv::WriteFile(dir / "a.rsh", std::string("line one\r\nline two  \r\n"));
    msg::ScopedMessageCapture capture;
    EXPECT_EQ(GetHeaderText((dir / "a.rsh").string()),
              (std::vector<std::string>{"line one", "line two  "}));
    EXPECT_TRUE(GetHeaderText((dir / "a.gsd").string()).empty());  // no header lines
    EXPECT_TRUE(GetHeaderText((dir / "b.rsh").string()).empty());
    EXPECT_TRUE(GetHeaderText((dir / "b.dml").string()).empty());
    EXPECT_TRUE(GetHeaderText((dir / "b.FRM").string()).empty());
    testenv::WriteFile(dir / "short.dmm", std::string("xx"));
    EXPECT_TRUE(GetHeaderText((dir / "short.dmm").string()).empty());
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{" File Not Found : " + (dir / "b.rsh").string(),
                                        " File Not Found : " + (dir / "b.dml").string(),
                                        " File Not Found" + (dir / "b.FRM").string(),
                                        " Header Read Error : " + (dir / "short.dmm").string()}));
}

// A header of gigabytes (a hole after its lines, taking no room) at a path a
// peer sends: its lines end where a header text ends, under a data memory
// far below the file's size.
TEST(TileHeaderText, AHeaderOfGigabytesEndsAtTheBound)
{
    testenv::TempDir dir;
    const std::string head = "HX05\r\ncmnt=padded\r\n";
    testenv::WriteFile(dir / "big.rsh", head);
    std::filesystem::resize_file(dir / "big.rsh", std::uintmax_t(2) << 30);
    std::vector<std::string> lines;
    {
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        lines = GetHeaderText((dir / "big.rsh").string());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"HX05", "cmnt=padded",
                                               std::string((1u << 20) - head.size(), '\0')}));
}
