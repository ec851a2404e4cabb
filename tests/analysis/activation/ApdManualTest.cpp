// The manual APD file and the chart rule of its lines.
#include "analysis/activation/ApdManual.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

namespace {

TEST(ApdManual, RoundTripAndLayout)
{
    // Frames before the first and after the last (a line dragged off the
    // box) come back as they were written.
    const std::vector<std::int32_t> act{-1, 5, 7, -1, -74, 0}, rep{9, -1, -1, -1, 30, 2510};
    const std::vector<std::string> lines = ApdManualCsvLines("heart", 3, 2, act, rep);
    EXPECT_EQ(lines, (std::vector<std::string>{"heart", "DataSize, 3,2", "", "Activation Frm",
                                               "-1,5,7,", "-1,-74,0,", "", "Repolarization Frm",
                                               "9,-1,-1,", "-1,30,2510,"}));
    std::vector<std::int32_t> a(6, -1), r(6, -1);
    msg::ScopedMessageCapture messages;
    ASSERT_TRUE(ReadApdManualCsv(lines, 3, 2, a, r));
    EXPECT_EQ(a, act);
    EXPECT_EQ(r, rep);
    EXPECT_TRUE(messages.Messages().empty());
    // A smaller file fills its overlapping part.
    std::vector<std::int32_t> big(12, -1), bigR(12, -1);
    ASSERT_TRUE(ReadApdManualCsv(lines, 4, 3, big, bigR));
    EXPECT_EQ(big[1], 5);
    EXPECT_EQ(big[4 + 2], 0);
}

TEST(ApdManual, FormatFaultsKeepWhatWasReadBefore)
{
    // A size fault changes nothing; a value fault ends the reading there and
    // every value read before it (earlier rows, earlier values of its row,
    // the whole activation block) stays stored.
    const std::vector<std::int32_t> act{-1, 5, 7, -1, -1, 0}, rep{9, -1, -1, -1, 30, -1};
    const std::vector<std::string> good = ApdManualCsvLines("heart", 3, 2, act, rep);
    using T = std::vector<std::int32_t>;
    const T a0(6, 3), r0(6, 4);
    struct Case {
        const char* what;
        std::size_t line;  // the line replaced; past the end: the last line dropped
        std::string text;
        const char* message;
        T activation, repol;
    };
    const std::vector<Case> cases{
        {"size beyond the region", 1, "DataSize, 4,2", "Error[DLG(APD) 0635]: file format error! ", a0, r0},
        {"size not numbers", 1, "DataSize, x,2", "Error[DLG(APD) 0635]: file format error! ", a0, r0},
        {"activation not a number", 5, "-1,a,0,", "Error[DLG(APD) 0636]: file format error! ",
         {-1, 5, 7, -1, 3, 3}, r0},
        {"activation beyond the frame limit", 4, "-1,16777217,7,", "Error[DLG(APD) 0636]: file format error! ",
         {-1, 3, 3, 3, 3, 3}, r0},
        {"row without its last comma", 5, "-1,-1,0", "Error[DLG(APD) 0636]: file format error! ",
         {-1, 5, 7, -1, -1, 3}, r0},
        {"repolarisation below the frame limit", 9, "-1,-16777217,-1,",
         "Error[DLG(APD) 0637]: file format error! ", act, {9, -1, -1, -1, 4, 4}},
        {"repolarisation rows cut short by the end of the file", good.size(), "",
         "Error[DLG(APD) 0637]: file format error! ", act, {9, -1, -1, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = good;
        if (c.line < lines.size())
            lines[c.line] = c.text;
        else
            lines.pop_back();
        T a = a0, r = r0;
        msg::ScopedMessageCapture messages;
        EXPECT_FALSE(ReadApdManualCsv(lines, 3, 2, a, r)) << c.what;
        EXPECT_EQ(a, c.activation) << c.what;
        EXPECT_EQ(r, c.repol) << c.what;
        ASSERT_EQ(messages.Messages().size(), 1u) << c.what;
        EXPECT_EQ(messages.Messages()[0], c.message) << c.what;
    }
    // No "DataSize" line: nothing happens.
    T a = a0, r = r0;
    EXPECT_TRUE(ReadApdManualCsv({"heart", "x"}, 3, 2, a, r));
    EXPECT_EQ(a, a0);
    EXPECT_EQ(r, r0);
}

TEST(ApdManual, LineRule)
{
    // B = 400 over frames 0 .. 1000: frame 7 is at x 2, which is frame 5.
    EXPECT_EQ(ApdManualLineX(7, 0, 1000, 400), 2);
    EXPECT_EQ(ApdManualFrameAt(2, 0, 1000, 400), 5);
    EXPECT_EQ(ApdManualLineX(50, 10, 110, 200), 80);
    EXPECT_EQ(ApdManualFrameAt(80, 10, 110, 200), 50);
    // Left of the box and past its end: frames outside the recording.
    EXPECT_EQ(ApdManualFrameAt(-500, 10, 110, 200), -240);
    EXPECT_EQ(ApdManualFrameAt(-30, 10, 110, 200), -5);
    EXPECT_EQ(ApdManualFrameAt(5000, 10, 110, 200), 2510);
    // Bounded far beyond any recording; e = a puts every frame at 0.
    EXPECT_EQ(ApdManualFrameAt(30000, 0, 1 << 20, 150), kApdManualFrameLimit);
    EXPECT_EQ(ApdManualLineX(30, 4, 4, 200), 0);
}

}  // namespace
