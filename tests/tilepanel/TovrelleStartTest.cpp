#include "tilepanel/TovrelleStart.h"

#include <gtest/gtest.h>

TEST(TovrelleStart, OnlyTheSwitchAnaStartsThePanel)
{
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    const Case cases[] = {
        {{"-ana"}, true},         {{" -ana "}, true},    {{"", "-ana", ""}, true},
        {{}, false},              {{"-ana", "x"}, false}, {{"-ANA"}, false},
        {{"-ana -"}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(TovrelleArgumentsAccepted(c.args), c.accepted) << shown;
    }
}
