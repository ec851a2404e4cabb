// The waits every GUI test uses (tests/support/GuiWait.h): a wait answers
// with the look that ended it, never with one more look (a state read from
// outside the program, such as a window's place on the X server, may change
// between two looks), and a steady wait ends only once its state holds
// across a turn of the event loop.
#include "support/GuiWait.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace gui_wait_test {

TEST(GuiWait, AWaitAnswersWithTheLookThatEndedIt)
{
    struct Case {
        const char* what;
        std::vector<bool> looks;  // the condition's answers in turn; the last one repeats
        int ms;
        bool answer;
        int looksTaken;  // 0: as many as the time allows
    };
    const Case cases[] = {
        {"holds at the first look, no more after it", {true, false}, 60000, true, 1},
        {"holds at the third look, no more after it", {false, false, true, false}, 60000, true, 3},
        {"holds from the second look on", {false, true}, 60000, true, 2},
        {"never holds", {false}, 50, false, 0},
        {"no time at all: one look", {false, true}, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int looked = 0;
        const bool answer = guitest::WaitFor(
            [&] { return c.looks[std::min<std::size_t>(std::size_t(looked++), c.looks.size() - 1)]; }, c.ms);
        EXPECT_EQ(answer, c.answer);
        if (c.looksTaken > 0) {
            EXPECT_EQ(looked, c.looksTaken);
        }
    }
}

TEST(GuiWait, ASteadyWaitEndsOnlyOnceTheStateHoldsAcrossATurnOfTheEventLoop)
{
    // The state holds now, but an event already waiting breaks it; a timer
    // started once the wait has looked at the broken state restores it (a
    // timer started with the event could restore it before a loaded machine
    // lets the wait look). The steady wait passes over the first look.
    bool state = true;
    bool brokenSeen = false;
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { state = false; }, Qt::QueuedConnection);
    const bool answer = guitest::WaitForSteady(
        [&] {
            if (!state && !brokenSeen)
                QTimer::singleShot(30, &context, [&] { state = true; });
            brokenSeen = brokenSeen || !state;
            return state;
        },
        60000);
    EXPECT_TRUE(answer);
    EXPECT_TRUE(brokenSeen) << "the wait ended on the first look, before the waiting event was handled";
    EXPECT_TRUE(state);

    // A state that never settles: false when the time runs out.
    bool flip = false;
    EXPECT_FALSE(guitest::WaitForSteady([&] { return flip = !flip; }, 50, [] {}));
}

}  // namespace gui_wait_test
