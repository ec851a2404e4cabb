/*
 * Checks that a command line is accepted only when its last non-empty argument is exactly -ana,
 * with blanks around it ignored and case respected.
 */
#include "tilepanel/TovrelleStart.h"

#include <gtest/gtest.h>

TEST(TovrelleStart, OnlyTheSwitchAnaLastStartsThePanel)
{
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    // Falvora passes its own arguments on, the switch after them.
    const Case cases[] = {
        {{"-ana"}, true},
        {{" -ana "}, true},
        {{"", "-ana", ""}, true},
        {{"-nologo", "-ana"}, true},
        {{"/data/run 1.gsd", "-nologo", "-ana"}, true},
        {{}, false},
        {{"-ana", "x"}, false},
        {{"-ANA"}, false},
        {{"-ana -"}, false},
        {{"x-ana"}, false},
        {{"-nologo", "-ana", "x"}, false},
        {{"-nologo"}, false},
    };
    // Brackets around each argument keep empty ones and outer blanks visible in a failure message;
    // no arguments at all show as nothing.
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(TovrelleArgumentsAccepted(c.args), c.accepted) << shown;
    }
}
