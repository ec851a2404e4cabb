// The header lines under a printed panel, by the data file's extension.
#include "tilepanel/TileHeaderText.h"

#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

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
