/*
 * Checks how an extension, a sample mode flag, an FPN flag and a switch decide the reference step.
 * One test compares the resulting kind over a table of inputs; the other compares the frame range
 * and history values that come with a kind.
 */
#include "view/AutoReference.h"

#include <gtest/gtest.h>

namespace {

using view::AutoReferenceStep;
using view::DecideAutoReference;
using Kind = AutoReferenceStep::Kind;

TEST(AutoReference, Decision)
{
    struct Case {
        const char* what;
        const char* ext;
        int sampleModeFlag, fpn, autoRef;
        Kind kind;
    };
    // A step needs exactly ".rsh", sampleModeFlag 0 and autoRef 1 together; only then does fpn
    // choose, 1 giving SelectedFrame and 0 giving Average.
    const Case cases[] = {
        {"FPN mode", ".rsh", 0, 1, 1, Kind::SelectedFrame},
        {"NORMAL mode", ".rsh", 0, 0, 1, Kind::Average},
        {"DIF mode (flag 1)", ".rsh", 1, 0, 1, Kind::None},
        {"switch off, FPN", ".rsh", 0, 1, 0, Kind::None},
        {"switch off, NORMAL", ".rsh", 0, 0, 0, Kind::None},
        {"switch other than 1", ".rsh", 0, 0, 2, Kind::None},
        {"not a Sarnex file", ".gsd", 0, 0, 1, Kind::None},
        {"extension compared exactly", ".RSH", 0, 0, 1, Kind::None},
        {"no dot", "rsh", 0, 0, 1, Kind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideAutoReference(c.ext, c.sampleModeFlag, c.fpn, c.autoRef).kind, c.kind)
            << c.what;
}

TEST(AutoReference, StepsAndTheirHistoryEntries)
{
    const AutoReferenceStep fpn = DecideAutoReference(".rsh", 0, 1, 1);
    EXPECT_EQ(fpn.startFrame, 1);  // the second frame alone
    EXPECT_EQ(fpn.frameCount, 1);
    EXPECT_EQ(fpn.historyType, 6);
    EXPECT_FLOAT_EQ(fpn.param1, 1.0f);
    EXPECT_FLOAT_EQ(fpn.param2, 1.0f);
    EXPECT_EQ(fpn.text, "");

    // Average still covers a single frame here, and its text is one space, which the comparison
    // keeps distinct from FPN's empty text.
    const AutoReferenceStep normal = DecideAutoReference(".rsh", 0, 0, 1);
    EXPECT_EQ(normal.startFrame, 0);  // the first frame alone
    EXPECT_EQ(normal.frameCount, 1);
    EXPECT_EQ(normal.historyType, 5);
    EXPECT_FLOAT_EQ(normal.param1, 1.0f);
    EXPECT_EQ(normal.text, " ");

    const AutoReferenceStep none = DecideAutoReference(".rsh", 1, 0, 1);
    EXPECT_EQ(none.historyType, 0);
}

}  // namespace
