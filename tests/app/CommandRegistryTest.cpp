/*
 * Binds lambdas over local variables to command ids, then checks what a registry reports and runs
 * for them. A query returns handled, enabled and checked together, while a run tells by its result
 * whether a binding was found. A registry can pass ids it does not bind to a second one set as its
 * fallback.
 */
#include "app/CommandRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandRegistryTest, StatesAndRunsOfBoundCommands)
{
    bool enabled = false, checked = true;
    int runs = 0;
    CommandRegistry r;
    // The two state callbacks are asked at each query, so setting the captured local later changes
    // the answer without a new Add.
    r.Add(
        ID_GRID_ON_OFF, [&] { ++runs; }, [&] { return enabled; }, [&] { return checked; });
    r.Add(ID_APP_ABOUT, [&] { runs += 10; });

    const struct {
        CommandId id;
        CommandRegistry::State state;
    } cases[] = {
        {ID_GRID_ON_OFF, {true, false, true}},
        {ID_APP_ABOUT, {true, true, false}},   // no rules: enabled, unchecked
        {ID_FILE_NEW, {false, false, false}},  // unbound: disabled
    };
    for (const auto& c : cases) {
        const CommandRegistry::State s = r.Query(c.id);
        EXPECT_EQ(s.handled, c.state.handled) << c.id;
        EXPECT_EQ(s.enabled, c.state.enabled) << c.id;
        EXPECT_EQ(s.checked, c.state.checked) << c.id;
    }
    enabled = true;
    EXPECT_TRUE(r.Query(ID_GRID_ON_OFF).enabled);

    EXPECT_TRUE(r.Run(ID_GRID_ON_OFF));
    EXPECT_TRUE(r.Run(ID_APP_ABOUT));
    EXPECT_FALSE(r.Run(ID_FILE_NEW));
    // One run of the grid command adds 1 and one of the about command adds 10; the unbound id adds
    // nothing.
    EXPECT_EQ(runs, 11);

    r.Remove(ID_APP_ABOUT);
    EXPECT_FALSE(r.Has(ID_APP_ABOUT));
    EXPECT_FALSE(r.Run(ID_APP_ABOUT));
}

TEST(CommandRegistryTest, AFallbackAnswersWhatTheRegistryDoesNotBind)
{
    std::string ran;
    CommandRegistry frame, document;
    frame.Add(ID_APP_ABOUT, [&] { ran += "frame-about "; });
    document.Add(ID_APP_ABOUT, [&] { ran += "doc-about "; });
    document.Add(
        ID_EDIT_COPY, [&] { ran += "doc-copy "; }, [] { return false; });
    frame.SetFallback(&document);

    EXPECT_TRUE(frame.Run(ID_APP_ABOUT));  // the frame's own binding wins
    EXPECT_TRUE(frame.Run(ID_EDIT_COPY));
    EXPECT_EQ(ran, "frame-about doc-copy ");
    EXPECT_TRUE(frame.Query(ID_EDIT_COPY).handled);
    EXPECT_FALSE(frame.Query(ID_EDIT_COPY).enabled);
    // Has looks at the registry's own bindings alone, whereas Run and Query above also reached the
    // document's.
    EXPECT_FALSE(frame.Has(ID_EDIT_COPY));

    frame.SetFallback(nullptr);
    EXPECT_FALSE(frame.Query(ID_EDIT_COPY).handled);
}

TEST(CommandRegistryTest, ACommandMayRebindItselfWhileItRuns)
{
    CommandRegistry r;
    int second = 0;
    // The callback replaces its own binding while it is executing, so the registry must keep the
    // running callable alive until it returns. The first run only rebinds.
    r.Add(ID_MOVIE_START, [&] { r.Add(ID_MOVIE_START, [&] { ++second; }); });
    EXPECT_TRUE(r.Run(ID_MOVIE_START));
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(r.Run(ID_MOVIE_START));
    EXPECT_EQ(second, 1);
}

}  // namespace
